#include "runner/in_active.h"

#include "engine/core/log.h"
#include "engine/core/transform.h"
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
    // The colours are compared before the pickup: a gate is never part of it.
    const bool gain = player->_materialColor == _color;
    // A mismatch with nothing left kills and takes nothing: no amount to show.
    const bool takes = gain || player->_healthCounts > 0.0f;
    player->InActive(_color, _damageORRepairAmount);
    if (takes) ShowMarker(gain);
    engine::Destroy(gameObject());
}

void InActive::ShowMarker(bool gain) {
    const engine::GameObject* marker = _marker.get();
    if (!marker) return;
    // Where the pickup happened, at the height the template gives; in the level's scene.
    const engine::Transform& self = *transform();
    const engine::Vector3 at = self.position() + marker->transform()->localPosition();
    engine::GameObject* copy =
        engine::Instantiate(*marker, at, marker->transform()->localRotation(), self.parent());
    if (!copy) return;
    auto* label = copy->GetComponent<engine::Label>();
    if (!label) {
        engine::Log::Error("InActive: the marker template has no label to show the amount on.");
        return;
    }
    const std::string amount = std::to_string(_damageORRepairAmount);
    label->SetText(std::string(gain ? "+" : "-").append(amount));
    label->SetColor(gain ? _markerGainColor : _markerLossColor);
}

void InActive::Describe(engine::TypeBuilder<InActive>& t) {
    t.Field("_damageORRepairAmount", &InActive::_damageORRepairAmount)
        .Field("_marker", &InActive::_marker)
        .Field("_markerGainColor", &InActive::_markerGainColor)
        .Field("_markerLossColor", &InActive::_markerLossColor);
}
