#include <dlfcn.h>

#include "engine/platform/native_library.h"

namespace engine {

void* OpenNativeLibrary(const char* soname, std::string& error) {
    // Local symbols: what the library defines stays out of the lookups of later ones.
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        error = std::string(soname) + " can't be loaded: " + (why ? why : "unknown error");
    }
    return library;
}

void* FindNativeSymbol(void* library, const char* soname, const char* name, std::string& error) {
    void* address = library ? dlsym(library, name) : nullptr;
    if (!address) error = std::string(soname) + " has no " + name;
    return address;
}

}  // namespace engine
