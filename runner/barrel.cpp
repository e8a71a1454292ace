/*
 * Turns the barrel's own object and answers where its volume can hurt. Start passes the damage
 * down to the first volume it finds, then sets off one looping tween that needs no callback.
 * DangerOf asks nothing of that tween: its answer holds for the whole turn.
 */
#include "runner/barrel.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/tween/tween.h"
#include "foundation/i_arg.h"
#include "runner/obstacle_collision.h"

using engine::Hash;
using KORVEN::IArg;

void Barrel::Start() {
    if (auto* volume = gameObject()->GetComponentInChildren<ObstacleCollision>())
        volume->AssignDamageAmount(_damageAmount);
    else
        engine::Log::Error("Barrel: no ObstacleCollision in the barrel or below it.");
    engine::Tween::RotateBy(*gameObject(),
                            Hash(IArg::Y, 360.0f, IArg::TIME, 1.3f, IArg::DELAY, 0.0f, IArg::EASE_TYPE,
                                 engine::EaseType::Linear, IArg::LOOP_TYPE, engine::LoopType::Loop));
}

DangerReach Barrel::DangerOf(const engine::GameObject& volume, const RunnerBody& runner,
                             DangerArea& out) const {
    auto* box = volume.GetComponent<engine::BoxCollider>();
    engine::Vector3 s = volume.transform()->lossyScale();
    // World half sizes: a box 4 by 3 gives 2 and 1.5. The absolute scale keeps a mirrored object
    // from yielding a negative size.
    float hx = box ? box->size().x * std::fabs(s.x) * 0.5f : 2.5f;
    float hz = box ? box->size().z * std::fabs(s.z) * 0.5f : 0.5f;
    engine::Vector3 c = transform()->position();
    out.shape = DangerArea::Shape::Round;
    out.x = c.x;
    out.z = c.z;
    // The half diagonal covers a box centred on the barrel at every angle: 2 and 1.5 give 2.5, and
    // the runner's radius comes on top.
    out.radius = std::hypot(hx, hz) + runner.radius;
    out.damage = _damageAmount;
    return DangerReach::Somewhere;
}

void Barrel::Describe(engine::TypeBuilder<Barrel>& t) {
    t.Field("_damageAmount", &Barrel::_damageAmount)
        .Range(0.0, kMostDamage, "counts taken on a hit")
        .NeedsBelow<ObstacleCollision>("an ObstacleCollision below it");
}
