// Registration of the UI types (canvas, rect transform, graphics, controls, event
// system, the touch pad) and of the input-phase services: input latching first, then
// the event system. Called once from RegisterEngineTypes; safe to call again.
#pragma once

namespace engine {

void RegisterUiTypes();

}  // namespace engine
