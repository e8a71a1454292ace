// The message texts shared by the scene singletons and the settings-asset singletons.
// `kind` is "Singleton" or "SingletonScriptable"; `type` the full type name.
#pragma once

#include <string>

#include "engine/core/format.h"

namespace KORVEN::SingletonMessages {

inline std::string Quitting(const char* kind, const std::string& type) {
    return engine::Format("[{0}<{1}>] Instance will not be returned because the application is quitting.", kind, type);
}

inline std::string Duplicates(const char* kind, const std::string& type, int found) {
    return engine::Format(
        "[{0}<{1}>] There should never be more than one {2} of type {3} in the scene, but {4} were found. The first "
        "instance found will be used, and all others will be destroyed.",
        kind, type, kind, type, found);
}

inline std::string Creating(const char* kind, const std::string& type) {
    return engine::Format(
        "[{0}<{1}>] An instance is needed in the scene and no existing instances were found, so a new instance will be "
        "created.",
        kind, type);
}

}  // namespace KORVEN::SingletonMessages
