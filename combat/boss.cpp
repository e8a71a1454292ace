/*
 * Plays the boss's part in a fight, which can go two ways. If the character runs into the boss,
 * OnCollisionEnter charges the character the boss's count and drops the boss as a ragdoll.
 * Otherwise PlayAttackAnimation starts a clip whose events call CallPlayerDeath or CallShootArrow.
 * Both ways use the references collected in Awake, and where one of them is empty the step is
 * skipped or an error is logged.
 */
#include "combat/boss.h"

#include <cmath>
#include <string>

#include "combat/arrow.h"
#include "combat/boss_trigger.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "flow/game_controller.h"
#include "runner/player.h"
#include "runner/ragdoll.h"

using KORVEN::GameController;

namespace {

std::string Named(const engine::Component& c) { return "Boss '" + c.gameObject()->name() + "'"; }

void Play(const engine::Ref<engine::AudioSource>& source) {
    if (engine::AudioSource* s = source.get()) s->Play();
}

// a - trunc(b) without the undefined behaviour of an out-of-range conversion or overflow.
int MinusTruncated(int a, float b) {
    // A double holds every int exactly, so the subtraction can be checked against the int range
    // before the cast. 10 minus 7.9 gives 3, 10 minus -2.5 gives 12, and an infinite b ends at one
    // of the int limits.
    double t = std::trunc(static_cast<double>(b));
    if (!(t == t)) t = 0.0;  // NaN takes nothing away
    double r = static_cast<double>(a) - t;
    if (r > 2147483647.0) return 2147483647;
    if (r < -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(r);
}

}  // namespace

void Boss::Awake() {
    _gc = engine::Ref<GameController>(GameController::Instance());
    _kickParticle =
        engine::Ref<engine::ParticleSystem>(gameObject()->GetComponentInChildren<engine::ParticleSystem>());
    const GameController* gc = _gc.get();
    const int kinds = gc ? static_cast<int>(gc->_atackRange.size()) : 0;
    // Kinds count from 1 and the list from 0, so _bossIndex 3 reads entry 2. Without a
    // GameController kinds is 0, the test fails and gc is not dereferenced.
    if (_bossIndex >= 1 && _bossIndex <= kinds) {
        _attackRange = gc->_atackRange[static_cast<std::size_t>(_bossIndex - 1)];
    } else {
        _attackRange = 0.0f;
        engine::Log::Error(Named(*this) + ": _bossIndex " + std::to_string(_bossIndex) +
                           " lies outside _atackRange (1 to " + std::to_string(kinds) +
                           "); its attack range is 0.");
    }
    _healthCanvas = engine::Ref<engine::Canvas>(gameObject()->GetComponentInChildren<engine::Canvas>());
    _rb = engine::Ref<engine::Rigidbody>(GetComponent<engine::Rigidbody>());
    if (engine::Rigidbody* body = _rb.get())
        body->SetConstraints(engine::RigidbodyConstraints::FreezeRotation);
    _countText = engine::Ref<engine::Label>(gameObject()->GetComponentInChildren<engine::Label>());
    _anim = engine::Ref<engine::Animator>(GetComponent<engine::Animator>());
    // Kept for OnCollisionEnter, which switches off contact for each of them.
    _colliderOfChild.clear();
    for (engine::Collider* c : gameObject()->GetComponentsInChildren<engine::Collider>())
        _colliderOfChild.emplace_back(c);
    _collider = engine::Ref<engine::Collider>(GetComponent<engine::Collider>());
}

void Boss::SetHealth(int health) {
    _health = health;
    // The label is found in Awake; before that the count is stored but not shown.
    if (engine::Label* label = _countText.get()) label->SetText(std::to_string(_health));
}

void Boss::PlayAttackAnimation() {
    engine::Animator* anim = _anim.get();
    if (!anim) {
        engine::Log::Error(Named(*this) + " has no Animator; it can't play its attack.");
        return;
    }
    anim->Play("Character " + std::to_string(_bossIndex));
}

void Boss::OnCollisionEnter(const engine::Collision& collision) {
    Player* player = collision.gameObject ? collision.gameObject->GetComponent<Player>() : nullptr;
    if (!player) return;
    // From this moment on the falling ragdoll cannot push the character.
    if (engine::Collider* touching = collision.collider)
        for (const auto& ref : _colliderOfChild)
            if (engine::Collider* mine = ref.get()) engine::Physics::IgnoreCollision(*mine, *touching, true);
    if (const GameController* gc = _gc.get()) {
        Play(gc->_bossDeathSound);
        Play(gc->_kickSound);
    }
    if (engine::ParticleSystem* burst = _kickParticle.get()) burst->Play();
    // Charges the stored count, which keeps its value; further down only the label changes to 0.
    player->Damage(_health, engine::HapticPreset::HeavyImpact, 4.0f, 10.0f, 0.0f, 2.0f);
    if (auto* ragdoll = GetComponent<Ragdoll>()) ragdoll->DoRagdoll();
    if (engine::Rigidbody* hips = _hips.get())
        hips->AddForce(engine::Vector3(0.0f, 0.0f, 500.0f), engine::ForceMode::Impulse);
    if (engine::Label* label = _countText.get()) label->SetText("0");
    // The delay gives the ragdoll one second to fall before the object goes, while the canvas
    // disappears at once.
    engine::Destroy(gameObject(), 1.0f);
    if (engine::Canvas* canvas = _healthCanvas.get()) canvas->gameObject()->SetActive(false);
}

void Boss::CallPlayerDeath() {
    // BossSet creates the bosses as its own children, so the trigger is searched for beneath the
    // shared parent.
    engine::Transform* set = transform()->parent();
    BossTrigger* trigger = set ? set->gameObject()->GetComponentInChildren<BossTrigger>() : nullptr;
    Player* player = trigger ? trigger->GetPlayer() : nullptr;
    if (!player) {
        engine::Log::Error(Named(*this) +
                           ": no BossTrigger of its set holds a character; the strike hits nobody.");
        return;
    }
    // A boss of 12 striking a character of 7.9 is left with 5. The character's count is read
    // before PlayerDeath, so nothing done there can alter the result.
    _health = MinusTruncated(_health, player->_healthCounts);
    if (engine::Label* label = _countText.get()) label->SetText(std::to_string(_health));
    player->PlayerDeath();
}

void Boss::CallShootArrow() {
    // ShootArrow detaches the arrow from the boss, so a second event finds none here, unless the
    // boss has another, and logs the error.
    Arrow* arrow = gameObject()->GetComponentInChildren<Arrow>();
    if (!arrow) {
        engine::Log::Error(Named(*this) + " has no Arrow to shoot.");
        return;
    }
    arrow->ShootArrow();
}

void Boss::Describe(engine::TypeBuilder<Boss>& t) {
    t.Field("_bossIndex", &Boss::_bossIndex)
        .Field("_hips", &Boss::_hips)
        .Field("_arrow", &Boss::_arrow)
        .Method("SetHealth", &Boss::SetHealth)
        .Method("PlayAttackAnimation", &Boss::PlayAttackAnimation)
        .Method("CallPlayerDeath", &Boss::CallPlayerDeath)
        .Method("CallShootArrow", &Boss::CallShootArrow);
}
