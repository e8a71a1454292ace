// The combat share of Player: the boss encounter (the kick dash, the boxing approach and
// the boss's strike) and the King fight (the walk to the fighting point, the fight, the
// win). The tweens here follow the time scale, so slow motion stretches them.
#include <string>

#include "camera/camera_follow_rotate.h"
#include "combat/boss.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/tween/tween.h"
#include "flow/game_controller.h"
#include "foundation/animator_params.h"
#include "foundation/i_arg.h"
#include "runner/player.h"

using engine::Hash;
using KORVEN::AnimatorParams;
using KORVEN::CameraFollowRotate;
using KORVEN::GameController;
using KORVEN::IArg;

namespace {

// Durations in seconds. The boss whose _bossIndex is 7 is reached in 0.2 s instead of 0.63 s.
constexpr float kDashTime = 0.63f;
constexpr float kQuickApproachTime = 0.2f;
constexpr int kQuickApproachBoss = 7;
constexpr float kWalkTime = 1.0f;

// The start step finds the controller; an encounter may come before it ran.
GameController* ControllerOf(const engine::Ref<GameController>& gc) {
    return gc ? gc.get() : GameController::Instance();
}

CameraFollowRotate* Camera() { return CameraFollowRotate::Instance(); }

void PlayActionSound(const engine::Ref<GameController>& gc) {
    if (GameController* c = ControllerOf(gc))
        if (engine::AudioSource* sound = c->_actionSceneSound.get()) sound->Play();
}

// A linear move of x and z only, in scaled time, ending in a call on the mover.
engine::TweenArgs Walk(float x, float z, float time, const char* onComplete, engine::GameObject& self) {
    // onComplete is looked up by name on self, so it must match a name registered in
    // DescribeCombat.
    return Hash(IArg::X, x, IArg::Z, z, IArg::TIME, time, IArg::DELAY, 0.0f, IArg::EASE_TYPE, "linear",
                IArg::LOOP_TYPE, "none", IArg::IGNORE_TIME_SCALE, false, IArg::ON_COMPLETE, onComplete,
                IArg::ON_COMPLETE_TARGET, &self);
}

}  // namespace

// Holds the run so that the physics step does not compete with the tween that takes the runner to
// the boss. StopActionScene releases it.
void Player::StartActionScene() {
    _isPlayerStoped = true;
    if (CameraFollowRotate* camera = Camera()) camera->OnActionScene();
}

// The kick dash: the tween carries the runner right to the boss's x and z, and its end calls
// StopActionScene, which silences the sound and lets the run go on.
void Player::AttackOnNearestBoss(Boss* boss) {
    if (!boss) {
        engine::Log::Error("Player: AttackOnNearestBoss needs a boss.");
        return;
    }
    PlayActionSound(_gc);
    // Read once, so the tween keeps this target even if the boss moves during the dash.
    engine::Vector3 at = boss->transform()->position();
    engine::Tween::MoveTo(*gameObject(), Walk(at.x, at.z, kDashTime, "StopActionScene", *gameObject()));
    if (engine::Animator* anim = _anim.get()) anim->SetTrigger(AnimatorParams::KICK);
}

void Player::Defence(Boss* boss) {
    if (!boss) {
        engine::Log::Error("Player: Defence needs a boss.");
        return;
    }
    PlayActionSound(_gc);
    engine::Vector3 at = boss->transform()->position();
    float time = boss->_bossIndex == kQuickApproachBoss ? kQuickApproachTime : kDashTime;
    // Stops short of the boss by its attack range: a boss at z = 50 with a range of 2 halts the
    // runner at z = 48.
    engine::TweenArgs approach =
        Walk(at.x, at.z - boss->AttackRange(), time, "MakeBossAttack", *gameObject());
    // MakeBossAttack receives this when the approach ends, so it has to be set before MoveTo takes
    // the arguments.
    approach.Set(IArg::ON_COMPLETE_PARAMS, boss);
    engine::Tween::MoveTo(*gameObject(), approach);
    if (engine::Animator* anim = _anim.get()) anim->SetTrigger(AnimatorParams::BOXING);
}

void Player::MakeBossAttack(engine::Object* boss) {
    // Done before the boss is checked, so forces no longer move the runner even when nobody
    // strikes.
    if (engine::Rigidbody* body = _rb.get()) body->SetIsKinematic(true);
    auto* attacker = dynamic_cast<Boss*>(boss);
    if (!attacker) {
        engine::Log::Error("Player: MakeBossAttack was not given a live Boss; nobody strikes.");
        return;
    }
    attacker->PlayAttackAnimation();
}

void Player::StopActionScene() {
    if (GameController* gc = ControllerOf(_gc))
        if (engine::AudioSource* sound = gc->_actionSceneSound.get()) sound->Stop();
    _isPlayerStoped = false;
}

// Tells only the camera that the scene is over; the sound and the run are StopActionScene's part.
void Player::CallOnCompleteAction() {
    if (CameraFollowRotate* camera = Camera()) camera->OnCompleteActionScene();
}

void Player::MoveIntoFightingArea(const engine::Vector3& fightingPoint) {
    _isPlayerStoped = true;
    // Keeps the count the runner arrives with, taken before the fight starts at the end of the
    // walk.
    _maxHealth = _healthCounts;
    // Stops before the point by the runner's own z scale: a point at z = 100 and a scale of 1.5
    // give z = 98.5.
    float z = fightingPoint.z - transform()->localScale().z;
    engine::Tween::MoveTo(*gameObject(),
                          Walk(fightingPoint.x, z, kWalkTime, "StartFightWithKing", *gameObject()));
}

void Player::StartFightWithKing() {
    GameController* gc = ControllerOf(_gc);
    // The tap hint needs a count above zero and a controller; the fight, its pose and the camera
    // change start regardless.
    if (_healthCounts > 0.0f && gc)
        if (engine::GameObject* hint = gc->_tap_Tap.get()) hint->SetActive(true);
    _isFighting = true;
    if (engine::Animator* anim = _anim.get()) anim->SetTrigger(AnimatorParams::FIGHT);
    if (CameraFollowRotate* camera = Camera()) camera->OnFightWithKing();
}

void Player::Win() {
    // Keeps a tween still in progress from moving the runner during the win pose.
    engine::Tween::Pause(*gameObject());
    if (engine::Rigidbody* body = _rb.get()) body->SetIsKinematic(true);
    _isFighting = false;
    if (GameController* gc = ControllerOf(_gc)) gc->Result(true);
    _isPlayerStoped = true;
    // Relative to the current heading, so every call adds another half turn.
    transform()->Rotate(engine::kUp, 180.0f, engine::Space::Self);
    if (engine::Animator* anim = _anim.get()) anim->SetTrigger(AnimatorParams::WIN);
}

void Player::DescribeCombat(engine::TypeBuilder<Player>& t) {
    t.Method("StartActionScene", &Player::StartActionScene)
        .Method("StopActionScene", &Player::StopActionScene)
        .Method("AttackOnNearestBoss", &Player::AttackOnNearestBoss)
        .Method("Defence", &Player::Defence)
        .Method("MakeBossAttack", &Player::MakeBossAttack)
        .Method("CallOnCompleteAction", &Player::CallOnCompleteAction)
        .Method("MoveIntoFightingArea", &Player::MoveIntoFightingArea)
        .Method("StartFightWithKing", &Player::StartFightWithKing)
        .Method("Win", &Player::Win);
}
