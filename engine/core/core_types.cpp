/*
 * Registers the core's component and asset types under their names, with each derived type naming
 * its base as the second template argument.
 */
#include "engine/core/core_types.h"

#include "engine/core/asset.h"
#include "engine/core/component.h"
#include "engine/core/resources.h"
#include "engine/core/transform.h"
#include "engine/core/type_builder.h"

namespace engine {

void RegisterCoreTypes() {
    RegisterType<Component>("Component");
    RegisterType<Behaviour, Component>("Behaviour");
    RegisterType<Transform, Component>("Transform");
    RegisterType<Asset>("Asset");
    RegisterType<Prefab, Asset>("Prefab");
}

}  // namespace engine
