/*
 * Defines the sqlite:: function pointers, which stay null until Load opens the library and looks
 * each one up by name, so Load must succeed before a call through them.
 */
#include "engine/platform/native_library.h"
#include "engine/prefs/sqlite_library.h"

namespace engine::sqlite {

// decltype takes only the type from sqlite3.h, so no link-time reference to the library arises.
#define CROWNRUN_DEFINE_SQLITE_FUNCTION(name) decltype(&::sqlite3_##name) name = nullptr;
CROWNRUN_SQLITE_FUNCTIONS(CROWNRUN_DEFINE_SQLITE_FUNCTION)
#undef CROWNRUN_DEFINE_SQLITE_FUNCTION

bool Load(std::string& error) {
    static LoadedOnce once;
    return once.Ensure(
        [](std::string& failure) {
            constexpr const char* kLibrary = "libsqlite3.so.0";
            void* library = OpenNativeLibrary(kLibrary, failure);
            bool found = library != nullptr;
// For step this looks up "sqlite3_step" into sqlite::step; after one failure && skips the
// remaining lookups, so failure keeps the first reason.
#define CROWNRUN_FIND_SQLITE_FUNCTION(name) \
    found = found && FindNativeFunction(library, kLibrary, "sqlite3_" #name, name, failure);
            CROWNRUN_SQLITE_FUNCTIONS(CROWNRUN_FIND_SQLITE_FUNCTION)
#undef CROWNRUN_FIND_SQLITE_FUNCTION
            if (!found) failure += " (install libsqlite3-0)";
            return found;
        },
        error);
}

}  // namespace engine::sqlite
