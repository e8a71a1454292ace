/*
 * Fills the function table on the first call with the addresses of the linked OpenAL functions, so
 * loading can't fail.
 */
#include "engine/audio/openal_library.h"

namespace engine {

const OpenAlLibrary* LoadOpenAl(std::string&) {
    static const OpenAlLibrary library = [] {
        OpenAlLibrary l;
#define CROWNRUN_LINK_OPENAL_FUNCTION(prefix, name) l.name = &::prefix##name;
        CROWNRUN_OPENAL_FUNCTIONS(CROWNRUN_LINK_OPENAL_FUNCTION)
#undef CROWNRUN_LINK_OPENAL_FUNCTION
        return l;
    }();
    return &library;
}

}  // namespace engine
