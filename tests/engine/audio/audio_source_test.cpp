// Audio sources: how long they report playing, the global pause, clips that can't
// play, clip swaps, switching off, and what reaches the backend.
#include "engine/audio/audio_source.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/synth.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/type_builder.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

namespace fs = std::filesystem;

// Frames are counted in tenths of a second: a 1 s clip ends with the tenth frame.
constexpr float kFrame = 0.1f;

// Plays its source from inside a frame's Update, as game code does.
class PlayInUpdate : public Behaviour {
public:
    AudioSource* source = nullptr;
    bool done = false;
    void Update() override {
        // Playing twice would start the clip over and spoil the timing, hence the flag. The source
        // is assigned after the component is added and is null until then.
        if (done || !source) return;
        done = true;
        source->Play();
    }
};

class AudioSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterType<PlayInUpdate, Behaviour>("Tests.PlayInUpdate");
        // Pause, observers and the output are static, so values from an earlier test are cleared
        // before the world exists.
        AudioListener::SetPause(false);
        AudioListener::SetObserver(nullptr);
        AudioSource::SetObserver(nullptr);
        auto silent = std::make_unique<SilentAudioBackend>();
        // The output takes ownership of the backend, and this pointer is kept just to inspect its
        // voices. It is stale as soon as another backend is installed.
        backend = silent.get();
        AudioOutput::Install(std::move(silent));
        world = std::make_unique<World>();
        world->CreateScene("Main");
    }
    void TearDown() override {
        // The world goes first, while the backend is still installed and the clips are alive, so
        // sources being destroyed can still stop their voices.
        world.reset();
        AudioListener::SetPause(false);
        AudioListener::SetObserver(nullptr);
        AudioSource::SetObserver(nullptr);
        AudioOutput::Install(nullptr);
    }

    // The fixture owns the clips, as sources get a plain pointer. Each clip has its own heap
    // allocation, so earlier pointers stay valid when the vector grows.
    AudioClip* Clip(const std::string& name, float seconds) {
        auto clip = MakeSilence(seconds);
        clip->SetName(name);
        clips.push_back(std::move(clip));
        return clips.back().get();
    }
    // The component is added before its settings are made, so it is first switched on without a
    // clip. A test of playOnAwake has to switch the object off and on afterwards.
    AudioSource* Source(AudioClip* clip, bool playOnAwake = false) {
        auto* object = GameObject::Create("Speaker");
        auto* source = object->AddComponent<AudioSource>();
        source->SetPlayOnAwake(playOnAwake);
        source->SetClip(clip);
        return source;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) world->Step(kFrame);
    }

    std::unique_ptr<World> world;
    SilentAudioBackend* backend = nullptr;
    std::vector<std::unique_ptr<AudioClip>> clips;
};

struct LengthCase {
    const char* name;
    bool playInsideFrame;
    float timeScale;
    int framesPlaying;  // frames after the play frame that still report playing
};

class AudioSourceLength : public AudioSourceTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(AudioSourceLength, ReportsPlayingForTheClipsLengthInRealTimeAndNotAfter) {
    const LengthCase& c = GetParam();
    Time::SetTimeScale(c.timeScale);
    AudioSource* source = Source(Clip("chime", 1.0f));
    if (c.playInsideFrame) {
        auto* player = GameObject::Create("Player")->AddComponent<PlayInUpdate>();
        player->source = source;
        // The sound starts inside this frame, and the frame's own time must not count: nine more
        // frames still have to give 0.9 s, the same as for a play between frames.
        world->Step(kFrame);
    } else {
        source->Play();
    }
    ASSERT_TRUE(source->isPlaying());
    Steps(c.framesPlaying);
    EXPECT_TRUE(source->isPlaying()) << "0.9 s into a 1 s clip";
    EXPECT_NEAR(source->time(), 0.9f, 1e-4f);
    Steps(1);
    EXPECT_FALSE(source->isPlaying()) << "the clip's length has passed";
    Steps(5);
    EXPECT_FALSE(source->isPlaying());
    // The backend must have let go of its voice as well, not just the source's own report.
    EXPECT_TRUE(backend->voices().empty());
}

// The number of frames is the same in every row because sound runs in real time. If it followed
// the time scale, the clip at 0.25 would need 40 frames and the one at 0 would never end.
INSTANTIATE_TEST_SUITE_P(Cases, AudioSourceLength,
                         ::testing::Values(LengthCase{"BetweenFrames", false, 1.0f, 9},
                                           LengthCase{"InsideUpdate", true, 1.0f, 9},
                                           LengthCase{"SlowMotionDoesNotSlowIt", false, 0.25f, 9},
                                           LengthCase{"NorDoesAFrozenClock", true, 0.0f, 9}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioSourceTest, GlobalPauseHoldsEverySourceAndReportsNothingPlaying) {
    AudioSource* music = Source(Clip("music", 1.0f));
    music->Play();
    Steps(3);
    AudioListener::SetPause(true);
    EXPECT_TRUE(AudioListener::pause());
    EXPECT_FALSE(music->isPlaying());
    EXPECT_TRUE(backend->paused());

    AudioSource* jingle = Source(Clip("jingle", 0.5f));
    jingle->Play();
    EXPECT_FALSE(jingle->isPlaying()) << "played during the pause";
    // Three seconds of pause are longer than either clip, so both would have ended if paused time
    // counted.
    Steps(30);
    EXPECT_FALSE(music->isPlaying());
    EXPECT_NEAR(music->time(), 0.3f, 1e-4f) << "nothing advances while paused";
    EXPECT_FLOAT_EQ(jingle->time(), 0.0f);

    AudioListener::SetPause(false);
    EXPECT_TRUE(music->isPlaying()) << "goes on from where it was held";
    EXPECT_TRUE(jingle->isPlaying()) << "starts when the pause lifts";
    EXPECT_FALSE(backend->paused());
    // Four frames bring the jingle to 0.4 s and the music, held at 0.3, to 0.7. The fifth ends the
    // jingle, and the seventh brings the music to its full second.
    Steps(4);
    EXPECT_TRUE(jingle->isPlaying()) << "0.4 s into 0.5 s";
    Steps(1);
    EXPECT_FALSE(jingle->isPlaying());
    EXPECT_TRUE(music->isPlaying()) << "0.8 s into 1 s";
    Steps(1);
    EXPECT_TRUE(music->isPlaying());
    Steps(1);
    EXPECT_FALSE(music->isPlaying());
}

TEST_F(AudioSourceTest, ClipThatCannotPlayDoesNothingAndLogsNothing) {
    AudioClip empty;  // no samples, no length
    // A typed null pointer is needed because the braced list below must hold elements of a single
    // type.
    AudioClip* none = nullptr;
    for (AudioClip* clip : {none, Clip("zero", 0.0f), &empty}) {
        AudioSource* source = Source(clip);
        LogCapture capture;
        source->Play();
        EXPECT_FALSE(source->isPlaying());
        // One more frame shows that the request was dropped and not put off.
        Steps(1);
        EXPECT_FALSE(source->isPlaying());
        EXPECT_TRUE(capture.lines().empty());
        EXPECT_TRUE(backend->voices().empty());
    }
}

TEST_F(AudioSourceTest, SwappingTheClipStopsItAndTheNextPlayRunsForTheNewLength) {
    AudioSource* source = Source(Clip("win", 2.0f));
    source->Play();
    Steps(2);
    // The swap comes 0.2 s into the old clip. It stops the source and does not start the new clip
    // by itself.
    source->SetClip(Clip("lose", 0.5f));
    EXPECT_FALSE(source->isPlaying());
    source->Play();
    EXPECT_EQ(source->clip()->name(), "lose");
    // A single voice means that the old clip's voice was stopped on the backend too. From here the
    // 0.5 s clip lasts four frames and ends with the fifth.
    ASSERT_EQ(backend->voices().size(), 1u);
    EXPECT_EQ(backend->voices()[0].clip, "lose");
    Steps(4);
    EXPECT_TRUE(source->isPlaying());
    Steps(1);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, PlayAgainStartsOverAndLoopingNeverEnds) {
    AudioSource* source = Source(Clip("loop", 0.5f));
    source->Play();
    Steps(3);
    source->Play();
    EXPECT_FLOAT_EQ(source->time(), 0.0f);
    EXPECT_EQ(backend->voices().size(), 1u) << "the old voice is stopped";
    // Looping is switched on while the clip already plays. After 12 frames, 1.2 s, two whole
    // passes of 0.5 s are done and the position is 0.2.
    source->SetLoop(true);
    Steps(12);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.2f, 1e-4f);
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(backend->voices().empty());
}

TEST_F(AudioSourceTest, SwitchingOffStopsAndPlayOnAwakePlaysOnEverySwitchOn) {
    AudioSource* source = Source(Clip("bgm", 5.0f), /*playOnAwake=*/true);
    // Off and on again, so that the switch-on happens with the clip and the flag in place.
    source->gameObject()->SetActive(false);
    source->gameObject()->SetActive(true);
    EXPECT_TRUE(source->isPlaying()) << "switched on with playOnAwake";
    source->gameObject()->SetActive(false);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(backend->voices().empty());
    {
        LogCapture capture;
        // Unlike a missing clip, which is ignored quietly, playing on an inactive object is
        // reported with a warning.
        source->Play();
        EXPECT_FALSE(source->isPlaying());
        EXPECT_TRUE(capture.Contains(LogLevel::Warning, "Can not play a disabled audio source"));
    }
    source->gameObject()->SetActive(true);
    EXPECT_TRUE(source->isPlaying());
    Destroy(source->gameObject());
    // Destroy is given a frame to take effect before the voices are checked.
    world->Step(kFrame);
    EXPECT_TRUE(backend->voices().empty()) << "a destroyed source leaves no voice behind";
}

TEST_F(AudioSourceTest, ABackendInstalledMidClipTakesItOverFromWhereItStands) {
    AudioSource* source = Source(Clip("music", 2.0f));
    source->Play();
    Steps(5);
    auto next = std::make_unique<SilentAudioBackend>();
    SilentAudioBackend* second = next.get();
    AudioOutput::Install(std::move(next));
    // The first backend was handed over to the output and is replaced here, so the fixture's
    // pointer moves to the new one.
    backend = second;
    // The new backend knows nothing of the clip until this step. The source stood at 0.5 s and is
    // now at 0.6, and the voice has to be there as well.
    Steps(1);
    ASSERT_EQ(second->voices().size(), 1u);
    EXPECT_EQ(second->voices()[0].clip, "music");
    EXPECT_NEAR(source->time(), 0.6f, 1e-4f);
    EXPECT_NEAR(second->voices()[0].position, source->time(), 1e-4f)
        << "in step with the source, not from the start";
    source->Stop();
    EXPECT_TRUE(second->voices().empty());
}

TEST_F(AudioSourceTest, ObserversSeePlayStopEndAndPauseChanges) {
    std::vector<std::string> seen;
    AudioSource::SetObserver([&](const AudioSource& s, const std::string& clip, std::string_view action) {
        seen.push_back(s.gameObject()->name() + ":" + clip + ":" + std::string(action));
    });
    AudioListener::SetObserver([&](bool paused) { seen.push_back(paused ? "paused" : "unpaused"); });
    AudioSource* source = Source(Clip("kick", 0.2f));
    source->Play();
    source->Stop();
    // Stopping a stopped source must not be reported, so the expected list holds one stop.
    source->Stop();
    source->Play();
    // The 0.2 s clip ends on the second frame and the third adds nothing. A clip that runs out is
    // reported as "end", not "stop".
    Steps(3);
    AudioListener::SetPause(true);
    // The pause observer hears of changes only, so the repeated call leaves no entry.
    AudioListener::SetPause(true);
    AudioListener::SetPause(false);
    EXPECT_EQ(seen, (std::vector<std::string>{"Speaker:kick:play", "Speaker:kick:stop", "Speaker:kick:play",
                                              "Speaker:kick:end", "paused", "unpaused"}));
}

TEST_F(AudioSourceTest, ATemplateFromContentPlaysItsSynthesizedClipOnAwake) {
    // A sound and a template as level designers write them.
    auto folder = fs::temp_directory_path() / ("crownrun-audio-" + std::to_string(::getpid()));
    fs::create_directories(folder / "resources" / "Sounds");
    // Each stream closes at the end of its statement, so both files are complete before anything
    // is loaded. The template refers to the sound by the path without its "resources/" folder and
    // ".sound.json" ending.
    std::ofstream(folder / "resources" / "Sounds" / "Chime.sound.json")
        << R"({"voices": [{"wave": "sine", "frequency": 880, "length": 0.4}]})";
    std::ofstream(folder / "resources" / "Chime.prefab.json")
        << R"({"name": "Chime", "components": [{"type": "AudioSource",
              "fields": {"clip": {"asset": "Sounds/Chime"}, "volume": 0.5, "loop": false, "playOnAwake": true}}]})";
    std::string previous = Resources::ContentRoot();
    Resources::SetContentRoot(folder.string());

    GameObject* prefab = Resources::Load<GameObject>("Chime");
    ASSERT_NE(prefab, nullptr);
    GameObject* copy = Instantiate(*prefab);
    auto* source = copy->GetComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    // Playing right after the copy is made, with no switching off and on, shows that the fields
    // were filled in before the copy was switched on.
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->volume(), 0.5f);
    ASSERT_NE(source->clip(), nullptr);
    EXPECT_EQ(source->clip()->name(), "Chime");
    // The length comes from a whole number of samples, so it is compared with a small tolerance.
    EXPECT_NEAR(source->clip()->Length(), 0.4f, 1e-3f);
    // One voice belongs to the copy; the loaded template itself stays silent although playOnAwake
    // is set on it.
    ASSERT_EQ(backend->voices().size(), 1u);
    Steps(3);
    EXPECT_TRUE(source->isPlaying());
    Steps(1);
    EXPECT_FALSE(source->isPlaying());

    // The copy is gone before the content root is restored and the folder deleted.
    Destroy(copy);
    world->Step(kFrame);
    Resources::SetContentRoot(previous);
    fs::remove_all(folder);
}

}  // namespace
