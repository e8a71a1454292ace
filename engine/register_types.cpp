// The one list of the engine's type registrations, run by every new World.
#include "engine/anim/animator.h"
#include "engine/core/core_types.h"
#include "engine/core/type_registry.h"
#include "engine/media_types.h"
#include "engine/physics/physics.h"
#include "engine/platform/camera_shake.h"
#include "engine/render/camera.h"
#include "engine/render/drawn_poses.h"
#include "engine/render/surroundings.h"
#include "engine/tween/tween.h"
#include "engine/ui/label.h"
#include "engine/ui/ui_types.h"

namespace engine {

void RegisterEngineTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterCoreTypes();
    RegisterLabelTypes();
    RegisterAnimTypes();
    RegisterPlatformFeedbackTypes();
    RegisterUiTypes();
    RegisterMediaTypes();
    RegisterTweenTypes();
    RegisterCameraTypes();
    RegisterSurroundingsTypes();
    RegisterPhysicsTypes();
    RegisterDrawnPoses();  // after the physics world: it keeps the poses a step left
}

}  // namespace engine
