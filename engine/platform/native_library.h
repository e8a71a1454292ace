// System libraries opened when a command first needs them (the window system, OpenGL ES,
// EGL, the sound library) instead of at the process's start, so a headless run never
// maps, relocates or initialises them. Native builds only; the browser links its own.
//
// A library is opened once and stays loaded for the rest of the process: drivers and the
// window system keep threads and handlers that must not outlive their code.
#pragma once

#include <string>

namespace engine {

/// Opens the library `soname` (e.g. "libEGL.so.1"); nullptr with the reason in `error`.
[[nodiscard]] void* OpenNativeLibrary(const char* soname, std::string& error);

/// The address of `name` in `library`; nullptr with the reason in `error`.
[[nodiscard]] void* FindNativeSymbol(void* library, const char* soname, const char* name, std::string& error);

/// How loading one library went: it is tried once a process, and a failure gives the same
/// reason each time it is asked again.
class LoadedOnce {
public:
    /// Runs `load(reason)` the first time, then answers as it did; false with the reason
    /// in `error`.
    template <class Load>
    bool Ensure(Load load, std::string& error) {
        if (!_tried) {
            _tried = true;
            _loaded = load(_failure);
        }
        if (!_loaded) error = _failure;
        return _loaded;
    }

private:
    bool _tried = false;
    bool _loaded = false;
    std::string _failure;
};

/// Fills `slot` with `name`'s address in `library`; false with the reason in `error`.
template <class Function>
bool FindNativeFunction(void* library, const char* soname, const char* name, Function& slot,
                        std::string& error) {
    slot = reinterpret_cast<Function>(FindNativeSymbol(library, soname, name, error));
    return slot != nullptr;
}

}  // namespace engine
