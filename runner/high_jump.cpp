/*
 * Calls HighJump on the Player of the colliding object; contacts without a Player do nothing.
 */
#include "runner/high_jump.h"

#include "engine/physics/collision.h"
#include "runner/player.h"

void HighJump::OnCollisionEnter(const engine::Collision& collision) {
    Player* player = collision.gameObject ? collision.gameObject->GetComponent<Player>() : nullptr;
    if (player) player->HighJump();
}
