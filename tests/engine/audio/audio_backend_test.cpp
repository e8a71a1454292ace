// Audio backends: the device backend falls back to silence with one warning when no
// device opens, and the OpenAL backend really sounds (heard through a loopback device)
// and falls silent for the global pause and for a stop.
#include "engine/audio/audio_backend.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/openal_audio_backend.h"
#include "engine/audio/synth.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

struct FallbackCase {
    const char* name;
    std::string device;
    AudioDeviceOpener opener;
    // Matched as a part of the logged line, not as the whole of it.
    std::string expectedWarning;
};

class AudioFallback : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(AudioFallback, NoDeviceMeansSilenceWithExactlyOneWarning) {
    const FallbackCase& c = GetParam();
    // Capturing has to begin before the backend is opened, since the warning is logged during that
    // call.
    LogCapture capture;
    std::unique_ptr<AudioBackend> backend = OpenDeviceAudioBackend(c.device, c.opener);
    ASSERT_NE(backend, nullptr);
    EXPECT_EQ(backend->name(), "silent");
    EXPECT_EQ(capture.Count(LogLevel::Warning), 1);
    EXPECT_EQ(capture.Count(LogLevel::Error), 0);
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, c.expectedWarning)) << capture.lines()[0].message;

    // The fallback keeps time like any silent backend.
    auto clip = MakeSilence(1.0f);
    VoiceId voice = backend->Start(*clip, 1.0f, false, 0.0f);
    // A voice id of 0 stands for no voice.
    EXPECT_NE(voice, 0u);
    auto* silent = dynamic_cast<SilentAudioBackend*>(backend.get());
    ASSERT_NE(silent, nullptr);
    // Time moves only when the backend is told to advance, so the position can be checked without
    // waiting.
    backend->Advance(0.4f);
    ASSERT_EQ(silent->voices().size(), 1u);
    EXPECT_NEAR(silent->voices()[0].position, 0.4f, 1e-5f);
}

// One opener fails by returning null without touching any audio library; the other is the real
// OpenAL one, given a device name that should not exist. The last argument turns each case's name
// into a test name, so it has to stay a plain identifier.
INSTANTIATE_TEST_SUITE_P(
    Openers, AudioFallback,
    ::testing::Values(
        FallbackCase{"FailingOpener", "", [](const std::string&) { return std::unique_ptr<AudioBackend>(); },
                     "Audio: can't open the default audio device; playing silently"},
        FallbackCase{"ImpossibleOpenAlDevice", "crownrun-no-such-device", TryOpenOpenAlBackend,
                     "Audio: can't open audio device 'crownrun-no-such-device'; playing silently"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AudioFallback, AnOpenerThatWorksIsUsedWithoutAWarning) {
    LogCapture capture;
    auto backend =
        OpenDeviceAudioBackend("speakers", [](const std::string& name) -> std::unique_ptr<AudioBackend> {
            // Accepting just the requested name also proves that the name reaches the opener.
            return name == "speakers" ? std::make_unique<SilentAudioBackend>() : nullptr;
        });
    ASSERT_NE(backend, nullptr);
    EXPECT_TRUE(capture.lines().empty());
}

constexpr int kRate = 22050;

// The square root of the mean square measures loudness whatever the sign of the samples: 1 and -1
// give 1, where a plain mean would give 0. An empty buffer counts as silence, which avoids
// dividing by zero.
float Rms(const std::vector<float>& samples) {
    double sum = 0.0;
    for (float s : samples) sum += static_cast<double>(s) * s;
    return samples.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
}

class OpenAlLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        AudioListener::SetPause(false);
        loopback = OpenOpenAlLoopback(kRate);
        // Skipping leaves SetUp at once and the test body is not run, but TearDown still is, with
        // no backend of ours installed.
        if (!loopback.backend) GTEST_SKIP() << "OpenAL Soft's loopback device is not available";
        render = loopback.render;
        AudioOutput::Install(std::move(loopback.backend));
    }
    void TearDown() override {
        AudioListener::SetPause(false);
        AudioOutput::Install(nullptr);
    }
    // Rendering is what moves the sound forward, not the clock on the wall. The default of 2205
    // frames is 0.1 s at this rate.
    float Hear(int frames = kRate / 10) {
        std::vector<float> out;
        render(out, frames);
        return Rms(out);
    }

    OpenAlLoopback loopback;
    std::function<void(std::vector<float>&, int)> render;
};

TEST_F(OpenAlLoopbackTest, APlayingSourceIsHeardAndFallsSilentForThePauseAndTheStop) {
    // The world is never stepped here, so Play, the pause, the volume and Stop all have to reach
    // the backend by themselves.
    World world;
    world.CreateScene("Main");
    // Two seconds are more than the test renders, so silence can't come from the tone running out.
    auto tone = MakeTone(440.0f, 2.0f, Waveform::Square, kRate);
    auto* source = GameObject::Create("Speaker")->AddComponent<AudioSource>();
    source->SetPlayOnAwake(false);
    source->SetClip(tone.get());
    EXPECT_LT(Hear(), 1e-4f) << "nothing plays yet";

    source->Play();
    EXPECT_GT(Hear(), 0.1f);
    AudioListener::SetPause(true);
    Hear(64);  // the mixer may finish the block it was in
    EXPECT_LT(Hear(), 1e-4f) << "the global pause silences it";
    AudioListener::SetPause(false);
    // The level at full volume serves as the reference, so the volume check is a ratio and does
    // not depend on how loud the mixer makes the tone.
    float full = Hear();
    EXPECT_GT(full, 0.1f) << "and lifting it lets it go on";

    source->SetVolume(0.25f);
    Hear(256);  // gain changes are smoothed over a short ramp
    EXPECT_NEAR(Hear() / full, 0.25f, 0.05f);
    source->Stop();
    Hear(64);
    EXPECT_LT(Hear(), 1e-4f);
}

}  // namespace
