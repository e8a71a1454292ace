// Swing: moves its UI element side to side about the place it was laid out at, on the
// unscaled clock, so a hint keeps moving while the game stands still (a hand showing
// how to drag). Starts from where the element is when the swing first runs.
#pragma once

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace engine {

template <class T>
class TypeBuilder;

class Swing : public Behaviour {
public:
    float distance = 120.0f;  // either side of the rest place, in the canvas's units
    float period = 1.6f;      // seconds for a whole swing there and back

    void Update() override;

    static void Describe(TypeBuilder<Swing>& t);

private:
    bool _placed = false;
    Vector2 _rest{0.0f};
    double _startedAt = 0.0;
};

}  // namespace engine
