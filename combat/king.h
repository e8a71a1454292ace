// The King at the end of the track. Switched off by the castle trigger until the
// character arrives, it then walks to the fighting point and counts its count down at 25
// a second of real time, through slow motion. Whichever count is gone first at one of the
// countdown's updates loses; the King's own check comes first.
#pragma once

#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/core/type_builder.h"
#include "engine/fx/particle_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/label.h"

class CastleTrigger;
class Player;

class King : public engine::Behaviour {
public:
    /// Scene data, then the countdown: the King's count.
    int _healthCounts = 0;

    /// On-complete target of the walk: the fight begins.
    void Fight();
    /// On-update target of the countdown, with the count as a whole number.
    void DecreaseHealth(int newHealth);

    static void Describe(engine::TypeBuilder<King>& t);

protected:
    void Awake() override;
    void Start() override;

private:
    void ShowCount();

    std::vector<engine::Ref<engine::ParticleSystem>> _confettiBlast;
    engine::Ref<engine::Label> _countText;
    engine::Ref<engine::Animator> _anim;
    engine::Ref<CastleTrigger> _Trigger;
    engine::Ref<Player> _player;
    engine::Ref<engine::Rigidbody> _rb;
};
