/*
 * Holds the King back until a character enters the volume, then sends both to one fighting point.
 * The point is worked out on creation, while the King still stands at its scene position. The King
 * later reads the point and the character back from here.
 */
#include "combat/castle_trigger.h"

#include "combat/king.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "runner/hazard.h"
#include "runner/player.h"

Player* CastleTrigger::GetPlayer() const { return _player.get(); }

void CastleTrigger::Awake() {
    engine::Transform* castle = transform()->parent();
    King* king = castle ? castle->gameObject()->GetComponentInChildren<King>() : nullptr;
    _king = engine::Ref<King>(king);
    if (!king) {
        engine::Log::Error("CastleTrigger '" + gameObject()->name() +
                           "': no King under its parent; the castle is inert.");
        return;
    }
    // Off until the character arrives: its start step (the walk) waits for that.
    king->SetEnabled(false);
    engine::Transform* kingTransform = king->transform();
    // With the trigger at z 100 and the King at z 110, both meet at z 105.
    _fightingPoint = engine::Vector3(0.0f, kingTransform->localPosition().y,
                                     (transform()->position().z + kingTransform->position().z) * 0.5f);
}

void CastleTrigger::OnTriggerEnter(engine::Collider& other) {
    Player* player = other.gameObject()->GetComponent<Player>();
    if (!player) return;
    King* king = _king.get();
    if (!king) {
        // Without a King the fight could never end; the run goes on instead.
        engine::Log::Error("CastleTrigger '" + gameObject()->name() +
                           "': there is no King to fight; the character runs on.");
        return;
    }
    // Stored before the King is switched on, since its fight asks GetPlayer for its opponent.
    _player = engine::Ref<Player>(player);
    king->SetEnabled(true);
    player->MoveIntoFightingArea(_fightingPoint);
}

// Without a box collider the trigger's own z stands in for the near side.
float CastleTrigger::EndZ() const {
    float z = transform()->position().z;
    if (auto* box = GetComponent<engine::BoxCollider>()) z = BoundsOf(*box).min.z;
    return z;
}

void CastleTrigger::Describe(engine::TypeBuilder<CastleTrigger>&) {}
