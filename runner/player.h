// The runner character: its count (shown on the badge above it), the forward and
// sideways run in every physics step while it is not stopped, the ground probe that
// holds a jump pose until the ground is near, the King-fight drain and tap refill, and
// the operations the track, the bosses and the King call.
#pragma once

#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/core/type_builder.h"
#include "engine/fx/particle_system.h"
#include "engine/math/math.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/haptics.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"

namespace KORVEN {
class GameController;
}
class Boss;

class Player : public engine::Behaviour {
public:
    engine::Ref<engine::Rigidbody> _hips;
    float _forwardSpeed = 0.0f;
    float _horizontalSpeed = 0.0f;
    float _rayLength = 0.0f;
    float _reducePercentage = 0.0f;
    float _healthCounts = 0.0f;
    float _maxHealth = 0.0f;
    engine::Ref<KORVEN::GameController> _gc;
    engine::Ref<engine::SkinnedMeshRenderer> _skinMR;
    engine::Color _materialColor;
    engine::Ref<engine::Image> _bgImage;
    engine::Ref<engine::Label> _countText;
    std::vector<engine::Ref<engine::ParticleSystem>> _collisionExplosion;
    engine::Ref<engine::Animator> _anim;
    engine::Ref<engine::Rigidbody> _rb;
    bool _isPlayerStoped = false;
    bool _isRaycasting = false;
    bool _isFighting = false;

    // Game start (runner).
    void PlayerOnGameStart();
    // Track (runner).
    void Damage(int damageAmount, engine::HapticPreset vibrationType, float magnitude, float roughness, float fadeIn,
                float fadeOut);
    void HighJump();
    void LowJump();
    void ColorChange(const engine::Color& triggerColor);
    void InActive(const engine::Color& inActiveColor, int decreaseOrIncreaseAmount);
    void PlayerDeath();
    /// Whether the track lies right under the runner (not a gap, not the air of a fall).
    [[nodiscard]] bool OverTheTrack() const;
    // Combat.
    void MoveIntoFightingArea(const engine::Vector3& fightingPoint);
    void StartFightWithKing();
    void AttackOnNearestBoss(Boss* boss);
    void Defence(Boss* boss);
    void MakeBossAttack(engine::Object* boss);
    void Win();
    void StartActionScene();
    void StopActionScene();

    static void Describe(engine::TypeBuilder<Player>& t);
    /// The combat operations' share of the registration (runner/player_combat.cpp).
    static void DescribeCombat(engine::TypeBuilder<Player>& t);

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void OnDestroy() override;

private:
    void StartRayCasting();
    void DownForce();
    void CallOnCompleteAction();
    void ShowCount();
};
