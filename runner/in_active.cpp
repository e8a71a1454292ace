#include "runner/in_active.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "runner/player.h"

void InActive::Start() {
    // The shared material: the standing character's colour as the level designer gave it.
    auto* body = gameObject()->GetComponentInChildren<engine::SkinnedMeshRenderer>();
    engine::Material* material = body ? body->sharedMaterial() : nullptr;
    if (!material) {
        engine::Log::Error("InActive: no skinned mesh renderer with a material on the standing character.");
        return;
    }
    _color = material->color;
}

void InActive::OnTriggerEnter(engine::Collider& other) {
    Player* player = other.gameObject()->GetComponent<Player>();
    if (!player) return;
    player->InActive(_color, _damageORRepairAmount);
    engine::Destroy(gameObject());
}

void InActive::Describe(engine::TypeBuilder<InActive>& t) {
    t.Field("_damageORRepairAmount", &InActive::_damageORRepairAmount);
}
