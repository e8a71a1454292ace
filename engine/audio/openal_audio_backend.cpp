// OpenAL backend. The same code serves both builds: OpenAL Soft natively and
// emscripten's OpenAL on Web Audio in the browser. Only calls both implement are used
// (no device pause extension: pausing holds each source instead).
#include "engine/audio/openal_audio_backend.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {
namespace {

constexpr float kSampleScale = 32767.0f;

std::vector<std::int16_t> ToPcm16(const std::vector<float>& samples) {
    std::vector<std::int16_t> pcm(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        float s = std::clamp(samples[i], -1.0f, 1.0f);
        pcm[i] = static_cast<std::int16_t>(std::lround(s * kSampleScale));
    }
    return pcm;
}

}  // namespace

OpenAlBackend::OpenAlBackend(ALCdevice* device, ALCcontext* context) : _device(device), _context(context) {
    alcMakeContextCurrent(_context);
}

OpenAlBackend::~OpenAlBackend() {
    alcMakeContextCurrent(_context);
    for (auto& v : _voices) {
        alSourceStop(v.source);
        alDeleteSources(1, &v.source);
    }
    for (auto& b : _buffers) alDeleteBuffers(1, &b.id);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(_context);
    alcCloseDevice(_device);
}

OpenAlBackend::Buffer* OpenAlBackend::BufferFor(const AudioClip& clip) {
    for (auto& b : _buffers)
        if (b.clipId == clip.instanceId() && b.clip) return &b;
    const std::vector<float>& samples = clip.Samples();
    if (samples.empty() || clip.sampleRate <= 0) return nullptr;
    alGetError();
    ALuint id = 0;
    alGenBuffers(1, &id);
    if (alGetError() != AL_NO_ERROR) return nullptr;
    auto pcm = ToPcm16(samples);
    alBufferData(id, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(std::int16_t)),
                 clip.sampleRate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &id);
        return nullptr;
    }
    _buffers.push_back(Buffer{Ref<AudioClip>(const_cast<AudioClip*>(&clip)), clip.instanceId(), id, 0});
    return &_buffers.back();
}

VoiceId OpenAlBackend::Start(const AudioClip& clip, float volume, bool loop, float offsetSeconds) {
    Buffer* buffer = BufferFor(clip);
    if (!buffer) return 0;
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) return 0;  // out of sources: this one stays silent
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer->id));
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(source, AL_GAIN, std::max(0.0f, volume));
    if (offsetSeconds > 0.0f) alSourcef(source, AL_SEC_OFFSET, offsetSeconds);
    alSourcePlay(source);
    if (_paused) alSourcePause(source);
    buffer->voices += 1;
    VoiceId id = _next++;
    _voices.push_back(Voice{id, source, clip.instanceId()});
    return id;
}

void OpenAlBackend::Release(std::vector<Voice>::iterator voice) {
    alSourceStop(voice->source);
    alSourcei(voice->source, AL_BUFFER, 0);
    alDeleteSources(1, &voice->source);
    for (auto& b : _buffers)
        if (b.clipId == voice->clipId && b.voices > 0) b.voices -= 1;
    _voices.erase(voice);
}

void OpenAlBackend::Stop(VoiceId voice) {
    auto it = std::find_if(_voices.begin(), _voices.end(), [voice](const Voice& v) { return v.id == voice; });
    if (it != _voices.end()) Release(it);
}

void OpenAlBackend::SetVolume(VoiceId voice, float volume) {
    for (auto& v : _voices)
        if (v.id == voice) alSourcef(v.source, AL_GAIN, std::max(0.0f, volume));
}

void OpenAlBackend::SetPaused(bool paused) {
    if (paused == _paused) return;
    _paused = paused;
    for (auto& v : _voices) {
        ALint state = 0;
        alGetSourcei(v.source, AL_SOURCE_STATE, &state);
        // Only a held voice resumes: playing a stopped one would start it over.
        if (paused && state == AL_PLAYING)
            alSourcePause(v.source);
        else if (!paused && state == AL_PAUSED)
            alSourcePlay(v.source);
    }
}

void OpenAlBackend::Advance(float) {
    for (std::size_t i = 0; i < _voices.size();) {
        ALint state = 0;
        alGetSourcei(_voices[i].source, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED)
            Release(_voices.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    // A buffer goes once its clip is gone and no voice plays it.
    for (std::size_t i = 0; i < _buffers.size();) {
        if (!_buffers[i].clip && _buffers[i].voices == 0) {
            alDeleteBuffers(1, &_buffers[i].id);
            _buffers.erase(_buffers.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

std::unique_ptr<AudioBackend> TryOpenOpenAlBackend(const std::string& deviceName) {
    ALCdevice* device = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
    if (!device) return nullptr;
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context) {
        alcCloseDevice(device);
        return nullptr;
    }
    return std::make_unique<OpenAlBackend>(device, context);
}

}  // namespace engine
