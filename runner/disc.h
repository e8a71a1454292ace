// A saw disc: its blade (the object of the first trigger volume below the disc) spins
// once about its own z axis every 1.3 s and slides between its start x and the mirrored
// x across the track's middle, 2 s each way. The slide is a chain of tweens whose
// callbacks come back here by name.
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/type_builder.h"
#include "runner/hazard.h"

class Disc : public engine::Behaviour, public Hazard {
public:
    /// Seconds of each slide from one end to the other.
    static constexpr float kSlideSeconds = 2.0f;

    float _initialPos = 0.0f;
    engine::Ref<engine::GameObject> _sawBlade;
    int _damageAmount = 0;

    /// Round the blade, sliding between its x and the mirrored x.
    [[nodiscard]] DangerReach DangerOf(const engine::GameObject& volume, const RunnerBody& runner,
                                       DangerArea& out) const override;

    void Rotation();
    void Move();
    void Return();

    static void Describe(engine::TypeBuilder<Disc>& t);

protected:
    void Start() override;

private:
    void SlideTo(float x, const char* then);
};
