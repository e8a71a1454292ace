#include "flow/time_manager.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/time.h"

void TimeManager::DoSlowMotion() {
    engine::Time::SetTimeScale(_slowdownFactor);
    // 0.2, not 0.02: physics runs at a fifth of the slowed rate, and stays so afterwards.
    engine::Time::SetFixedDeltaTime(engine::Time::timeScale() * 0.2f);
}

void TimeManager::Update() {
    float scale = engine::Time::timeScale();
    if (_slowdownLength > 0.0f) {
        scale += (1.0f / _slowdownLength) * engine::Time::unscaledDeltaTime();
    } else {
        // A climb of no length would divide by zero: treat it as instant.
        if (!_reportedBadLength) engine::Log::Error("TimeManager: _slowdownLength must be greater than 0.");
        _reportedBadLength = true;
        scale = 1.0f;
    }
    engine::Time::SetTimeScale(std::clamp(scale, 0.0f, 1.0f));
}

void TimeManager::Describe(engine::TypeBuilder<TimeManager>& t) {
    DescribeSingleton(t);
    t.Field("_slowdownFactor", &TimeManager::_slowdownFactor)
        .Field("_slowdownLength", &TimeManager::_slowdownLength)
        .Method("DoSlowMotion", &TimeManager::DoSlowMotion);
}
