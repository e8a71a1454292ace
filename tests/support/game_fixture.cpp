/*
 * Builds the world the game tests run in and records what happens there. The constructor installs
 * in-memory preferences and analytics and a recording haptics backend, registers a builder for the
 * scene "Main", then loads that scene and steps the world once. Tests then add objects and step
 * frames, and read back sound plays and analytics events. The play counts, the installed services
 * and the scene builder are shared by the process, and each new fixture replaces them, so two
 * fixtures must not be in use at once.
 */
#include "support/game_fixture.h"

#include <map>

#include "engine/audio/synth.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/platform/haptics.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "flow/time_manager.h"
#include "foundation/register_types.h"
#include "services/korven_analytics.h"
#include "utilities/timer.h"

using namespace engine;

namespace test_support {
namespace {

std::map<std::string, int>& PlayCounts() {
    static std::map<std::string, int> counts;
    return counts;
}

}  // namespace

GameFixture::GameFixture(unsigned long long seed) {
    KORVEN::RegisterGameTypes();
    Random::InitState(seed);
    // The stores go in before the scene is built, so its components find these and not ones left
    // by an earlier test.
    PlayerPrefs::Install(CreateMemoryPrefsStore());
    Analytics::InstallQueue(CreateMemoryAnalyticsQueue());
    Haptics::InstallBackend(std::make_unique<RecordingHapticsBackend>());
    PlayCounts().clear();
    AudioSource::SetObserver([](const AudioSource& s, const std::string&, std::string_view action) {
        // Counts are kept by object name, so two sources on objects of the same name share one
        // count.
        if (action == "play") PlayCounts()[s.gameObject()->name()]++;
    });
    SceneManager::ClearBuilders();
    SceneManager::RegisterBuilder("Main", [this](Scene& s) {
        auto sound = [&](const char* name) {
            auto* source = GameObject::Create(name, s)->AddComponent<AudioSource>();
            source->SetPlayOnAwake(false);
            source->SetClip(Clip(std::string(name) + "Clip"));
            return Ref<AudioSource>(source);
        };
        GameObject* object = GameObject::Create("GameController", s);
        GameObject* timerObject = GameObject::Create("Timer", s);
        timerObject->AddComponent<Label>();
        timerObject->AddComponent<KORVEN::Timer>();
        GameObject::Create("TimeManager", s)->AddComponent<TimeManager>();
        GameObject::Create("Analytics", s)->AddComponent<KorvenAnalytics>();
        auto* c = object->AddComponent<KORVEN::GameController>();
        // The references are filled in after AddComponent but before the world's step below, so
        // they are set by the first frame.
        c->_levelText = Ref<Label>(GameObject::Create("LevelText", s)->AddComponent<Label>());
        c->_victoryPanel = Ref<GameObject>(GameObject::Create("VictoryPanel", s));
        c->_gameOverPanel = Ref<GameObject>(GameObject::Create("GameOverPanel", s));
        c->_victoryPanel->SetActive(false);
        c->_gameOverPanel->SetActive(false);
        c->_retry = Ref<GameObject>(GameObject::Create("Retry", s));
        c->_continue = Ref<GameObject>(GameObject::Create("Continue", s));
        c->_tap_Tap = Ref<GameObject>(GameObject::Create("TapHint", s));
        c->_touchPad = Ref<Image>(GameObject::Create("TouchPad", s)->AddComponent<Image>());
        c->_positiveSound = sound("PositiveSound");
        c->_negativeSound = sound("NegativeSound");
        c->_actionSceneSound = sound("ActionSceneSound");
        c->_backGroundSound = sound("BackgroundSound");
        c->_confettiBlastSound = sound("ConfettiSound");
        c->_fightingSound = sound("FightingSound");
        c->_bossDeathSound = sound("BossDeathSound");
        c->_win_LoseSound = sound("WinLoseSound");
        c->_kickSound = sound("KickSound");
        c->_LoseClip = Ref<AudioClip>(Clip("LoseClip"));
        c->_fightingClips = {Ref<AudioClip>(Clip("Fight1")), Ref<AudioClip>(Clip("Fight2"))};
        c->_atackRange = {1.5f, 1.5f, 2.0f, 1.5f, 1.5f, 4.0f, 1.0f, 1.5f};
    });
    SceneManager::LoadScene("Main");
    // A step of zero seconds lets the loaded scene come up without moving game time; the scene and
    // its controller are looked up after it.
    world.Step(0.0f);
    scene = SceneManager::GetSceneByName("Main");
    gc = KORVEN::GameController::Instance();
}

// This body runs before the members are destroyed, so the observer no longer hears sounds while
// `world` is torn down.
GameFixture::~GameFixture() {
    AudioSource::SetObserver(nullptr);
    // The builder points at this fixture; a later load of "Main" must not reach it.
    SceneManager::ClearBuilders();
}

GameObject* GameFixture::Make(const std::string& name) { return GameObject::Create(name, *scene); }

AudioClip* GameFixture::Clip(const std::string& name, float seconds) {
    auto clip = MakeSilence(seconds);
    clip->SetName(name);
    auto* raw = static_cast<AudioClip*>(Resources::Add("", std::move(clip)));
    _clips.emplace_back(raw);
    return raw;
}

void GameFixture::Run(float seconds, float fps) {
    // Adding 0.5 rounds to the nearest frame and absorbs float error: 2 seconds at 60 fps give
    // 120.5, cut to 120 frames. Times under half a frame step nothing: 0.005 seconds give 0.8, cut
    // to 0.
    int frames = static_cast<int>(seconds * fps + 0.5f);
    for (int i = 0; i < frames; ++i) world.Step(1.0f / fps);
}

std::vector<std::string> GameFixture::AnalyticsLog() const {
    std::vector<std::string> out;
    for (const auto& e : Analytics::queue().Events()) {
        if (e.kind == "design") out.push_back("design " + e.name);
        else out.push_back(std::string(ProgressionStatusName(e.status)) + " " + e.name);
    }
    return out;
}

int GameFixture::Plays(const std::string& sourceName) const {
    // Uses find so that asking for a source that never played returns 0 without adding an entry.
    auto it = PlayCounts().find(sourceName);
    return it == PlayCounts().end() ? 0 : it->second;
}

}  // namespace test_support
