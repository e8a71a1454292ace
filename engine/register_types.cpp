// The one list of the engine's type registrations, run by every new World.
#include "engine/core/core_types.h"
#include "engine/core/type_registry.h"
#include "engine/physics/physics.h"
#include "engine/ui/label.h"

namespace engine {

void RegisterEngineTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterCoreTypes();
    RegisterLabelTypes();
    RegisterPhysicsTypes();
}

}  // namespace engine
