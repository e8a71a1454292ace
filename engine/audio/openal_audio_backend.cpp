// OpenAL backend. The same code serves both builds: OpenAL Soft natively and
// emscripten's OpenAL on Web Audio in the browser. Only calls both implement are used
// (no device pause extension: pausing holds each source instead).
#include "engine/audio/openal_audio_backend.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {
namespace {

// Maps 1.0 to 32767 and -1.0 to -32767, so both directions scale alike.
constexpr float kSampleScale = 32767.0f;

std::vector<std::int16_t> ToPcm16(const std::vector<float>& samples) {
    std::vector<std::int16_t> pcm(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Without the clamp, a sample of 1.2 would scale to 39320, which doesn't fit in 16 bits.
        float s = std::clamp(samples[i], -1.0f, 1.0f);
        pcm[i] = static_cast<std::int16_t>(std::lround(s * kSampleScale));
    }
    return pcm;
}

}  // namespace

// Takes over the device and context, which the destructor closes. The context is made current
// because OpenAL source and buffer calls act on the current one.
OpenAlBackend::OpenAlBackend(const OpenAlLibrary& al, ALCdevice* device, ALCcontext* context)
    : _al(al), _device(device), _context(context) {
    _al.MakeContextCurrent(_context);
}

OpenAlBackend::~OpenAlBackend() {
    // The order matters: sources go before the buffers they hold, the context is released as
    // current before it is destroyed, and the device closes last.
    _al.MakeContextCurrent(_context);
    for (auto& v : _voices) {
        _al.SourceStop(v.source);
        _al.DeleteSources(1, &v.source);
    }
    for (auto& b : _buffers) _al.DeleteBuffers(1, &b.id);
    _al.MakeContextCurrent(nullptr);
    _al.DestroyContext(_context);
    _al.CloseDevice(_device);
}

// Returns the clip's buffer, uploading it on first use, or nullptr when there is nothing to play
// or OpenAL fails. Use the pointer before the buffer list changes again.
OpenAlBackend::Buffer* OpenAlBackend::BufferFor(const AudioClip& clip) {
    for (auto& b : _buffers)
        if (b.clipId == clip.instanceId() && b.clip) return &b;
    const std::vector<float>& samples = clip.Samples();
    if (samples.empty() || clip.sampleRate <= 0) return nullptr;
    // OpenAL holds an error until it is read, so a leftover one would look like a failure of
    // GenBuffers.
    _al.GetError();
    ALuint id = 0;
    _al.GenBuffers(1, &id);
    if (_al.GetError() != AL_NO_ERROR) return nullptr;
    auto pcm = ToPcm16(samples);
    _al.BufferData(id, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(std::int16_t)),
                   clip.sampleRate);
    if (_al.GetError() != AL_NO_ERROR) {
        _al.DeleteBuffers(1, &id);
        return nullptr;
    }
    _buffers.push_back(Buffer{Ref<AudioClip>(const_cast<AudioClip*>(&clip)), clip.instanceId(), id, 0});
    return &_buffers.back();
}

VoiceId OpenAlBackend::Start(const AudioClip& clip, float volume, bool loop, float offsetSeconds) {
    Buffer* buffer = BufferFor(clip);
    if (!buffer) return 0;
    _al.GetError();
    ALuint source = 0;
    _al.GenSources(1, &source);
    if (_al.GetError() != AL_NO_ERROR) return 0;  // out of sources: this one stays silent
    _al.Sourcei(source, AL_BUFFER, static_cast<ALint>(buffer->id));
    _al.Sourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    // A position of zero relative to the listener puts the sound at the listener, wherever that
    // is.
    _al.Sourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    _al.Source3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    _al.Sourcef(source, AL_GAIN, std::max(0.0f, volume));
    if (offsetSeconds > 0.0f) _al.Sourcef(source, AL_SEC_OFFSET, offsetSeconds);
    _al.SourcePlay(source);
    // Playing and then pausing leaves the source in AL_PAUSED, the state SetPaused(false) resumes;
    // one never played would be skipped there and stay silent.
    if (_paused) _al.SourcePause(source);
    // Counts this voice as a user of the buffer, which keeps Advance from deleting it until
    // Release lowers the count.
    buffer->voices += 1;
    VoiceId id = _next++;
    _voices.push_back(Voice{id, source, clip.instanceId()});
    return id;
}

void OpenAlBackend::Release(std::vector<Voice>::iterator voice) {
    // Stopping comes first because OpenAL won't change the buffer of a playing or paused source,
    // and a buffer can't be deleted while a source still holds it.
    _al.SourceStop(voice->source);
    _al.Sourcei(voice->source, AL_BUFFER, 0);
    _al.DeleteSources(1, &voice->source);
    for (auto& b : _buffers)
        if (b.clipId == voice->clipId && b.voices > 0) b.voices -= 1;
    // Erased last, since the steps above still read through this iterator.
    _voices.erase(voice);
}

void OpenAlBackend::Stop(VoiceId voice) {
    auto it = std::find_if(_voices.begin(), _voices.end(), [voice](const Voice& v) { return v.id == voice; });
    if (it != _voices.end()) Release(it);
}

void OpenAlBackend::SetVolume(VoiceId voice, float volume) {
    for (auto& v : _voices)
        if (v.id == voice) _al.Sourcef(v.source, AL_GAIN, std::max(0.0f, volume));
}

void OpenAlBackend::SetPaused(bool paused) {
    if (paused == _paused) return;
    _paused = paused;
    for (auto& v : _voices) {
        ALint state = 0;
        _al.GetSourcei(v.source, AL_SOURCE_STATE, &state);
        // Only a held voice resumes: playing a stopped one would start it over.
        if (paused && state == AL_PLAYING)
            _al.SourcePause(v.source);
        else if (!paused && state == AL_PAUSED)
            _al.SourcePlay(v.source);
    }
}

void OpenAlBackend::Advance(float) {
    // Release erases entry i and the next one moves into its place, so the index advances only
    // past kept voices. Paused voices aren't AL_STOPPED and stay.
    for (std::size_t i = 0; i < _voices.size();) {
        ALint state = 0;
        _al.GetSourcei(_voices[i].source, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED)
            Release(_voices.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    // A buffer goes once its clip is gone and no voice plays it.
    for (std::size_t i = 0; i < _buffers.size();) {
        if (!_buffers[i].clip && _buffers[i].voices == 0) {
            _al.DeleteBuffers(1, &_buffers[i].id);
            _buffers.erase(_buffers.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

std::unique_ptr<AudioBackend> TryOpenOpenAlBackend(const std::string& deviceName) {
    std::string error;
    const OpenAlLibrary* al = LoadOpenAl(error);
    if (!al) return nullptr;
    // A null name asks OpenAL for the default device.
    ALCdevice* device = al->OpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
    if (!device) return nullptr;
    ALCcontext* context = al->CreateContext(device, nullptr);
    if (!context) {
        // No backend exists yet to own the device, so it is closed here.
        al->CloseDevice(device);
        return nullptr;
    }
    return std::make_unique<OpenAlBackend>(*al, device, context);
}

}  // namespace engine
