// Synth: makes audio clips from a description instead of recorded samples, so the
// game's chimes, kicks, jingles and music are data.
//
// A description mixes voices. A voice plays one note, or a run of notes `step` seconds
// apart, each `length` seconds long with its own attack-decay-sustain-release envelope
// (the release falls inside the note's length); the whole voice may repeat. A note's
// pitch glides by the factor `sweep` over the note, evenly in pitch (exponentially in
// hertz). Notes are names ("A4", "C#5", "Eb3"), hertz as text ("440") or "-" for a rest.
// The mix is scaled by the master volume and clipped to [-1, 1]. Noise comes from the
// description's own seed, never from the game's random generator, so making a sound
// changes no game outcome and the same description always gives the same samples.
//
// File: "<path>.sound.json" holds a description's fields:
//   {"sampleRate": 22050, "volume": 0.8, "voices": [
//     {"wave": "sine", "frequency": 880, "sweep": 0.5, "length": 0.3},
//     {"wave": "square", "notes": ["C5", "E5", "G5", "-", "C6"], "step": 0.12, "length": 0.1}]}
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/field_codec.h"

namespace engine {

enum class Waveform { Sine, Square, Triangle, Sawtooth, Noise };

template <>
struct EnumNames<Waveform> {
    static constexpr bool defined = true;
    static constexpr std::pair<const char*, Waveform> items[] = {{"sine", Waveform::Sine},
                                                                 {"square", Waveform::Square},
                                                                 {"triangle", Waveform::Triangle},
                                                                 {"sawtooth", Waveform::Sawtooth},
                                                                 {"noise", Waveform::Noise}};
};

struct SoundVoice {
    Waveform wave = Waveform::Sine;
    /// Seconds into the clip where the voice begins.
    float start = 0.0f;
    /// Seconds each note lasts.
    float length = 0.2f;
    /// Hertz at a note's start (used when `notes` is empty).
    float frequency = 440.0f;
    /// A note's pitch at its end over its pitch at its start: 1 holds it, 0.5 falls an
    /// octave, 2 rises one.
    float sweep = 1.0f;
    float volume = 1.0f;
    /// Envelope: seconds to full, seconds down to `sustain` (a level in [0, 1]), seconds
    /// to silence at the note's end.
    float attack = 0.005f;
    float decay = 0.05f;
    float sustain = 0.7f;
    float release = 0.05f;
    /// A run of notes; empty for one note at `frequency`.
    std::vector<std::string> notes;
    /// Seconds from one note's start to the next's; 0 for `length`.
    float step = 0.0f;
    /// Times the whole voice plays.
    int repeat = 1;
    /// Seconds from one repeat's start to the next's; 0 for right after the last note.
    float every = 0.0f;

    static void Describe(TypeBuilder<SoundVoice>& t);
};

struct SoundDescription {
    int sampleRate = 22050;
    /// Seconds; 0 for "until the last voice ends".
    float length = 0.0f;
    float volume = 1.0f;
    std::uint32_t seed = 1;
    std::vector<SoundVoice> voices;

    static void Describe(TypeBuilder<SoundDescription>& t);
};

/// Hertz of a note name ("A4" = 440, "C#5", "Eb3"), of hertz as text, or 0 for "-" (a
/// rest); nothing when the text is neither.
[[nodiscard]] std::optional<float> NoteFrequency(std::string_view note);

/// The first problem of a description ("" when it can be made).
[[nodiscard]] std::string CheckSoundDescription(const SoundDescription& description);
/// The clip a description makes (silent and empty when the description is bad).
[[nodiscard]] std::unique_ptr<AudioClip> Synthesize(const SoundDescription& description);
/// One note of `wave` at `frequency` for `seconds`, with short fades at both ends.
[[nodiscard]] std::unique_ptr<AudioClip> MakeTone(float frequency, float seconds,
                                                  Waveform wave = Waveform::Sine, int sampleRate = 22050);
/// A clip that is only a length: it plays for `seconds` and holds no samples.
[[nodiscard]] std::unique_ptr<AudioClip> MakeSilence(float seconds);

/// Reads a ".sound.json" file; nullptr (with one error naming the file) when bad.
[[nodiscard]] std::unique_ptr<AudioClip> LoadSoundFile(const std::string& file);

/// Registers the description record types.
void RegisterSynthTypes();

}  // namespace engine
