// The OpenAL backend's class, for the files that open it on a device: the default or
// named output device (both builds) or, natively, a loopback device rendered on request
// (tests). Each clip is uploaded once as a 16-bit mono buffer and shared by its voices;
// a voice is one non-positional OpenAL source.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/openal_library.h"
#include "engine/core/object.h"

namespace engine {

class OpenAlBackend final : public AudioBackend {
public:
    /// Takes over an open device of `al` and a context of it, made current here.
    OpenAlBackend(const OpenAlLibrary& al, ALCdevice* device, ALCcontext* context);
    ~OpenAlBackend() override;
    OpenAlBackend(const OpenAlBackend&) = delete;
    OpenAlBackend& operator=(const OpenAlBackend&) = delete;

    [[nodiscard]] std::string_view name() const override { return "openal"; }
    VoiceId Start(const AudioClip& clip, float volume, bool loop, float offsetSeconds) override;
    void Stop(VoiceId voice) override;
    void SetVolume(VoiceId voice, float volume) override;
    void SetPaused(bool paused) override;
    void Advance(float realSeconds) override;

    [[nodiscard]] ALCdevice* device() const { return _device; }

private:
    struct Buffer {
        Ref<AudioClip> clip;
        std::uint64_t clipId;
        ALuint id;
        int voices;
    };
    struct Voice {
        VoiceId id;
        ALuint source;
        std::uint64_t clipId;
    };

    Buffer* BufferFor(const AudioClip& clip);
    void Release(std::vector<Voice>::iterator voice);

    const OpenAlLibrary& _al;
    ALCdevice* _device;
    ALCcontext* _context;
    std::vector<Buffer> _buffers;
    std::vector<Voice> _voices;
    VoiceId _next = 1;
    bool _paused = false;
};

/// A loopback device: sound is rendered only when asked, as mono floats.
struct OpenAlLoopback {
    std::unique_ptr<OpenAlBackend> backend;  // null when the device can't be made
    std::function<void(std::vector<float>& out, int frames)> render;
};
/// Natively only (OpenAL Soft's loopback extension).
[[nodiscard]] OpenAlLoopback OpenOpenAlLoopback(int sampleRate);

}  // namespace engine
