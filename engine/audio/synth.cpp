/*
 * Makes clips out of sound descriptions: a voice expands into notes, and each note is a waveform
 * shaped by an envelope and added into one mono buffer. LoadSoundFile reads and checks a JSON
 * description, then returns a clip with its length set and its samples left to a maker that runs
 * Synthesize when they are first wanted. FrameCount serves both, so the promised and the produced
 * sample counts agree. RegisterSynthTypes has to run before LoadSoundFile, which finds the fields
 * through the registered types.
 */
#include "engine/audio/synth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/content_file.h"
#include "engine/core/log.h"
#include "engine/core/type_builder.h"

namespace engine {
namespace {

constexpr float kTwoPi = 6.28318530717958647692f;
// Tuning reference: MIDI note 69 is the A at 440 Hz, and NoteFrequency counts semitones from it.
constexpr float kConcertA = 440.0f;
constexpr int kConcertAMidi = 69;
constexpr int kSemitonesPerOctave = 12;
constexpr int kMinimumSampleRate = 8000;
constexpr int kMaximumSampleRate = 96000;
// A single description longer than this is a mistake, not music.
constexpr float kMaximumSeconds = 600.0f;
// Every voice is mixed over the clip's samples: more would make one clip take minutes.
constexpr std::size_t kMaximumVoices = 64;
// Fade at each end of a MakeTone clip, so that it does not start or stop with a click.
constexpr float kToneFadeSeconds = 0.005f;
constexpr const char* kRest = "-";

// xorshift32: a few lines, the same numbers on every toolchain.
struct NoiseSource {
    std::uint32_t state;
    // Zero must be replaced: shifts and xors of 0 give 0 again, and the noise would be stuck at
    // one value.
    explicit NoiseSource(std::uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    float Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Scales the 32-bit state to -1..1: a state of 2147483648 gives 0, and the largest one
        // rounds to 1.
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }
};

// Results lie in -1..1. Noise draws a new number per call and ignores the phase, so frequency and
// sweep do not change how it sounds.
float Wave(Waveform wave, float phase, NoiseSource& noise) {
    // phase in [0, 1)
    switch (wave) {
        case Waveform::Sine: return std::sin(kTwoPi * phase);
        case Waveform::Square: return phase < 0.5f ? 1.0f : -1.0f;
        // Rises from -1 at phase 0 to 1 at 0.5 and falls back: 0.25 and 0.75 both give 0.
        case Waveform::Triangle: return phase < 0.5f ? 4.0f * phase - 1.0f : 3.0f - 4.0f * phase;
        case Waveform::Sawtooth: return 2.0f * phase - 1.0f;
        case Waveform::Noise: return noise.Next();
    }
    return 0.0f;
}

// Envelope level at `t` seconds into a note of `length` seconds.
float Envelope(const SoundVoice& v, float t, float length) {
    // CheckSoundDescription does not look at the envelope fields, so negative times are taken as 0
    // here, and sustain is clamped below.
    float attack = std::max(0.0f, v.attack), decay = std::max(0.0f, v.decay),
          release = std::max(0.0f, v.release);
    float total = attack + decay + release;
    // Attack 0.1, decay 0.1 and release 0.2 in a note of 0.2 s add up to 0.4, so k is 0.5 and they
    // become 0.05, 0.05 and 0.1.
    if (total > length && total > 0.0f) {
        // A note too short for its envelope keeps its shape, squeezed.
        float k = length / total;
        attack *= k;
        decay *= k;
        release *= k;
    }
    float sustain = std::clamp(v.sustain, 0.0f, 1.0f);
    float level;
    // A zero attack or decay makes its own test false, so neither division is reached with a zero
    // divisor.
    if (t < attack)
        level = t / attack;
    else if (t < attack + decay)
        level = 1.0f - (1.0f - sustain) * ((t - attack) / decay);
    else
        level = sustain;
    float untilEnd = length - t;
    // The release scales the level instead of replacing it, so the fade starts from wherever the
    // note stands: with sustain 0.5 and release 0.2, the level 0.1 s before the end is 0.25.
    if (untilEnd < release) level *= std::max(0.0f, untilEnd / release);
    return level;
}

struct Note {
    // Seconds from the start of the clip, not of the voice.
    float start;
    float frequency;  // 0: rest
};

// Lists the voice's notes, rests included, for each repeat. With start 0, step 0.25, two notes,
// repeat 2 and no `every`, a round takes 0.5 s and the notes start at 0, 0.25, 0.5 and 0.75.
std::vector<Note> NotesOf(const SoundVoice& v) {
    std::vector<Note> out;
    // Without a step, notes follow each other end to end. A step shorter than the note length
    // makes them overlap.
    float step = v.step > 0.0f ? v.step : v.length;
    std::vector<float> pitches;
    if (v.notes.empty()) pitches.push_back(v.frequency);
    // An unreadable note turns into a rest here; CheckSoundDescription refuses such notes before
    // it asks for the voice's end.
    for (const auto& n : v.notes) pitches.push_back(NoteFrequency(n).value_or(0.0f));
    // Without `every`, a repeat starts one step after the voice's last note.
    float every = v.every > 0.0f ? v.every : step * static_cast<float>(pitches.size());
    for (int r = 0; r < std::max(1, v.repeat); ++r)
        for (std::size_t i = 0; i < pitches.size(); ++i)
            out.push_back(
                Note{v.start + every * static_cast<float>(r) + step * static_cast<float>(i), pitches[i]});
    return out;
}

// Rests count like notes, so a trailing "-" lengthens a clip that takes its length from its
// voices.
float VoiceEnd(const SoundVoice& v) {
    float end = 0.0f;
    for (const Note& n : NotesOf(v)) end = std::max(end, n.start + v.length);
    return end;
}

// The field reader wants a LoadContext; this one refuses object references, so a description stays
// plain data.
class NoReferences : public LoadContext {
public:
    bool ResolveObject(const nlohmann::json&, Object*&) override {
        Fail("a sound description holds no references");
        return false;
    }
};

}  // namespace

// Accepts "-" for a rest, a number in hertz such as "440", or a letter with optional # or b and an
// octave, such as "C#4". A rest gives 0 and an unreadable note gives nullopt, so callers must keep
// the two apart.
std::optional<float> NoteFrequency(std::string_view note) {
    if (note == kRest) return 0.0f;
    if (note.empty()) return std::nullopt;
    if (std::isdigit(static_cast<unsigned char>(note[0]))) {
        std::string text(note);
        char* end = nullptr;
        float hz = std::strtof(text.c_str(), &end);
        // The whole text must be used up, so "440x" fails. Zero is refused because 0 stands for a
        // rest.
        if (end != text.c_str() + text.size() || !(hz > 0.0f)) return std::nullopt;
        return hz;
    }
    static constexpr int kOffsets[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(note[0])));
    if (letter < 'A' || letter > 'G') return std::nullopt;
    int semitone = kOffsets[letter - 'A'];
    std::size_t i = 1;
    // The result may leave 0..11 and is not wrapped: the sum below carries it into the next
    // octave, so "Cb4" gives 59, the same as "B3". The letter may be in either case, but a flat
    // must be a small b.
    if (i < note.size() && note[i] == '#')
        semitone += 1, ++i;
    else if (i < note.size() && note[i] == 'b')
        semitone -= 1, ++i;
    if (i >= note.size()) return std::nullopt;
    bool negative = note[i] == '-';
    if (negative) ++i;
    // Exactly one digit must remain, so "C10" and a missing octave are both refused.
    if (i + 1 != note.size() || !std::isdigit(static_cast<unsigned char>(note[i]))) return std::nullopt;
    int octave = (note[i] - '0') * (negative ? -1 : 1);
    // "C4" gives (4 + 1) * 12 + 0 = 60 and "A4" gives 69. For C4 the next line yields 440 *
    // 2^(-9/12), about 261.6 Hz.
    int midi = (octave + 1) * kSemitonesPerOctave + semitone;
    return kConcertA * std::pow(2.0f, static_cast<float>(midi - kConcertAMidi) / kSemitonesPerOctave);
}

// Returns the first problem found, or an empty text for a good description. Synthesize relies on
// these checks, for instance when it divides by a voice's length.
std::string CheckSoundDescription(const SoundDescription& d) {
    if (d.sampleRate < kMinimumSampleRate || d.sampleRate > kMaximumSampleRate)
        return "sampleRate must be between 8000 and 96000";
    if (d.length < 0.0f || d.length > kMaximumSeconds) return "length must be between 0 and 600 seconds";
    if (d.voices.size() > kMaximumVoices)
        return std::to_string(d.voices.size()) + " voices, more than " + std::to_string(kMaximumVoices);
    for (std::size_t i = 0; i < d.voices.size(); ++i) {
        const SoundVoice& v = d.voices[i];
        std::string where = "voice " + std::to_string(i) + ": ";
        if (!(v.length > 0.0f)) return where + "length must be above 0";
        if (v.start < 0.0f || v.step < 0.0f || v.every < 0.0f)
            return where + "start, step and every can't be negative";
        if (!(v.sweep > 0.0f)) return where + "sweep must be above 0";
        // A noise voice makes no use of its frequency, so it may leave it at 0.
        if (v.notes.empty() && !(v.frequency > 0.0f) && v.wave != Waveform::Noise)
            return where + "frequency must be above 0";
        if (v.repeat < 1) return where + "repeat must be at least 1";
        for (const auto& n : v.notes)
            if (!NoteFrequency(n)) return where + "unknown note \"" + n + "\"";
        // Comes after the note and repeat checks, since NotesOf would quietly replace bad values.
        // It applies even where the description's own length would cut the voice short.
        if (VoiceEnd(v) > kMaximumSeconds) return where + "ends after 600 seconds";
    }
    return {};
}

namespace {
// How many samples a (good) description makes.
std::size_t FrameCount(const SoundDescription& d) {
    // A length above 0 wins, cutting longer voices or leaving silence after shorter ones. At 0 the
    // latest voice end decides, and with no voices the clip has no samples.
    float seconds = d.length;
    if (seconds <= 0.0f)
        for (const auto& v : d.voices) seconds = std::max(seconds, VoiceEnd(v));
    return static_cast<std::size_t>(std::lround(seconds * static_cast<float>(d.sampleRate)));
}
}  // namespace

// Does not return null: a bad description gives a clip without samples, so callers that can get
// one must check first if they want the reason.
std::unique_ptr<AudioClip> Synthesize(const SoundDescription& d) {
    auto clip = std::make_unique<AudioClip>();
    clip->SetType(TypeRegistry::Of<AudioClip>());
    if (!CheckSoundDescription(d).empty()) return clip;
    clip->sampleRate = d.sampleRate;
    std::size_t count = FrameCount(d);
    clip->samples.assign(count, 0.0f);
    const float rate = static_cast<float>(d.sampleRate);
    for (std::size_t vi = 0; vi < d.voices.size(); ++vi) {
        const SoundVoice& v = d.voices[vi];
        // A seed per voice keeps two noise voices from playing identical numbers, while the same
        // description still gives the same samples. The source runs on through the voice's notes,
        // so repeated notes get fresh noise.
        NoiseSource noise(d.seed + static_cast<std::uint32_t>(vi) * 7919u);
        for (const Note& note : NotesOf(v)) {
            // Zero means a rest only in a note list. A noise voice without notes may have
            // frequency 0 and must still sound.
            bool rest = !v.notes.empty() && note.frequency <= 0.0f;
            if (rest) continue;
            auto first = static_cast<std::size_t>(std::lround(note.start * rate));
            auto frames = static_cast<std::size_t>(std::lround(v.length * rate));
            // Phase is added up sample by sample because the sweep changes the frequency all the
            // time; working it out from the time and the current frequency would break the wave's
            // continuity.
            double phase = 0.0;
            for (std::size_t f = 0; f < frames && first + f < count; ++f) {
                float t = static_cast<float>(f) / rate;
                // Sweep is the factor reached at the note's end: 440 Hz with sweep 2 over 1 s
                // passes about 622 Hz at 0.5 s and nears 880.
                float hz = note.frequency * std::pow(v.sweep, t / v.length);
                float sample =
                    Wave(v.wave, static_cast<float>(phase), noise) * Envelope(v, t, v.length) * v.volume;
                // Added, not assigned, so overlapping notes and voices mix; the sum may pass 1
                // until the final clamp.
                clip->samples[first + f] += sample;
                phase += hz / rate;
                phase -= std::floor(phase);
            }
        }
    }
    // Clamping waits until the volume is applied: two voices at 0.8 add up to 1.6, which a volume
    // of 0.5 brings to 0.8 without distortion.
    for (float& s : clip->samples) s = std::clamp(s * d.volume, -1.0f, 1.0f);
    clip->length = static_cast<float>(count) / rate;
    return clip;
}

// Goes through Synthesize, so a sample rate or duration that the check refuses gives a clip
// without samples and no log line. Tones under 0.01 s get shorter fades, as Envelope squeezes
// them.
std::unique_ptr<AudioClip> MakeTone(float frequency, float seconds, Waveform wave, int sampleRate) {
    SoundDescription d;
    d.sampleRate = sampleRate;
    SoundVoice v;
    v.wave = wave;
    v.frequency = frequency;
    v.length = seconds;
    v.attack = kToneFadeSeconds;
    v.decay = 0.0f;
    v.sustain = 1.0f;
    v.release = kToneFadeSeconds;
    d.voices.push_back(v);
    return Synthesize(d);
}

// The clip has a length but no samples, so it takes up time with nothing to sound. Negative
// seconds count as 0.
std::unique_ptr<AudioClip> MakeSilence(float seconds) {
    auto clip = std::make_unique<AudioClip>();
    clip->SetType(TypeRegistry::Of<AudioClip>());
    clip->length = std::max(0.0f, seconds);
    return clip;
}

std::unique_ptr<AudioClip> LoadSoundFile(const std::string& file) {
    std::string text, error;
    if (!ReadFileText(file, text, error)) {
        Log::Error(file + ": " + error);
        return nullptr;
    }
    nlohmann::json doc;
    JsonProblem problem;
    if (!ParseJsonText(text, doc, problem)) {
        Log::Error(file + ": " + (problem.id == 0 ? problem.message : "not valid JSON"));
        return nullptr;
    }
    const TypeInfo* type = TypeRegistry::Of<SoundDescription>();
    SoundDescription description;
    NoReferences ctx;
    if (!type || !detail::ReadRecordFields(*type, &description, doc, ctx)) {
        Log::Error(file + ": " + (type ? ctx.error : std::string("sound types are not registered")));
        return nullptr;
    }
    // Checked at load so that a bad file is reported now; left to the maker, it would just turn
    // into an empty clip.
    if (std::string problem = CheckSoundDescription(description); !problem.empty()) {
        Log::Error(file + ": " + problem);
        return nullptr;
    }
    auto clip = std::make_unique<AudioClip>();
    clip->SetType(TypeRegistry::Of<AudioClip>());
    clip->sampleRate = description.sampleRate;
    std::size_t frames = FrameCount(description);
    // Taken from the rounded sample count, as in Synthesize, so the length is the same before and
    // after the samples are made.
    clip->length = static_cast<float>(frames) / static_cast<float>(description.sampleRate);
    // Captures a copy because the maker runs after this function has returned. The description has
    // passed the check, so Synthesize does not take its early exit.
    clip->SetSampleMaker(frames, [description] { return std::move(Synthesize(description)->samples); });
    return clip;
}

// The quoted names are the ones sound files use, so changing one breaks the files that contain it.
void SoundVoice::Describe(TypeBuilder<SoundVoice>& t) {
    t.Field("wave", &SoundVoice::wave)
        .Field("start", &SoundVoice::start)
        .Field("length", &SoundVoice::length)
        .Field("frequency", &SoundVoice::frequency)
        .Field("sweep", &SoundVoice::sweep)
        .Field("volume", &SoundVoice::volume)
        .Field("attack", &SoundVoice::attack)
        .Field("decay", &SoundVoice::decay)
        .Field("sustain", &SoundVoice::sustain)
        .Field("release", &SoundVoice::release)
        .Field("notes", &SoundVoice::notes)
        .Field("step", &SoundVoice::step)
        .Field("repeat", &SoundVoice::repeat)
        .Field("every", &SoundVoice::every);
}

void SoundDescription::Describe(TypeBuilder<SoundDescription>& t) {
    t.Field("sampleRate", &SoundDescription::sampleRate)
        .Field("length", &SoundDescription::length)
        .Field("volume", &SoundDescription::volume)
        .Field("seed", &SoundDescription::seed)
        .Field("voices", &SoundDescription::voices);
}

void RegisterSynthTypes() {
    // Both records are needed, as a description's voices are SoundVoice records.
    RegisterType<SoundVoice>("SoundVoice");
    RegisterType<SoundDescription>("SoundDescription");
}

}  // namespace engine
