#include "app/frame_pacer.h"

#include <algorithm>

namespace crownrun {

FramePacer::FramePacer(double stepSeconds, int mostStepsPerFrame)
    : _step(stepSeconds > 0.0 ? stepSeconds : 1.0 / 60.0), _most(std::max(1, mostStepsPerFrame)) {}

int FramePacer::StepsFor(double nowSeconds) {
    if (!_started) {
        _started = true;
        _last = nowSeconds;
        _owed = 0.0;
        return 0;
    }
    const double elapsed = std::max(0.0, nowSeconds - _last);
    _last = nowSeconds;
    _owed += elapsed;
    // A tiny tolerance, so frames of exactly one step's length never round down to none.
    int steps = static_cast<int>((_owed + _step * 1e-6) / _step);
    if (steps > _most) {
        steps = _most;
        _owed = 0.0;
        return steps;
    }
    _owed = std::max(0.0, _owed - steps * _step);
    return steps;
}

void FramePacer::Restart() {
    _started = false;
    _owed = 0.0;
}

}  // namespace crownrun
