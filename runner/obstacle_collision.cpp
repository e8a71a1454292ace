/*
 * Deals damage to a player entering the trigger and tells a planner where that can happen. Danger
 * lets a Hazard found through the parents answer first, since that piece knows how it moves the
 * volume; only without one does the volume's own box count.
 */
#include "runner/obstacle_collision.h"

#include "engine/physics/collider.h"
#include "runner/player.h"

void ObstacleCollision::OnTriggerEnter(engine::Collider& other) {
    Player* player = other.gameObject()->GetComponent<Player>();
    if (!player) return;
    player->Damage(_damageAmount, engine::HapticPreset::SoftImpact, 3.0f, 10.0f, 0.0f, 2.0f);
}

DangerReach ObstacleCollision::Danger(const RunnerBody& runner, DangerArea& out) const {
    if (auto* owner = gameObject()->GetComponentInParent<Hazard>())
        return owner->DangerOf(*gameObject(), runner, out);
    auto* box = GetComponent<engine::BoxCollider>();
    // Without a box there is nothing to measure, and out is left untouched.
    if (!box) return DangerReach::Unknown;
    WorldBounds b = BoundsOf(*box);
    if (b.max.y < 0.0f) return DangerReach::Nowhere;  // below the ground: only a fall reaches it
    // The box's world bounds grown by the runner's radius: z from 10 to 12 with radius 0.5 becomes
    // 9.5 to 12.5.
    out.shape = DangerArea::Shape::Strip;
    out.x0 = b.min.x - runner.radius;
    out.x1 = b.max.x + runner.radius;
    out.z0 = b.min.z - runner.radius;
    out.z1 = b.max.z + runner.radius;
    out.damage = _damageAmount;
    return DangerReach::Somewhere;
}

void ObstacleCollision::Describe(engine::TypeBuilder<ObstacleCollision>& t) {
    t.Field("_damageAmount", &ObstacleCollision::_damageAmount)
        .Range(0.0, kMostDamage, "counts taken on a hit")
        .Method("AssignDamageAmount", &ObstacleCollision::AssignDamageAmount);
}
