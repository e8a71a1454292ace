/*
 * Turns each trigger entry by a Player into a call of its Damage.
 */
#include "runner/obstacle_collision.h"

#include "engine/physics/collider.h"
#include "runner/player.h"

void ObstacleCollision::OnTriggerEnter(engine::Collider& other) {
    Player* player = other.gameObject()->GetComponent<Player>();
    if (!player) return;
    // The shake has magnitude 3 and roughness 10, starts without a fade-in and fades out over 2.
    player->Damage(_damageAmount, engine::HapticPreset::SoftImpact, 3.0f, 10.0f, 0.0f, 2.0f);
}

void ObstacleCollision::Describe(engine::TypeBuilder<ObstacleCollision>& t) {
    t.Field("_damageAmount", &ObstacleCollision::_damageAmount)
        .Method("AssignDamageAmount", &ObstacleCollision::AssignDamageAmount);
}
