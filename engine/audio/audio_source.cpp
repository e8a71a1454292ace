/*
 * Runs each source's own clock and mirrors it in a backend voice. Play resets the clock, starts a
 * voice and registers with the audio service, whose Advance calls move the time until the clip
 * wraps or ends. Stops and natural ends go through Halt, which drops the voice and the playing
 * state before telling the observer. A voice id counts only together with the generation it was
 * started under, so a source leaves voices of a newer backend alone.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_service.h"
#include "engine/audio/synth.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/time.h"
#include "engine/core/type_builder.h"
#include "engine/core/world.h"
#include "engine/core/world_local.h"

namespace engine {
namespace {

constexpr const char* kActionPlay = "play";
constexpr const char* kActionStop = "stop";
constexpr const char* kActionEnd = "end";

AudioSource::Observer& SourceObserver() {
    static WorldLocal<AudioSource::Observer> observer;
    return *observer;
}

}  // namespace

// Releases just the voice; the observer isn't told, because this bypasses Halt.
AudioSource::~AudioSource() { StopVoice(); }

void AudioSource::SetClip(AudioClip* clip) {
    if (clip == _clip.get()) return;
    // Halting before the clip is replaced gives the observer the old clip's name.
    if (_playing) Halt(kActionStop);
    _clip = clip;
}

void AudioSource::SetVolume(float volume) {
    _volume = std::clamp(volume, 0.0f, 1.0f);
    if (_voice && _voiceGeneration == AudioOutput::generation())
        AudioOutput::backend().SetVolume(_voice, _volume);
}

void AudioSource::SetLoop(bool loop) {
    if (loop == _loop) return;
    _loop = loop;
    // The backend's voice was started with the old setting; go on in a fresh one.
    if (_playing) {
        // The new voice starts at _time, so the sound goes on from the clock's position, and the
        // observer hears of neither step.
        StopVoice();
        StartVoice();
    }
}

bool AudioSource::CouldBeActive() const {
    // During a scene's wake-up later objects are not yet active in the hierarchy though
    // nothing switched them off, so look at the switches themselves.
    if (!enabled() || !gameObject() || gameObject()->IsTemplate()) return false;
    for (const GameObject* o = gameObject(); o; o = o->parent())
        if (!o->activeSelf()) return false;
    return true;
}

void AudioSource::Play() {
    AudioClip* c = _clip.get();
    if (!c || c->Length() <= 0.0f) return;
    if (!CouldBeActive()) {
        Log::Warning("Can not play a disabled audio source");
        return;
    }
    // A restart drops the old voice without Halt, so the observer gets a second "play" with no
    // "stop" between.
    if (_playing) StopVoice();
    _playing = true;
    _time = 0.0f;
    _startFrame = Time::frameCount();
    StartVoice();
    if (World* world = World::Current())
        if (auto* service = world->GetService<AudioService>()) service->Track(*this);
    if (SourceObserver()) SourceObserver()(*this, c->name(), kActionPlay);
}

void AudioSource::Stop() {
    if (_playing) Halt(kActionStop);
}

bool AudioSource::isPlaying() const { return _playing && !AudioListener::pause(); }

void AudioSource::Advance(float realSeconds) {
    if (!_playing) return;
    AudioClip* c = _clip.get();
    float length = c ? c->Length() : 0.0f;
    if (length <= 0.0f) {
        Halt(kActionEnd);
        return;
    }
    // A backend installed since the voice started never heard of it.
    if (_voiceGeneration != AudioOutput::generation()) StartVoice();
    // A source played in frame 10 stays at 0 during that frame's Advance and counts from frame 11.
    if (_startFrame == Time::frameCount()) return;
    _time += realSeconds;
    if (_time < length) return;
    if (_loop) {
        // Keeps the overshoot: a 1.5 s loop at 1.4 s advanced by 0.2 s wraps to 0.1 s.
        _time = std::fmod(_time, length);
        return;
    }
    Halt(kActionEnd);
}

void AudioSource::Halt(std::string_view action) {
    StopVoice();
    // State is cleared before the observer runs, so an observer that calls Play here starts a
    // playback that nothing below overwrites.
    _playing = false;
    _time = 0.0f;
    std::string clipName = _clip ? _clip->name() : std::string();
    if (SourceObserver()) SourceObserver()(*this, clipName, action);
}

void AudioSource::StartVoice() {
    // Recorded even when Start returns 0, so Advance doesn't retry a refused voice every frame.
    _voiceGeneration = AudioOutput::generation();
    AudioClip* c = _clip.get();
    _voice = c ? AudioOutput::backend().Start(*c, _volume, _loop, _time) : 0;
}

void AudioSource::StopVoice() {
    // An id from a replaced backend is just forgotten, since the same number may name another
    // source's voice in the current one.
    if (_voice && _voiceGeneration == AudioOutput::generation()) AudioOutput::backend().Stop(_voice);
    _voice = 0;
}

void AudioSource::OnEnable() {
    if (_playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::SetObserver(Observer observer) { SourceObserver() = std::move(observer); }

void AudioSource::Describe(TypeBuilder<AudioSource>& t) {
    t.Field("clip", &AudioSource::_clip)
        .Field("volume", &AudioSource::_volume)
        .Field("loop", &AudioSource::_loop)
        .Field("playOnAwake", &AudioSource::_playOnAwake)
        .Method("Play", &AudioSource::Play)
        .Method("Stop", &AudioSource::Stop);
}

void RegisterAudioTypes() {
    RegisterType<AudioClip, Asset>("AudioClip");
    RegisterType<AudioSource, Behaviour>("AudioSource");
    RegisterType<AudioListener, Behaviour>("AudioListener");
    RegisterSynthTypes();
    Resources::RegisterLoader(".sound.json",
                              [](const std::string& file, const std::string&) -> std::unique_ptr<Asset> {
                                  return LoadSoundFile(file);
                              });
    World::RegisterServiceFactory(
        [](World& world) { world.AddService(ServicePhase::Animators, std::make_unique<AudioService>()); });
}

}  // namespace engine
