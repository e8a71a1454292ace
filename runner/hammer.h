// A swinging hammer: its swinging part (the object of the first capsule collider below
// the hammer) waits 1 s, swings to z 0 in 1 s with a bouncing finish, waits 0.5 s and
// rises evenly back to z -90 in 0.5 s: one cycle every 3 s, chained through tween
// callbacks that come back here by name.
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/type_builder.h"
#include "runner/hazard.h"

class Hammer : public engine::Behaviour, public Hazard {
public:
    /// The swinging part's z angle when down and when raised, in degrees.
    static constexpr float kDownAngle = 0.0f;
    static constexpr float kRaisedAngle = -90.0f;

    engine::Ref<engine::GameObject> _hammer;
    int _damageAmount = 0;

    /// Every place of the capsule over the swing that comes below the runner's head.
    [[nodiscard]] DangerReach DangerOf(const engine::GameObject& volume, const RunnerBody& runner,
                                       DangerArea& out) const override;

    void Attack();
    void ReturnToDefault();

    static void Describe(engine::TypeBuilder<Hammer>& t);

protected:
    void Start() override;
};
