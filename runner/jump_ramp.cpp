/*
 * Calls LowJump on the Player of the colliding object; contacts without a Player do nothing.
 */
#include "runner/jump_ramp.h"

#include "engine/physics/collision.h"
#include "runner/player.h"

void JumpRamp::OnCollisionEnter(const engine::Collision& collision) {
    Player* player = collision.gameObject ? collision.gameObject->GetComponent<Player>() : nullptr;
    if (player) player->LowJump();
}
