/*
 * Keeps the backend that sources play through, along with the pause flag and a generation count,
 * and implements the silent backend, which tracks voice positions by arithmetic alone. Sources
 * reach the backend through AudioOutput and compare generations to learn whether their voice id
 * still belongs to it. When no device opens, a silent backend is returned, so callers get a usable
 * object either way.
 */
#include "engine/audio/audio_backend.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"

namespace engine {
namespace {

struct Output {
    std::unique_ptr<AudioBackend> backend = std::make_unique<SilentAudioBackend>();
    // Starts at 1, so a source that still stores generation 0 can't match it.
    std::uint64_t generation = 1;
    bool paused = false;
};

Output& TheOutput() {
    static Output output;
    return output;
}

}  // namespace

VoiceId SilentAudioBackend::Start(const AudioClip& clip, float volume, bool loop, float offsetSeconds) {
    float length = clip.Length();
    // A zero length would also make the fmod in Advance yield NaN for a looping voice.
    if (length <= 0.0f) return 0;
    VoiceId id = _next++;
    _voices.push_back(Voice{id, clip.name(), length, std::max(0.0f, offsetSeconds), volume, loop});
    return id;
}

void SilentAudioBackend::Stop(VoiceId voice) {
    _voices.erase(
        std::remove_if(_voices.begin(), _voices.end(), [voice](const Voice& v) { return v.id == voice; }),
        _voices.end());
}

void SilentAudioBackend::SetVolume(VoiceId voice, float volume) {
    for (auto& v : _voices)
        if (v.id == voice) v.volume = volume;
}

void SilentAudioBackend::Advance(float realSeconds) {
    if (_paused || realSeconds <= 0.0f) return;
    for (auto& v : _voices) {
        v.position += realSeconds;
        // The overshoot is kept: a 2 s loop at 1.9 s advanced by 0.3 s lands at 0.2 s.
        if (v.loop) v.position = std::fmod(v.position, v.length);
    }
    _voices.erase(std::remove_if(_voices.begin(), _voices.end(),
                                 [](const Voice& v) { return !v.loop && v.position >= v.length; }),
                  _voices.end());
}

void AudioOutput::Install(std::unique_ptr<AudioBackend> backend) {
    Output& out = TheOutput();
    out.backend = backend ? std::move(backend) : std::make_unique<SilentAudioBackend>();
    out.backend->SetPaused(out.paused);
    // A new silent backend numbers its voices from 1 again, so without this step an old id could
    // stop or change another source's voice.
    out.generation += 1;
}

void AudioOutput::SetPaused(bool paused) {
    TheOutput().paused = paused;
    TheOutput().backend->SetPaused(paused);
}

AudioBackend& AudioOutput::backend() { return *TheOutput().backend; }

std::uint64_t AudioOutput::generation() { return TheOutput().generation; }

std::unique_ptr<AudioBackend> OpenDeviceAudioBackend(const std::string& deviceName,
                                                     const AudioDeviceOpener& opener) {
    if (opener)
        if (auto backend = opener(deviceName)) return backend;
    std::string device =
        deviceName.empty() ? std::string("the default audio device") : "audio device '" + deviceName + "'";
    Log::Warning("Audio: can't open " + device + "; playing silently");
    return std::make_unique<SilentAudioBackend>();
}

}  // namespace engine
