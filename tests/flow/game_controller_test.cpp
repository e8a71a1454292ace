/*
 * Takes the level flow through waiting, StartGame and Result, each test in a GameFixture of its
 * own, and reads the outcome from the controller's fields, the stored preferences, the sounds
 * played and the analytics log. The stored GameplayCount links these: the level label shows it
 * plus one, a start and a failure report it as it stands, and a win raises it before reporting.
 * The controller's first Result decides the level, so the tests call StartGame first and then look
 * at what one or two results change. The last test leaves the flow and reloads the scene to check
 * that analytics keeps its first instance.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/platform/analytics.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/image.h"
#include "services/korven_analytics.h"
#include "support/game_fixture.h"
#include "utilities/timer.h"

using namespace engine;
using test_support::GameFixture;

namespace {

// The handler is a plain function, so the same pointer can be given to Subscribe and Unsubscribe.
// Its count has to live outside it and is reset by the test before use.
int g_starts = 0;
void CountStart() { ++g_starts; }

// With no finished level stored, the count is 0 and the label reads LEVEL 1. The music and the
// timer are checked only after a frame has run.
TEST(GameControllerTest, WaitingUntilStartGame) {
    GameFixture f;
    EXPECT_EQ(f.gc->_levelText->text(), "LEVEL 1");
    EXPECT_FALSE(f.gc->_touchPad->enabled());
    EXPECT_FALSE(f.gc->_retry->activeSelf());
    EXPECT_FALSE(f.gc->_continue->activeSelf());
    EXPECT_FALSE(f.gc->_tap_Tap->activeSelf());
    f.Frame();
    EXPECT_TRUE(f.gc->_backGroundSound->isPlaying());
    EXPECT_FALSE(KORVEN::Timer::Instance()->enabled());
}

TEST(GameControllerTest, StartGameEnablesThePadRaisesTheEventStartsTheClockAndReports) {
    GameFixture f;
    g_starts = 0;
    // The event belongs to the class and not to one controller, so the handler is taken off right
    // after the call; left in place it would also count the starts of later tests.
    KORVEN::GameController::OnGameStart.Subscribe(&CountStart);
    f.gc->StartGame();
    KORVEN::GameController::OnGameStart.Unsubscribe(&CountStart);
    EXPECT_TRUE(f.gc->_touchPad->enabled());
    EXPECT_EQ(g_starts, 1);
    EXPECT_TRUE(KORVEN::Timer::Instance()->enabled());
    EXPECT_EQ(f.AnalyticsLog(), (std::vector<std::string>{"start 0"}));
}

TEST(GameControllerTest, VictoryCountsTheWinShowsThePanelAndRepeatsTheConfettiSound) {
    GameFixture f;
    f.gc->StartGame();
    f.Run(1.0f);
    f.gc->Result(true);
    // The win is stored within Result itself, as no frame has run yet. That is why the report
    // below says "complete 1" after "start 0".
    EXPECT_EQ(PlayerPrefs::GetInt("GameplayCount"), 1);
    EXPECT_TRUE(f.gc->_isPlayerWin);
    EXPECT_FALSE(f.gc->_isPlayerDead);
    EXPECT_TRUE(f.gc->_victoryPanel->activeSelf());
    EXPECT_TRUE(f.gc->_continue->activeSelf());
    EXPECT_FALSE(f.gc->_retry->activeSelf());
    EXPECT_FALSE(KORVEN::Timer::Instance()->enabled());
    EXPECT_EQ(f.AnalyticsLog(), (std::vector<std::string>{"start 0", "complete 1"}));
    EXPECT_EQ(f.Plays("WinLoseSound"), 1);
    f.Frame();
    EXPECT_EQ(f.Plays("ConfettiSound"), 1) << "at once";
    // The first sound comes with the first frame after the win. At 2.45 s the second is not yet
    // due, at 2.55 s it has played, and at 5.05 s so has the third.
    f.Run(2.45f);
    EXPECT_EQ(f.Plays("ConfettiSound"), 1);
    f.Run(0.1f);
    EXPECT_EQ(f.Plays("ConfettiSound"), 2) << "then every 2.5 s";
    f.Run(2.5f);
    EXPECT_EQ(f.Plays("ConfettiSound"), 3);
}

TEST(GameControllerTest, GameOverKeepsTheCountAndShowsRetry) {
    GameFixture f;
    PlayerPrefs::SetInt("GameplayCount", 4);
    // The label shows the count the scene finds when it starts, so the stored 4 needs a fresh load
    // to appear as LEVEL 5. The controller is then asked for again through Instance().
    SceneManager::LoadScene("Main");
    f.Frame();
    auto* gc = KORVEN::GameController::Instance();
    EXPECT_EQ(gc->_levelText->text(), "LEVEL 5");
    gc->StartGame();
    gc->Result(false);
    EXPECT_EQ(PlayerPrefs::GetInt("GameplayCount"), 4);
    EXPECT_TRUE(gc->_isPlayerDead);
    EXPECT_TRUE(gc->_retry->activeSelf());
    EXPECT_TRUE(gc->_gameOverPanel->activeSelf());
    EXPECT_FALSE(gc->_victoryPanel->activeSelf());
    EXPECT_EQ(gc->_win_LoseSound->clip(), gc->_LoseClip.get());
    EXPECT_EQ(f.AnalyticsLog(), (std::vector<std::string>{"start 4", "fail 4"}));
}

TEST(GameControllerTest, ASecondResultOnlyStopsTheMusicAndHidesTheHint) {
    GameFixture f;
    f.gc->StartGame();
    f.gc->Result(true);
    // The hint and the music are switched on again by hand, so that the second Result has
    // something to switch off. The win, the stored count and the single report must survive it.
    f.gc->_tap_Tap->SetActive(true);
    f.gc->_backGroundSound->Play();
    f.Frame();
    f.gc->Result(false);
    EXPECT_FALSE(f.gc->_tap_Tap->activeSelf());
    f.Frame();
    EXPECT_FALSE(f.gc->_backGroundSound->isPlaying());
    EXPECT_TRUE(f.gc->_isPlayerWin);
    EXPECT_FALSE(f.gc->_isPlayerDead);
    EXPECT_FALSE(f.gc->_retry->activeSelf());
    EXPECT_EQ(PlayerPrefs::GetInt("GameplayCount"), 1);
    EXPECT_EQ(f.AnalyticsLog(), (std::vector<std::string>{"start 0", "complete 1"}));
}

TEST(GameControllerTest, FightingSoundsFollowEachOtherAndAnEmptyListIsReported) {
    GameFixture f;
    f.gc->PlayFightingSound();
    AudioClip* first = f.gc->_fightingSound->clip();
    // Either clip may be chosen, so the test accepts both and depends on no order.
    EXPECT_TRUE(first == f.gc->_fightingClips[0].get() || first == f.gc->_fightingClips[1].get());
    f.gc->PlayFightingSound();
    EXPECT_EQ(f.Plays("FightingSound"), 1) << "nothing new while one plays";
    f.Run(0.6f);
    f.gc->PlayFightingSound();
    EXPECT_EQ(f.Plays("FightingSound"), 2);
    // The second clip has to end before the list is emptied; while a sound plays, the call starts
    // nothing new and might not reach the empty list.
    f.Run(0.6f);
    f.gc->_fightingClips.clear();
    LogCapture log;
    f.gc->PlayFightingSound();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "_fightingClips"));
}

TEST(GameControllerTest, AnalyticsCopiesFromReloadedScenesNeverInitialiseAgain) {
    GameFixture f;
    KorvenAnalytics* first = KorvenAnalytics::instance->get();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(Analytics::initialized());
    int startUps = 0;
    // The observer holds a reference to the local startUps, so it must be removed before the test
    // ends. Only events of kind "init" are counted.
    Analytics::SetObserver([&](const Analytics::Event& e) { startUps += e.kind == "init"; });
    for (int reload = 0; reload < 2; ++reload) {
        SceneManager::LoadScene("Main");
        f.Frame();
        f.Frame();
    }
    Analytics::SetObserver(nullptr);
    EXPECT_EQ(startUps, 0) << "the SDK is started once a session, by the first instance";
    EXPECT_EQ(KorvenAnalytics::instance->get(), first);
    EXPECT_EQ(FindObjectsOfType<KorvenAnalytics>().size(), 1u);
    // An empty ad type is still sent, with nothing after the colon, and a negative level goes out
    // unchanged as "fail -3".
    first->LogRewardADCompleteEvent("");
    first->LogRewardADCompleteEvent("Rewarded");
    first->LogLevelFailedEvent(-3);
    EXPECT_EQ(f.AnalyticsLog(),
              (std::vector<std::string>{"design AdType:", "design AdType:Rewarded", "fail -3"}));
}

}  // namespace
