/*
 * Walks the King to the castle trigger's fighting point, then runs its count down with a tween
 * until one side has none left. The tweens drive the sequence by method name: the walk's end calls
 * Fight, and each countdown step calls DecreaseHealth. That method settles the outcome, hands the
 * result to the character, returns the camera and pauses the tween.
 */
#include "combat/king.h"

#include <string>

#include "camera/camera_follow_rotate.h"
#include "combat/castle_trigger.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "foundation/animator_params.h"
#include "foundation/i_arg.h"
#include "runner/player.h"
#include "runner/ragdoll.h"

using engine::Hash;
using KORVEN::AnimatorParams;
using KORVEN::CameraFollowRotate;
using KORVEN::IArg;

namespace {

// The countdown's rate, in count per second of real time.
constexpr float kCountdownSpeed = 25.0f;

std::string Named(const engine::Component& c) { return "King '" + c.gameObject()->name() + "'"; }

// Does nothing when no camera instance exists, so both outcomes can call it unconditionally.
void ReturnCamera() {
    if (CameraFollowRotate* camera = CameraFollowRotate::Instance()) camera->OnCompleteActionScene();
}

}  // namespace

// Looks up what the King needs from its children and the castle above it, and shows the scene's
// count before any fight.
void King::Awake() {
    _confettiBlast.clear();
    for (engine::ParticleSystem* p : gameObject()->GetComponentsInChildren<engine::ParticleSystem>())
        _confettiBlast.emplace_back(p);
    engine::Transform* castle = transform()->parent();
    _Trigger = engine::Ref<CastleTrigger>(
        castle ? castle->gameObject()->GetComponentInChildren<CastleTrigger>() : nullptr);
    if (!_Trigger)
        engine::Log::Error(Named(*this) +
                           ": no CastleTrigger under its parent; it has no fighting point to walk to.");
    _countText = engine::Ref<engine::Label>(gameObject()->GetComponentInChildren<engine::Label>());
    ShowCount();
}

// Runs once the castle trigger has switched the King on, so the fighting point is already set.
void King::Start() {
    _rb = engine::Ref<engine::Rigidbody>(GetComponent<engine::Rigidbody>());
    _anim = engine::Ref<engine::Animator>(GetComponent<engine::Animator>());
    if (engine::Animator* anim = _anim.get()) anim->SetTrigger(AnimatorParams::RUN);
    CastleTrigger* trigger = _Trigger.get();
    if (!trigger) return;  // reported when created
    const engine::Vector3& point = trigger->GetFightingPoint();
    // One second of scaled time, so slow motion stretches the walk, while the countdown in Fight
    // ignores the time scale.
    engine::Tween::MoveTo(*gameObject(),
                          Hash(IArg::Z, point.z, IArg::X, point.x, IArg::TIME, 1.0f, IArg::DELAY, 0.0f,
                               IArg::EASE_TYPE, "linear", IArg::LOOP_TYPE, "none", IArg::IGNORE_TIME_SCALE,
                               false, IArg::ON_COMPLETE, "Fight", IArg::ON_COMPLETE_TARGET, gameObject()));
}

// The character is fetched here because the castle trigger knows it only after the entry. A count
// of 50 takes two seconds to run out at 25 a second.
void King::Fight() {
    CastleTrigger* trigger = _Trigger.get();
    _player = engine::Ref<Player>(trigger ? trigger->GetPlayer() : nullptr);
    if (engine::Animator* anim = _anim.get()) anim->SetTrigger(AnimatorParams::FIGHT);
    // Both ends are ints, so the service hands DecreaseHealth whole numbers, the last
    // one exactly 0.
    engine::Tween::ValueTo(
        *gameObject(),
        Hash(IArg::NAME, "HealthValue", IArg::FROM, _healthCounts, IArg::TO, 0, IArg::SPEED, kCountdownSpeed,
             IArg::EASE_TYPE, "linear", IArg::LOOP_TYPE, "none", IArg::IGNORE_TIME_SCALE, true,
             IArg::ON_UPDATE, "DecreaseHealth", IArg::ON_UPDATE_TARGET, gameObject()));
}

// Each step overwrites the King's own count, so the field holds what is left of it, not the
// scene's value.
void King::DecreaseHealth(int newHealth) {
    _healthCounts = newHealth;
    ShowCount();
    Player* player = _player.get();
    // Tested before the character's count: if both are gone at the same update, the King loses and
    // the character wins.
    if (_healthCounts <= 0) {
        for (const auto& ref : _confettiBlast)
            if (engine::ParticleSystem* confetti = ref.get()) confetti->Play();
        // A beaten King's "0" would sit on the winner's own badge in the victory's framing.
        if (engine::Label* label = _countText.get())
            if (auto* plate = label->gameObject()->GetComponentInParent<engine::Canvas>())
                plate->gameObject()->SetActive(false);
        if (player)
            player->Win();
        else
            engine::Log::Error(Named(*this) + " lost, but no character fought it.");
        ReturnCamera();
        // Stops the King's tween now that the fight is decided, so no further step can announce
        // the result again.
        engine::Tween::Pause(*gameObject());
        if (auto* ragdoll = GetComponent<Ragdoll>()) ragdoll->DoRagdoll();
    } else if (player && player->_healthCounts <= 0.0f) {
        // Kinematic, so that forces and contacts no longer push the King once it has won.
        if (engine::Rigidbody* body = _rb.get()) body->SetIsKinematic(true);
        player->PlayerDeath();
        ReturnCamera();
        // The King's count is still above 0 here; left running, the countdown would go on and
        // repeat the character's death at the next step.
        engine::Tween::Pause(*gameObject());
        if (engine::Animator* anim = _anim.get()) anim->SetTrigger(AnimatorParams::WIN);
    }
}

void King::ShowCount() {
    if (engine::Label* label = _countText.get()) label->SetText(std::to_string(_healthCounts));
}

// The tweens find Fight and DecreaseHealth by these strings, so a renamed method needs its string
// changed here and in the tween calls alike.
void King::Describe(engine::TypeBuilder<King>& t) {
    t.Field("_healthCounts", &King::_healthCounts)
        .Method("Fight", &King::Fight)
        .Method("DecreaseHealth", &King::DecreaseHealth);
}
