/*
 * Arms the hammer's trigger volume, finds the swinging part and starts a cycle in which Attack and
 * ReturnToDefault each name the other as the callback of their tween. Neither tween loops by
 * itself, so the cycle goes on only through those callbacks.
 */
#include "runner/hammer.h"

#include "engine/core/log.h"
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
    // The part that swings is found by its capsule collider, not by the damage volume, so the two
    // may sit on different objects. Without a volume the hammer still swings.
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
    // Starting no tween here means no callback either, so the cycle stops for good.
    if (!head) return;
    engine::Tween::RotateTo(
        *head, Hash(IArg::Z, 0.0f, IArg::TIME, 1.0f, IArg::DELAY, 1.0f, IArg::EASE_TYPE,
                    engine::EaseType::EaseOutBounce, IArg::LOOP_TYPE, engine::LoopType::None,
                    IArg::ON_COMPLETE, "ReturnToDefault", IArg::ON_COMPLETE_TARGET, *gameObject()));
}

void Hammer::ReturnToDefault() {
    engine::GameObject* head = _hammer.get();
    if (!head) return;
    engine::Tween::RotateTo(
        *head, Hash(IArg::Z, -90.0f, IArg::TIME, 0.5f, IArg::DELAY, 0.5f, IArg::EASE_TYPE,
                    engine::EaseType::Linear, IArg::LOOP_TYPE, engine::LoopType::None, IArg::ON_COMPLETE,
                    "Attack", IArg::ON_COMPLETE_TARGET, *gameObject()));
}

void Hammer::Describe(engine::TypeBuilder<Hammer>& t) {
    // Both method names must match the ON_COMPLETE strings above.
    t.Field("_damageAmount", &Hammer::_damageAmount)
        .Method("Attack", &Hammer::Attack)
        .Method("ReturnToDefault", &Hammer::ReturnToDefault);
}
