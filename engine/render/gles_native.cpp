// The GL entry points of the native build, looked up in libglvnd's libGLESv2, which
// hands each call to the current context's driver (EGL's or the window's).
#include "engine/platform/native_library.h"
#include "engine/render/gl.h"

namespace engine {

namespace gles {
#define CROWNRUN_DEFINE_GLES_FUNCTION(name, type) type name = nullptr;
CROWNRUN_GLES_FUNCTIONS(CROWNRUN_DEFINE_GLES_FUNCTION)
#undef CROWNRUN_DEFINE_GLES_FUNCTION
}  // namespace gles

bool LoadGles(std::string& error) {
    static LoadedOnce once;
    return once.Ensure(
        [](std::string& failure) {
            constexpr const char* kLibrary = "libGLESv2.so.2";
            void* library = OpenNativeLibrary(kLibrary, failure);
            bool found = library != nullptr;
#define CROWNRUN_FIND_GLES_FUNCTION(name, type) \
    found = found && FindNativeFunction(library, kLibrary, #name, gles::name, failure);
            CROWNRUN_GLES_FUNCTIONS(CROWNRUN_FIND_GLES_FUNCTION)
#undef CROWNRUN_FIND_GLES_FUNCTION
            if (!found) failure = "OpenGL ES is not available: " + failure + " (install libgles2)";
            return found;
        },
        error);
}

}  // namespace engine
