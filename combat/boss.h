// One enemy of a boss group: shows its count on a canvas of its own, falls as a ragdoll
// when the character kicks into it (the character pays the boss's count), and plays its
// attack when a weaker character has walked up to it. The attack clip's event decides how
// the character dies: CallPlayerDeath strikes at once, CallShootArrow sends the arrows.
#pragma once

#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/core/type_builder.h"
#include "engine/fx/particle_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/canvas.h"
#include "engine/ui/label.h"

namespace KORVEN {
class GameController;
}

class Boss : public engine::Behaviour {
public:
    /// Template data: the boss kind, counted from 1; picks the attack range and the
    /// attack state "Character {kind}".
    int _bossIndex = 0;
    /// Template data: the hips body of the ragdoll, pushed when the boss falls.
    engine::Ref<engine::Rigidbody> _hips;
    /// Template data: the boss's arrow object (nothing reads it).
    engine::Ref<engine::GameObject> _arrow;
    /// The first collider on the boss's own object.
    engine::Ref<engine::Collider> _collider;
    /// The boss's count.
    int _health = 0;

    /// Sets the count and shows it.
    void SetHealth(int health);
    /// How far in front of the boss the boxing approach stops (0 for an unknown kind).
    [[nodiscard]] float AttackRange() const { return _attackRange; }
    void PlayAttackAnimation();
    /// Clip events of the attack: the melee strike and the archer's shot.
    void CallPlayerDeath();
    void CallShootArrow();

    static void Describe(engine::TypeBuilder<Boss>& t);

protected:
    void Awake() override;
    void OnCollisionEnter(const engine::Collision& collision) override;

private:
    engine::Ref<KORVEN::GameController> _gc;
    float _attackRange = 0.0f;
    engine::Ref<engine::Rigidbody> _rb;
    engine::Ref<engine::Canvas> _healthCanvas;
    engine::Ref<engine::Label> _countText;
    engine::Ref<engine::Animator> _anim;
    std::vector<engine::Ref<engine::Collider>> _colliderOfChild;
    engine::Ref<engine::ParticleSystem> _kickParticle;
};
