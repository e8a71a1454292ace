// Audio backends: what makes the sound of playing sources audible (or not).
//
// The engine's own clocks decide what plays and for how long (see audio_source.h); a
// backend only renders it. One backend is installed for the process, chosen in one
// place: the silent backend unless the interactive build installs the device one
// through OpenDeviceAudioBackend, which falls back to silence with exactly one warning
// when no device opens. Backends are called from the main thread only and never log
// per frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioClip;

/// One sounding clip in a backend; 0 means "no voice".
using VoiceId = std::uint32_t;

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    [[nodiscard]] virtual std::string_view name() const = 0;
    /// Starts `clip` at `offsetSeconds` into it. 0 when there is nothing to sound.
    virtual VoiceId Start(const AudioClip& clip, float volume, bool loop, float offsetSeconds) = 0;
    virtual void Stop(VoiceId voice) = 0;
    virtual void SetVolume(VoiceId voice, float volume) = 0;
    /// Holds every voice where it is (true) or lets them all go on (false).
    virtual void SetPaused(bool paused) = 0;
    /// Once a frame, with the real time that passed: reclaims finished voices.
    virtual void Advance(float realSeconds) = 0;
};

/// A backend that makes no sound but keeps each voice's position, for tests and
/// headless runs.
class SilentAudioBackend final : public AudioBackend {
public:
    struct Voice {
        VoiceId id;
        std::string clip;
        float length;
        float position;
        float volume;
        bool loop;
    };

    [[nodiscard]] std::string_view name() const override { return "silent"; }
    VoiceId Start(const AudioClip& clip, float volume, bool loop, float offsetSeconds) override;
    void Stop(VoiceId voice) override;
    void SetVolume(VoiceId voice, float volume) override;
    void SetPaused(bool paused) override { _paused = paused; }
    void Advance(float realSeconds) override;

    /// The voices that would be sounding, in start order.
    [[nodiscard]] const std::vector<Voice>& voices() const { return _voices; }
    [[nodiscard]] bool paused() const { return _paused; }

private:
    std::vector<Voice> _voices;
    VoiceId _next = 1;
    bool _paused = false;
};

/// The process's installed backend.
class AudioOutput {
public:
    /// Installs `backend` (nullptr: a new silent one). Sources that are playing go on
    /// in the new backend from where they stand; the global pause carries over.
    static void Install(std::unique_ptr<AudioBackend> backend);
    [[nodiscard]] static AudioBackend& backend();
    /// Used by AudioListener, which owns the global pause; kept here so a backend
    /// installed later starts in the same state.
    static void SetPaused(bool paused);
    /// Bumped by every Install, so a source can tell its voice belongs to an old backend.
    [[nodiscard]] static std::uint64_t generation();
};

/// Opens a device backend on the named device ("" for the system's default), or
/// returns nullptr when no device opens. Logs nothing.
using AudioDeviceOpener = std::function<std::unique_ptr<AudioBackend>(const std::string& deviceName)>;

/// The OpenAL device backend (OpenAL Soft natively, Web Audio in the browser).
[[nodiscard]] std::unique_ptr<AudioBackend> TryOpenOpenAlBackend(const std::string& deviceName);

/// The device backend, or the silent one with exactly one warning when none opens.
[[nodiscard]] std::unique_ptr<AudioBackend> OpenDeviceAudioBackend(
    const std::string& deviceName = {}, const AudioDeviceOpener& opener = TryOpenOpenAlBackend);

}  // namespace engine
