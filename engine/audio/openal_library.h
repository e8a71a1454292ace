// The OpenAL functions the device backend calls, without their prefix: al.SourcePlay is
// alSourcePlay, al.OpenDevice alcOpenDevice. Natively they come from libopenal, loaded
// when a device is first asked for, so a silent run never maps the sound libraries; in
// the browser they are emscripten's own.
#pragma once

#include <string>

#include <AL/al.h>
#include <AL/alc.h>

namespace engine {

// clang-format off
#define CROWNRUN_OPENAL_FUNCTIONS(X) \
    X(al, BufferData) \
    X(al, DeleteBuffers) \
    X(al, DeleteSources) \
    X(al, GenBuffers) \
    X(al, GenSources) \
    X(al, GetError) \
    X(al, GetSourcei) \
    X(al, Source3f) \
    X(al, SourcePause) \
    X(al, SourcePlay) \
    X(al, SourceStop) \
    X(al, Sourcef) \
    X(al, Sourcei) \
    X(alc, CloseDevice) \
    X(alc, CreateContext) \
    X(alc, DestroyContext) \
    X(alc, GetProcAddress) \
    X(alc, IsExtensionPresent) \
    X(alc, MakeContextCurrent) \
    X(alc, OpenDevice)
// clang-format on

struct OpenAlLibrary {
#define CROWNRUN_OPENAL_MEMBER(prefix, name) decltype(&::prefix##name) name = nullptr;
    CROWNRUN_OPENAL_FUNCTIONS(CROWNRUN_OPENAL_MEMBER)
#undef CROWNRUN_OPENAL_MEMBER
};

/// The library's functions, loaded the first time; nullptr with the reason in `error`
/// when the library can't be loaded.
[[nodiscard]] const OpenAlLibrary* LoadOpenAl(std::string& error);

}  // namespace engine
