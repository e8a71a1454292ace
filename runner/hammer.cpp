/*
 * Swings a hammer head between two angles and describes the swept area for a planner. Start hands
 * over the damage, finds the head and calls Attack; from then on Attack and ReturnToDefault start
 * each other through their tweens' completion callbacks. A missing volume is only logged and the
 * swing still starts, while a missing capsule ends Start before the chain begins.
 */
#include "runner/hammer.h"

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/tween/tween.h"
#include "foundation/i_arg.h"
#include "runner/obstacle_collision.h"

using engine::Hash;
using KORVEN::IArg;

void Hammer::Start() {
    if (auto* volume = gameObject()->GetComponentInChildren<ObstacleCollision>())
        volume->AssignDamageAmount(_damageAmount);
    else
        engine::Log::Error("Hammer: no ObstacleCollision in the hammer or below it.");
    // Looked up apart from the volume above, so the part that swings is chosen by its capsule and
    // not by who deals the damage.
    auto* head = gameObject()->GetComponentInChildren<engine::CapsuleCollider>();
    if (!head) {
        engine::Log::Error("Hammer: no capsule collider on a swinging part; the hammer stays still.");
        return;
    }
    _hammer = engine::Ref<engine::GameObject>(head->gameObject());
    Attack();
}

void Hammer::Attack() {
    engine::GameObject* head = _hammer.get();
    if (!head) return;
    // RotateTo aims at a fixed angle rather than adding a turn, so repeated cycles do not drift.
    engine::Tween::RotateTo(
        *head, Hash(IArg::Z, kDownAngle, IArg::TIME, 1.0f, IArg::DELAY, 1.0f, IArg::EASE_TYPE,
                    engine::EaseType::EaseOutBounce, IArg::LOOP_TYPE, engine::LoopType::None,
                    IArg::ON_COMPLETE, "ReturnToDefault", IArg::ON_COMPLETE_TARGET, *gameObject()));
}

void Hammer::ReturnToDefault() {
    engine::GameObject* head = _hammer.get();
    if (!head) return;
    engine::Tween::RotateTo(
        *head, Hash(IArg::Z, kRaisedAngle, IArg::TIME, 0.5f, IArg::DELAY, 0.5f, IArg::EASE_TYPE,
                    engine::EaseType::Linear, IArg::LOOP_TYPE, engine::LoopType::None, IArg::ON_COMPLETE,
                    "Attack", IArg::ON_COMPLETE_TARGET, *gameObject()));
}

DangerReach Hammer::DangerOf(const engine::GameObject& volume, const RunnerBody& runner,
                             DangerArea& out) const {
    // The raised angle goes first because the sweep counts upward from -90 to 0; swapped, it would
    // take no step and answer Nowhere. The volume itself must carry the capsule, or the answer is
    // Unknown.
    return SwingDanger(volume, runner, kRaisedAngle, kDownAngle, _damageAmount, out);
}

void Hammer::Describe(engine::TypeBuilder<Hammer>& t) {
    // The callbacks are found by name, so the method names here must match the strings in the two
    // tweens.
    t.Field("_damageAmount", &Hammer::_damageAmount)
        .Range(0.0, kMostDamage, "counts taken on a hit")
        .NeedsBelow<ObstacleCollision>("an ObstacleCollision below it")
        .NeedsBelow<engine::CapsuleCollider>("a CapsuleCollider on its swinging part")
        .Method("Attack", &Hammer::Attack)
        .Method("ReturnToDefault", &Hammer::ReturnToDefault);
}
