#include "runner/hammer.h"

#include <algorithm>
#include <limits>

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
    using engine::Vector3;
    auto* capsule = volume.GetComponent<engine::CapsuleCollider>();
    if (!capsule) return DangerReach::Unknown;
    engine::Transform* arm = volume.transform();
    engine::Transform* parent = arm->parent();
    engine::Quaternion base = parent ? parent->rotation() : engine::QuaternionIdentity();
    Vector3 pivot = arm->position();
    Vector3 scale = arm->lossyScale();
    Vector3 axis(capsule->direction() == 0, capsule->direction() == 1, capsule->direction() == 2);
    float radius = capsule->radius() * MaxAbs(scale);
    float half = std::max(0.0f, capsule->height() * 0.5f - capsule->radius());
    float x0 = std::numeric_limits<float>::max(), x1 = std::numeric_limits<float>::lowest();
    for (float angle = kRaisedAngle; angle <= kDownAngle; angle += 5.0f) {
        engine::Quaternion q = base * engine::EulerToQuaternion(Vector3(0.0f, 0.0f, angle));
        for (float f = -1.0f; f <= 1.0f; f += 0.25f) {
            Vector3 local = (capsule->center() + axis * (half * f)) * scale;
            Vector3 p = pivot + q * local;
            if (p.y - radius > runner.height + runner.margin) continue;
            x0 = std::min(x0, p.x - radius);
            x1 = std::max(x1, p.x + radius);
        }
    }
    if (x0 > x1) return DangerReach::Nowhere;
    float reach = radius + runner.radius;
    out.shape = DangerArea::Shape::Strip;
    out.x0 = x0 - runner.radius;
    out.x1 = x1 + runner.radius;
    out.z0 = pivot.z - reach;
    out.z1 = pivot.z + reach;
    out.damage = _damageAmount;
    return DangerReach::Somewhere;
}

void Hammer::Describe(engine::TypeBuilder<Hammer>& t) {
    t.Field("_damageAmount", &Hammer::_damageAmount)
        .Range(0.0, kMostDamage, "counts taken on a hit")
        .NeedsBelow<ObstacleCollision>("an ObstacleCollision below it")
        .NeedsBelow<engine::CapsuleCollider>("a CapsuleCollider on its swinging part")
        .Method("Attack", &Hammer::Attack)
        .Method("ReturnToDefault", &Hammer::ReturnToDefault);
}
