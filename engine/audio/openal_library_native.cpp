/*
 * Fills one process-wide table of OpenAL function pointers from the shared library and hands out
 * its address, or nullptr on failure.
 */
#include "engine/audio/openal_library.h"
#include "engine/platform/native_library.h"

namespace engine {

const OpenAlLibrary* LoadOpenAl(std::string& error) {
    static OpenAlLibrary library;
    static LoadedOnce once;
    const bool loaded = once.Ensure(
        [](std::string& failure) {
            constexpr const char* kLibrary = "libopenal.so.1";
            void* handle = OpenNativeLibrary(kLibrary, failure);
            bool found = handle != nullptr;
// `found &&` short-circuits: after one failed step no later lookup runs, so a null handle is never
// searched.
#define CROWNRUN_FIND_OPENAL_FUNCTION(prefix, name) \
    found = found && FindNativeFunction(handle, kLibrary, #prefix #name, library.name, failure);
            CROWNRUN_OPENAL_FUNCTIONS(CROWNRUN_FIND_OPENAL_FUNCTION)
#undef CROWNRUN_FIND_OPENAL_FUNCTION
            if (!found) failure = "OpenAL is not available: " + failure + " (install libopenal1)";
            return found;
        },
        error);
    return loaded ? &library : nullptr;
}

}  // namespace engine
