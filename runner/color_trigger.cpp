/*
 * Passes a material's colour to the player that enters the trigger, and tells a planner where that
 * happens. Start copies the colour once and OnTriggerEnter gives out that copy, while SpanFor
 * reads the material itself and so does not depend on Start having run.
 */
#include "runner/color_trigger.h"

#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "runner/player.h"

void ColorTrigger::Start() {
    engine::Material* material = _material.get();
    if (!material) {
        engine::Log::Error("ColorTrigger: _material is not set; the gate gives no colour.");
        return;
    }
    _materialColor = material->color;
    _hasColor = true;
}

void ColorTrigger::OnTriggerEnter(engine::Collider& other) {
    Player* player = other.gameObject()->GetComponent<Player>();
    // A gate without a colour of its own has nothing to give.
    if (!player || !_hasColor) return;
    player->ColorChange(_materialColor);
}

bool ColorTrigger::SpanFor(const RunnerBody& runner, GateSpan& out) const {
    auto* box = GetComponent<engine::BoxCollider>();
    if (!box || !_material) return false;
    WorldBounds b = BoundsOf(*box);
    // Widened so that the runner's middle can be tested as a point: a box from -1 to 1 and a
    // radius of 0.5 give -1.5 to 1.5.
    out.x0 = b.min.x - runner.radius;
    out.x1 = b.max.x + runner.radius;
    out.z = 0.5f * (b.min.z + b.max.z);
    out.colour = _material->color;
    return true;
}

void ColorTrigger::Describe(engine::TypeBuilder<ColorTrigger>& t) {
    t.Field("_material", &ColorTrigger::_material);
}
