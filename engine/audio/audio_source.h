// AudioSource: plays one clip at a time, by its own clock.
//
// Time base: audio plays in real time, so a source's clock advances with the frame's
// unscaled time (slow motion does not slow sounds), in the audio service's run after
// the animators. A source started during a frame starts counting from the next frame,
// so a clip of length L reads as playing for the frames whose time adds up to less
// than L and not after. isPlaying is false while the global pause is on (see
// audio_listener.h). Play starts the clip from its beginning, also when it was already
// playing; Play without a clip, or with one of zero length, does nothing and logs
// nothing. Switching the source or its object off stops it; playOnAwake plays it each
// time it is switched on. What is heard comes from the installed backend
// (audio_backend.h); the source never waits for it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"

namespace engine {

class AudioSource : public Behaviour {
public:
    ~AudioSource() override;

    [[nodiscard]] AudioClip* clip() const { return _clip.get(); }
    /// Sets the clip; a source that was playing stops.
    void SetClip(AudioClip* clip);
    [[nodiscard]] float volume() const { return _volume; }
    /// Volume in [0, 1].
    void SetVolume(float volume);
    [[nodiscard]] bool loop() const { return _loop; }
    void SetLoop(bool loop);
    [[nodiscard]] bool playOnAwake() const { return _playOnAwake; }
    void SetPlayOnAwake(bool play) { _playOnAwake = play; }

    void Play();
    void Stop();
    /// True while the clip's time runs (false during the global pause).
    [[nodiscard]] bool isPlaying() const;
    /// Seconds into the clip.
    [[nodiscard]] float time() const { return _time; }

    /// Told of each start ("play"), stop by a call or by switching off ("stop") and
    /// natural end of a clip that does not loop ("end").
    using Observer =
        std::function<void(const AudioSource&, const std::string& clipName, std::string_view action)>;
    static void SetObserver(Observer observer);

    static void Describe(TypeBuilder<AudioSource>& t);

    // Used by the audio service.
    void Advance(float realSeconds);
    [[nodiscard]] bool playingState() const { return _playing; }

    void OnEnable() override;
    void OnDisable() override;

private:
    void Halt(std::string_view action);
    void StartVoice();
    void StopVoice();
    [[nodiscard]] bool CouldBeActive() const;

    Ref<AudioClip> _clip;
    float _volume = 1.0f;
    bool _loop = false;
    bool _playOnAwake = true;

    bool _playing = false;
    float _time = 0.0f;
    long long _startFrame = -1;
    VoiceId _voice = 0;
    std::uint64_t _voiceGeneration = 0;
};

/// Registers AudioClip, AudioSource, AudioListener, the ".sound.json" loader and the
/// audio service of every world.
void RegisterAudioTypes();

}  // namespace engine
