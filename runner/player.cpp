/*
 * Keeps the runner's count in _healthCounts, which damage, colour contacts and the fight change,
 * and carries the runner from the wait for the game start to its death. Awake leaves the component
 * disabled until the start event enables it, and Start collects the body, badge, particle and
 * animator references used elsewhere. FixedUpdate moves the body and probes for ground, while
 * Update acts only during a fight; _isPlayerStoped, _isRaycasting and _isFighting switch these
 * parts on and off. Damage and InActive can lead to PlayerDeath, which stops the run and the
 * drain, starts the ragdoll and reports the loss to GameController.
 */
#include "runner/player.h"

#include <cmath>
#include <limits>
#include <string>

#include "camera/camera_follow_rotate.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/platform/camera_shake.h"
#include "engine/platform/input.h"
#include "engine/platform/touch_pad.h"
#include "engine/tween/tween.h"
#include "flow/game_controller.h"
#include "foundation/animator_params.h"
#include "foundation/axis.h"
#include "runner/ragdoll.h"

using engine::Ref;
using KORVEN::AnimatorParams;
using KORVEN::GameController;

namespace {

// Truncation toward zero into an int; out-of-range values saturate instead of being
// undefined, and NaN reads as 0.
int TruncatedInt(float value) {
    // NaN compares false with both bounds below, so without this test it would reach the cast,
    // which is undefined for it.
    if (std::isnan(value)) return 0;
    // The literal rounds up to 2147483648 as a float, the first value an int can't hold; the next
    // float down, 2147483520, still converts.
    if (value >= 2147483647.0f) return std::numeric_limits<int>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

}  // namespace

void Player::ShowCount() {
    if (engine::Label* label = _countText.get()) label->SetText(engine::FormatFloat(_healthCounts));
}

void Player::Awake() {
    // Found here and not in Start because ShowCount needs it on the next line.
    _countText = Ref<engine::Label>(gameObject()->GetComponentInChildren<engine::Label>());
    ShowCount();
    GameController::OnGameStart.Subscribe(this, &Player::PlayerOnGameStart);
    SetEnabled(false);
}

void Player::PlayerOnGameStart() {
    // One-shot: a later start event can't enable the component again, for example after something
    // else has disabled it.
    GameController::OnGameStart.Unsubscribe(this, &Player::PlayerOnGameStart);
    SetEnabled(true);
}

void Player::Start() {
    _gc = Ref<GameController>(GameController::Instance());
    // Emptied first so that a repeated Start can't list a particle system twice.
    _collisionExplosion.clear();
    for (engine::ParticleSystem* p : gameObject()->GetComponentsInChildren<engine::ParticleSystem>())
        _collisionExplosion.emplace_back(p);
    _anim = Ref<engine::Animator>(GetComponent<engine::Animator>());
    _skinMR =
        Ref<engine::SkinnedMeshRenderer>(gameObject()->GetComponentInChildren<engine::SkinnedMeshRenderer>());
    // The body's own colour becomes the one InActive compares with; without a mesh or material,
    // _materialColor keeps the value it had and the badge takes that.
    if (engine::SkinnedMeshRenderer* body = _skinMR.get())
        if (engine::Material* own = body->material()) _materialColor = own->color;
    _bgImage = Ref<engine::Image>(gameObject()->GetComponentInChildren<engine::Image>());
    if (engine::Image* badge = _bgImage.get()) badge->SetColor(_materialColor);
    _rb = Ref<engine::Rigidbody>(GetComponent<engine::Rigidbody>());
    if (engine::Animator* anim = _anim.get()) anim->SetTrigger(AnimatorParams::RUN);
}

void Player::FixedUpdate() {
    engine::Rigidbody* body = _rb.get();
    if (!_isPlayerStoped && body) {
        float h = engine::Input::GetAxis(KORVEN::Axis::HORIZONTAL);
        float dt = engine::Time::deltaTime();
        engine::Vector3 p = body->position();
        // World axes, not the runner's facing. With speeds 5 forward and 3 sideways, h = -1 and dt
        // = 0.02, the step is 0.1 along kForward and 0.06 against kRight.
        engine::Vector3 target =
            p + engine::kForward * _forwardSpeed * dt + engine::kRight * h * _horizontalSpeed * dt;
        body->MovePosition(target);
    }
    // Outside the movement test, so a jump pose is still released after the runner has been
    // stopped.
    if (_isRaycasting) {
        engine::RaycastHit hit;
        if (engine::Physics::Raycast(transform()->position(), -engine::kUp, _rayLength, hit) &&
            hit.collider && hit.collider->CompareTag("Ground")) {
            _isRaycasting = false;
            if (engine::Animator* anim = _anim.get()) anim->SetSpeed(1.0f);
        }
    }
}

void Player::Update() {
    GameController* gc = _gc.get();
    if (!gc || gc->_isPlayerWin || gc->_isPlayerDead || !_isFighting) return;
    gc->PlayFightingSound();
    // Takes a percentage of what is left, not of _maxHealth: at 0.5, a count of 100 becomes 99.5
    // and then 99.0025.
    _healthCounts = _healthCounts + _healthCounts * _reducePercentage / -100.0f;
    if (engine::Label* label = _countText.get()) label->SetText(std::to_string(TruncatedInt(_healthCounts)));
    if (engine::Input::GetPointerDown()) {
        engine::Haptics::Play(engine::HapticPreset::HeavyImpact);
        // Whole units: the single-precision product is truncated before the integer
        // division (in double, 100 x 0.7 x 10 would come out as 699.99 and lose a unit).
        float r = _maxHealth * _reducePercentage * 10.0f;
        // With _maxHealth 100 and _reducePercentage 0.75, r is 750 and a tap gives back 7; an r
        // below 100 gives back nothing. The label was set above, so the refill shows from the next
        // Update.
        int refill = TruncatedInt(r) / 100;
        _healthCounts += static_cast<float>(refill);
    }
}

// Covers a runner destroyed before the game starts, whose handler would otherwise stay subscribed.
void Player::OnDestroy() { GameController::OnGameStart.Unsubscribe(this, &Player::PlayerOnGameStart); }

// Nearly freezes the animator at 2% speed until FixedUpdate finds the ground. Call it once the
// ground is beyond _rayLength, or the next physics step restores full speed at once.
void Player::StartRayCasting() {
    _isRaycasting = true;
    if (engine::Animator* anim = _anim.get()) anim->SetSpeed(0.02f);
}

void Player::DownForce() {
    if (engine::Rigidbody* body = _rb.get())
        body->AddForce(engine::Vector3(0.0f, -10.0f, 0.0f), engine::ForceMode::VelocityChange);
}

void Player::Damage(int damageAmount, engine::HapticPreset vibrationType, float magnitude, float roughness,
                    float fadeIn, float fadeOut) {
    if (engine::CameraShaker* shaker = engine::CameraShaker::Instance())
        shaker->ShakeOnce(magnitude, roughness, fadeIn, fadeOut);
    engine::Haptics::Play(vibrationType);
    _healthCounts = _healthCounts - static_cast<float>(damageAmount);
    // Reaching exactly zero is death: a count of 5 hit for 5 ends the run. PlayerDeath resets the
    // count, so the ShowCount below shows zero, not a negative number.
    if (_healthCounts <= 0.0f) {
        if (engine::Label* label = _countText.get()) label->SetText("0");
        PlayerDeath();
    }
    ShowCount();
}

void Player::ColorChange(const engine::Color& triggerColor) {
    if (engine::Image* badge = _bgImage.get()) badge->SetColor(triggerColor);
    engine::Haptics::Play(engine::HapticPreset::SoftImpact);
    if (engine::SkinnedMeshRenderer* body = _skinMR.get()) {
        if (engine::Material* own = body->material()) {
            own->color = triggerColor;
            // InActive matches against this field, so it must change together with the visible
            // colour.
            _materialColor = own->color;
            return;
        }
    }
    // Reached without a body material; later colour matches still follow the trigger.
    _materialColor = triggerColor;
}

void Player::InActive(const engine::Color& inActiveColor, int decreaseOrIncreaseAmount) {
    for (auto& p : _collisionExplosion) {
        if (engine::ParticleSystem* system = p.get()) {
            system->startColor = inActiveColor;
            system->Play();
        }
    }
    GameController* gc = _gc.get();
    // With a count of 10 and an amount of 3, a matching colour gives 13 and another gives 7. A
    // mismatch when the count is already used up ends the run instead.
    if (_materialColor == inActiveColor) {
        if (gc && gc->_positiveSound) gc->_positiveSound->Play();
        _healthCounts += static_cast<float>(decreaseOrIncreaseAmount);
    } else if (_healthCounts <= 0.0f) {
        PlayerDeath();
    } else {
        if (gc && gc->_negativeSound) gc->_negativeSound->Play();
        engine::Haptics::Play(engine::HapticPreset::SoftImpact);
        _healthCounts -= static_cast<float>(decreaseOrIncreaseAmount);
    }
    ShowCount();
}

void Player::HighJump() {
    if (engine::Rigidbody* body = _rb.get())
        body->AddForce(engine::Vector3(0.0f, 20.0f, 0.0f), engine::ForceMode::VelocityChange);
    if (engine::Animator* anim = _anim.get()) anim->SetTrigger(AnimatorParams::HIGHJUMP);
}

void Player::LowJump() {
    if (engine::Rigidbody* body = _rb.get())
        body->AddForce(engine::Vector3(0.0f, 6.0f, 0.0f), engine::ForceMode::VelocityChange);
    if (engine::Animator* anim = _anim.get()) anim->SetTrigger(AnimatorParams::JUMP);
}

bool Player::OverTheTrack() const {
    // From hip height down to a little below the feet, before the bones meet rays.
    constexpr float kHipHeight = 1.0f, kReach = 1.5f;
    engine::RaycastHit hit;
    // Starting one unit up and reaching 1.5, the ray ends 0.5 below the transform's position.
    // Triggers are ignored so that one lying above the track can't be taken as the hit in its
    // place.
    return engine::Physics::Raycast(transform()->position() + engine::kUp * kHipHeight, -engine::kUp, kReach,
                                    hit, engine::QueryTriggerInteraction::Ignore) &&
           hit.collider && hit.collider->CompareTag("Ground");
}

void Player::PlayerDeath() {
    if (engine::Image* badge = _bgImage.get())
        if (engine::Transform* parent = badge->transform()->parent()) parent->gameObject()->SetActive(false);
    // A tween still running on this object would go on moving the root after death.
    engine::Tween::Pause(*gameObject());
    _healthCounts = 0.0f;
    ShowCount();
    _isFighting = false;
    _isPlayerStoped = true;
    engine::Rigidbody* hips = _hips.get();
    if (!hips)
        engine::Log::Error(
            "Player: _hips is not set; the camera keeps its target and the body is not pushed.");
    if (KORVEN::CameraFollowRotate* camera = KORVEN::CameraFollowRotate::Instance())
        if (hips) camera->CameraOnGameOver(hips->transform());
    engine::Haptics::Play(engine::HapticPreset::HeavyImpact);
    // _gc is filled in Start, so a death before that falls back to the singleton.
    GameController* gc = _gc ? _gc.get() : GameController::Instance();
    if (gc && gc->_actionSceneSound) gc->_actionSceneSound->Stop();
    // Thrown back only from the track: a runner already falling into a gap would be pushed
    // under the piece it fell from, out of every view, so it drops where it is instead.
    const bool overTheTrack = OverTheTrack();
    // Must come before the push: the bone bodies are kinematic until DoRagdoll frees them, and a
    // kinematic body doesn't respond to forces.
    if (auto* ragdoll = GetComponent<Ragdoll>()) ragdoll->DoRagdoll();
    if (hips && overTheTrack)
        hips->AddForce(engine::Vector3(0.0f, 0.0f, -100.0f), engine::ForceMode::Impulse);
    if (gc) gc->Result(false);
}

void Player::Describe(engine::TypeBuilder<Player>& t) {
    // Each string is separate from its member, so renaming a method here leaves the registered
    // name as it was. StartRayCasting and DownForce are private and can be registered because
    // Describe belongs to the class.
    t.Field("_hips", &Player::_hips)
        .Field("_forwardSpeed", &Player::_forwardSpeed)
        .Field("_horizontalSpeed", &Player::_horizontalSpeed)
        .Field("_rayLength", &Player::_rayLength)
        .Field("_reducePercentage", &Player::_reducePercentage)
        .Field("_healthCounts", &Player::_healthCounts)
        .Method("StartRayCasting", &Player::StartRayCasting)
        .Method("DownForce", &Player::DownForce)
        .Method("PlayerDeath", &Player::PlayerDeath)
        .Method("HighJump", &Player::HighJump)
        .Method("LowJump", &Player::LowJump);
    DescribeCombat(t);
}
