/*
 * Checks how the level flow picks, names and swaps level scenes beside a main scene that stays
 * loaded, with the chosen index kept in stored preferences. The fixture supplies an empty
 * in-memory store and builder functions in place of scene files; a test then makes a World, and
 * Boot loads Main followed by the level that the stored index names. An index is zero-based while
 * scene names count from one, so index 4 means Level_05. Tests that preset the index or the level
 * total do so before Boot, because loading reads both.
 */
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "flow/level_controller.h"
#include "flow/level_manager.h"
#include "foundation/register_types.h"

using namespace engine;
using namespace KORVEN;

namespace {

class LevelFlow : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterGameTypes();
        PlayerPrefs::Install(CreateMemoryPrefsStore());
        // Drops the builders of the previous test, whose Main lambda holds a pointer to a fixture
        // that no longer exists.
        SceneManager::ClearBuilders();
        SceneManager::RegisterBuilder("Main", [this](Scene& s) {
            GameObject* controllers = GameObject::Create("Controllers", s);
            auto* levels = controllers->AddComponent<LevelController>();
            // Read when Main is built rather than when it is registered, so a test may still
            // change _total after SetUp.
            levels->_totalLevels = _total;
            auto* manager = controllers->AddComponent<LevelManager>();
            GameObject* overlay = GameObject::Create("Transition", s);
            manager->_transition = Ref<Animator>(overlay->AddComponent<Animator>());
        });
        for (int i = 1; i <= 120; ++i) {
            std::string name = Format("Level_{0:00}", i);
            SceneManager::RegisterBuilder(name, [name](Scene& s) { GameObject::Create("Track of " + name, s); });
        }
    }
    // Two steps are needed because the level is requested while the first one runs; zero seconds
    // keep the opening overlay's clock at its start.
    void Boot(World& world) {
        SceneManager::LoadScene("Main");
        world.Step(0.0f);  // main scene loads, asks for the level
        world.Step(0.0f);  // the level scene loads
    }
    static std::vector<std::string> LoadedScenes() {
        std::vector<std::string> names;
        for (int i = 0; i < SceneManager::sceneCount(); ++i) names.push_back(SceneManager::GetSceneAt(i)->name());
        return names;
    }
    static void Run(World& world, float seconds, float step = 0.05f) {
        // The 1e-4 slack stops rounding in t from adding a step: 1.1 s at 0.05 s is 22 steps, not
        // 23. Seconds here are real time, before any time scale.
        for (float t = 0; t < seconds - 1e-4f; t += step) world.Step(step);
    }
    int _total = 7;
};

TEST_F(LevelFlow, EmptyStoreLoadsTheFirstLevelAndNextLevelTheSecond) {
    World world;
    Boot(world);
    EXPECT_EQ(LoadedScenes(), (std::vector<std::string>{"Main", "Level_01"}));
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Main");
    Run(world, 1.1f);
    LevelController::Instance()->NextLevel();
    EXPECT_EQ(PlayerPrefs::GetInt("LevelIndex"), 1);
    Run(world, 1.2f);
    EXPECT_EQ(LoadedScenes(), (std::vector<std::string>{"Main", "Level_02"}));
}

TEST_F(LevelFlow, TheIndexRunsThroughTheFirstPassThenRepeatsFromTheThird) {
    World world;
    Boot(world);
    std::vector<int> stored;
    // Seven levels give indices 0 to 6. After 6 the index goes back to 2, so the first two levels
    // are not repeated, and the ninth advance stores 4, which is Level_05.
    for (int i = 0; i < 9; ++i) {
        Run(world, 1.1f);
        LevelController::Instance()->NextLevel();
        stored.push_back(PlayerPrefs::GetInt("LevelIndex"));
        Run(world, 1.2f);
    }
    EXPECT_EQ(stored, (std::vector<int>{1, 2, 3, 4, 5, 6, 2, 3, 4}));
    EXPECT_EQ(LoadedScenes().back(), "Level_05");
}

TEST_F(LevelFlow, RestartKeepsTheIndexAndTheTransitionWaitsOneScaledSecond) {
    PlayerPrefs::SetInt("LevelIndex", 4);
    World world;
    Boot(world);
    Run(world, 1.1f);
    // The Ref turns false once the old scene's object is destroyed, which shows when the swap
    // really happens.
    Ref<GameObject> oldTrack(FindGameObject("Track of Level_05"));
    ASSERT_TRUE(oldTrack);
    Animator* overlay = LevelManager::Instance()->_transition.get();
    Time::SetTimeScale(0.5f);
    LevelManager::Instance()->RestartLevel();
    EXPECT_TRUE(overlay->gameObject()->activeSelf());
    EXPECT_TRUE(overlay->IsTriggerSet("Start"));
    Run(world, 1.9f);
    EXPECT_TRUE(oldTrack) << "0.95 s of game time: still waiting";
    Run(world, 0.3f);
    world.Step(0.0f);
    EXPECT_FALSE(oldTrack);
    EXPECT_EQ(PlayerPrefs::GetInt("LevelIndex"), 4);
    EXPECT_EQ(LoadedScenes(), (std::vector<std::string>{"Main", "Level_05"}));
}

TEST_F(LevelFlow, ADoubleTapOnContinueAdvancesOnce) {
    World world;
    Boot(world);
    Run(world, 1.1f);
    LevelController::Instance()->NextLevel();
    // Both calls come while the first transition is pending and must change neither the stored
    // index nor the scene it leads to.
    LevelController::Instance()->NextLevel();
    LevelManager::Instance()->RestartLevel();
    EXPECT_EQ(PlayerPrefs::GetInt("LevelIndex"), 1);
    Run(world, 1.2f);
    EXPECT_EQ(LoadedScenes(), (std::vector<std::string>{"Main", "Level_02"}));
}

TEST_F(LevelFlow, LevelNamesGrowPastTwoDigits) {
    const std::pair<int, const char*> cases[] = {{0, "Level_01"}, {9, "Level_10"}, {99, "Level_100"}};
    _total = 200;
    for (auto [index, name] : cases) {
        PlayerPrefs::SetInt("LevelIndex", index);
        World world;
        Boot(world);
        EXPECT_EQ(LevelController::Instance()->LevelName(), name);
        EXPECT_EQ(LoadedScenes().back(), name);
    }
}

TEST_F(LevelFlow, AStoredIndexBeyondTheLevelsIsFoldedIntoTheRepeatingOnes) {
    // With seven levels the repeating indices are 2 to 6, so 12 folds to 2 + (12 - 7) % 5 = 2,
    // Level_03. A negative index goes to the first level instead.
    const std::pair<int, const char*> cases[] = {{7, "Level_03"}, {8, "Level_04"}, {12, "Level_03"}, {-3, "Level_01"}};
    for (auto [index, name] : cases) {
        PlayerPrefs::SetInt("LevelIndex", index);
        World world;
        LogCapture log;
        Boot(world);
        EXPECT_EQ(LoadedScenes().back(), name) << index;
        EXPECT_EQ(log.Count(LogLevel::Warning), 1) << index;
    }
}

TEST_F(LevelFlow, TheOverlayShowsForOneSecondWhenTheMainSceneStarts) {
    World world;
    Boot(world);
    GameObject* overlay = LevelManager::Instance()->_transition->gameObject();
    EXPECT_TRUE(overlay->activeSelf());
    Run(world, 0.9f);
    EXPECT_TRUE(overlay->activeSelf());
    Run(world, 0.15f);
    EXPECT_FALSE(overlay->activeSelf());
}

}  // namespace
