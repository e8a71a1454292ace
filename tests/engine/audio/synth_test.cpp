// Synth: notes have the right pitch, voices land where they are placed, a sweep moves
// the pitch, noise repeats for a seed, and a bad sound file loads nothing with one error.
#include "engine/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

namespace fs = std::filesystem;

// Clips are compared at this rate, so one sample lasts about 45 microseconds and a 440 Hz cycle
// covers about 50 samples, enough for counting crossings.
constexpr int kRate = 22050;

// Rising zero crossings per second over [from, to) seconds.
float MeasuredFrequency(const AudioClip& clip, float from, float to) {
    // The cast drops the fraction: 0.05 s at 22050 Hz is 1102.5, so the window starts at sample
    // 1102.
    auto first = static_cast<std::size_t>(from * static_cast<float>(clip.sampleRate));
    // The end is held to the sample count so the loop cannot read past the clip. The division
    // below still uses the width asked for, so callers keep the window inside the clip.
    auto last =
        std::min(clip.samples.size(), static_cast<std::size_t>(to * static_cast<float>(clip.sampleRate)));
    int rises = 0;
    // The scan starts one sample in because it looks back at the one before. Strictly below zero
    // and then at or above it counts a crossing that lands exactly on zero once, and silence gives
    // none.
    for (std::size_t i = first + 1; i < last; ++i)
        if (clip.samples[i - 1] < 0.0f && clip.samples[i] >= 0.0f) ++rises;
    // One crossing more or less moves the result by 1 / (to - from): 2.5 Hz over 0.4 s, about 5.6
    // Hz over 0.18 s. The tolerances of the tests are wider than that.
    return static_cast<float>(rises) / (to - from);
}

// Works on absolute values, so a negative swing counts as much as a positive one. An empty window
// gives 0.
float Peak(const AudioClip& clip, float from, float to) {
    float peak = 0.0f;
    auto first = static_cast<std::size_t>(from * static_cast<float>(clip.sampleRate));
    auto last =
        std::min(clip.samples.size(), static_cast<std::size_t>(to * static_cast<float>(clip.sampleRate)));
    for (std::size_t i = first; i < last; ++i) peak = std::max(peak, std::fabs(clip.samples[i]));
    return peak;
}

TEST(Synth, NoteNamesGiveTheirPitch) {
    struct Case {
        const char* note;
        float hertz;
    };
    // Sharps, flats and lower case are accepted, and a plain number is taken as hertz. A lone dash
    // is a rest: it gives a value of 0 rather than no value. Eb3 lies 18 semitones below A4, and
    // 440 / 2^1.5 is 155.563.
    for (const Case& c : {Case{"A4", 440.0f}, Case{"A5", 880.0f}, Case{"C4", 261.626f}, Case{"C#5", 554.365f},
                          Case{"Eb3", 155.563f}, Case{"a3", 220.0f}, Case{"330", 330.0f}, Case{"-", 0.0f}}) {
        auto hz = NoteFrequency(c.note);
        ASSERT_TRUE(hz.has_value()) << c.note;
        EXPECT_NEAR(*hz, c.hertz, 0.01f) << c.note;
    }
    // A letter outside the scale, a missing octave, a second octave digit, a double sharp and text
    // after a number are refused, not read in part. The dash means a rest only when it stands
    // alone.
    for (const char* bad : {"", "H4", "A", "A44", "C##4", "4x", "-3"})
        EXPECT_FALSE(NoteFrequency(bad).has_value()) << bad;
}

TEST(Synth, ToneHasItsFrequencyAndLength) {
    auto tone = MakeTone(440.0f, 0.5f, Waveform::Sine, kRate);
    EXPECT_EQ(tone->sampleRate, kRate);
    EXPECT_NEAR(tone->Length(), 0.5f, 1.0f / kRate);
    // The window leaves out both ends, where the level may still be rising or fading. It should
    // hold about 440 * 0.4 = 176 rises.
    EXPECT_NEAR(MeasuredFrequency(*tone, 0.05f, 0.45f), 440.0f, 5.0f);
    EXPECT_GT(Peak(*tone, 0.1f, 0.4f), 0.95f);
    EXPECT_LT(std::fabs(tone->samples.back()), 0.05f) << "fades out instead of clicking";
}

TEST(Synth, NotesRunStepByStepWithRestsAndRepeats) {
    SoundDescription d;
    d.sampleRate = kRate;
    SoundVoice v;
    v.wave = Waveform::Square;
    v.notes = {"A4", "-", "A5"};
    v.length = 0.2f;
    v.step = 0.25f;
    v.repeat = 2;
    // With no attack, decay or release and a full sustain, a note keeps one level from end to end,
    // so what is measured depends on placement alone.
    v.attack = v.decay = v.release = 0.0f;
    v.sustain = 1.0f;
    d.voices.push_back(v);
    auto clip = Synthesize(d);
    // Notes at 0, (rest at 0.25), 0.5; the repeat one step after the last: 0.75, 1.25.
    EXPECT_NEAR(clip->Length(), 1.45f, 1e-3f);
    // Windows stay 0.01 s clear of the edges of a note, so a neighbour or the gap from 0.2 to 0.25
    // s does not disturb the count.
    EXPECT_NEAR(MeasuredFrequency(*clip, 0.01f, 0.19f), 440.0f, 12.0f);
    EXPECT_LT(Peak(*clip, 0.26f, 0.49f), 1e-6f) << "the rest is silent";
    EXPECT_NEAR(MeasuredFrequency(*clip, 0.51f, 0.69f), 880.0f, 12.0f);
    EXPECT_NEAR(MeasuredFrequency(*clip, 0.76f, 0.94f), 440.0f, 12.0f);
    EXPECT_NEAR(MeasuredFrequency(*clip, 1.26f, 1.44f), 880.0f, 12.0f);
}

TEST(Synth, SweepGlidesThePitchAndTheEnvelopeShapesTheLevel) {
    SoundDescription kick;
    kick.sampleRate = kRate;
    SoundVoice v;
    v.frequency = 400.0f;
    // The bounds below fit a glide from 400 Hz towards a quarter of it, 100 Hz, over the 0.4 s
    // note. They are loose because a 0.05 s window counts in steps of 20 Hz.
    v.sweep = 0.25f;
    v.length = 0.4f;
    v.attack = 0.0f;
    // The decay lasts as long as the note and ends at a sustain of 0, so the level keeps falling
    // and the late window is much quieter than the early one.
    v.decay = 0.4f;
    v.sustain = 0.0f;
    v.release = 0.0f;
    kick.voices.push_back(v);
    auto clip = Synthesize(kick);
    float early = MeasuredFrequency(*clip, 0.0f, 0.05f);
    float late = MeasuredFrequency(*clip, 0.3f, 0.4f);
    EXPECT_GT(early, 330.0f);
    EXPECT_LT(late, 170.0f);
    EXPECT_GT(Peak(*clip, 0.0f, 0.05f), Peak(*clip, 0.3f, 0.4f) * 3.0f) << "decays";
}

TEST(Synth, NoiseRepeatsForASeedAndTheMixIsClipped) {
    SoundDescription d;
    d.sampleRate = kRate;
    // The high volume drives the mix past full scale, which gives the limit check in the last loop
    // something to catch.
    d.volume = 3.0f;
    SoundVoice v;
    v.wave = Waveform::Noise;
    v.length = 0.1f;
    d.voices.push_back(v);
    auto a = Synthesize(d);
    auto b = Synthesize(d);
    EXPECT_EQ(a->samples, b->samples);
    // Only the seed differs from the earlier description, so a change in the samples can come from
    // nothing else.
    d.seed = 2;
    EXPECT_NE(Synthesize(d)->samples, a->samples);
    for (float s : a->samples) ASSERT_LE(std::fabs(s), 1.0f);
}

TEST(Synth, SoundFileLoadsAsAClipAndABadOneLogsOneErrorNamingIt) {
    World world;  // registers the loaders
    // The process id in the name keeps test processes running side by side out of each other's
    // folder.
    auto folder = fs::temp_directory_path() / ("crownrun-synth-" + std::to_string(::getpid()));
    fs::create_directories(folder / "resources" / "Sounds");
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // anything loads it.
    std::ofstream(folder / "resources" / "Sounds" / "Win.sound.json")
        << R"({"sampleRate": 22050, "voices": [{"wave": "triangle", "notes": ["C5", "E5", "G5"], "step": 0.1, "length": 0.1}]})";
    std::ofstream(folder / "resources" / "Sounds" / "Bad.sound.json")
        << R"({"voices": [{"wave": "triangle", "notes": ["C5", "Q9"]}]})";
    std::ofstream(folder / "resources" / "Sounds" / "Typo.sound.json") << R"({"voice": []})";
    std::string previous = Resources::ContentRoot();
    Resources::SetContentRoot(folder.string());

    auto* win = Resources::Load<AudioClip>("Sounds/Win");
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->name(), "Win");
    // Three notes start at 0, 0.1 and 0.2 s, and the last one lasts 0.1 s. The length is asked for
    // before the samples and again after, and both answers must agree.
    EXPECT_NEAR(win->Length(), 0.3f, 1e-3f);
    const std::vector<float>& samples = win->Samples();
    EXPECT_EQ(samples.size(), 6615u) << "0.3 s at 22050 Hz";
    EXPECT_GT(*std::max_element(samples.begin(), samples.end()), 0.1f) << "sounds";
    EXPECT_NEAR(win->Length(), 0.3f, 1e-3f) << "the same length once made";
    struct BadCase {
        const char* path;
        const char* problem;
    };
    // Voices are numbered from 0 in the message. The second file has a misspelt key, which must be
    // reported and not passed over.
    for (const BadCase& bad : {BadCase{"Sounds/Bad", "voice 0: unknown note \"Q9\""},
                               BadCase{"Sounds/Typo", "unknown field 'voice'"}}) {
        // A new capture for each case keeps the errors of one file out of the count of the next.
        LogCapture capture;
        EXPECT_EQ(Resources::Load<AudioClip>(bad.path), nullptr);
        // This check ends the test on failure, so the lines()[0] below is read only when there is
        // a line.
        ASSERT_EQ(capture.Count(LogLevel::Error), 1) << bad.path;
        EXPECT_TRUE(capture.Contains(LogLevel::Error, std::string(bad.path) + ".sound.json"))
            << capture.lines()[0].message;
        EXPECT_TRUE(capture.Contains(LogLevel::Error, bad.problem)) << capture.lines()[0].message;
    }

    // The content root is shared by the process, so it is put back before the folder it points to
    // is removed.
    Resources::SetContentRoot(previous);
    fs::remove_all(folder);
}

}  // namespace
