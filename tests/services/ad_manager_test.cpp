// The banner and the interstitial of the ads manager, and the handler buttons call.
#include "services/ad_manager.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/sim.h"
#include "engine/core/log.h"
#include "engine/core/scene_format.h"
#include "engine/core/scene_manager.h"
#include "services/ad_handler.h"
#include "support/game_fixture.h"
#include "support/shipped_run.h"

using namespace engine;

namespace {

constexpr const char* kBannerUnit = "ca-app-pub-3940256099942544/6300978111";
constexpr const char* kInterstitialUnit = "ca-app-pub-3940256099942544/1033173712";

// HouseAds is driven through static calls, so its state can outlast a test; each test resets it on
// both sides. Expectations compare calls, the events recorded so far, while Live looks up which
// ads exist now.
class AdManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        HouseAds::Reset();
        // Events are stored as the call, a space and the unit, so one without a unit keeps its
        // trailing space, as "initialize " does in the expected lists.
        HouseAds::SetObserver([this](const HouseAds::Event& e) { calls.push_back(e.call + " " + e.unit); });
    }
    void TearDown() override {
        // The observer holds a pointer to this fixture and must be gone before the fixture is
        // destroyed, or a later event would write into a dead vector.
        HouseAds::SetObserver(nullptr);
        HouseAds::Reset();
    }
    // The unit ids are set after the component is added yet still in time, because the manager
    // requests its ads when it starts, in the next frame. A test must step a frame before calls
    // has anything to show.
    AdManager* AddManager() {
        auto* manager = game.Make("AdManager")->AddComponent<AdManager>();
        manager->_bannerAdUnitId = kBannerUnit;
        manager->_interstitialAdUnitId = kInterstitialUnit;
        return manager;
    }
    // Copies the current ads into the live member and returns a pointer into that copy, or null
    // when no ad of the kind exists. The next call replaces the copy, so a pointer from an earlier
    // call must not be used after it.
    [[nodiscard]] const HouseAd* Live(AdKind kind) {
        live = HouseAds::Live();
        for (const HouseAd& ad : live)
            if (ad.kind == kind) return &ad;
        return nullptr;
    }

    test_support::GameFixture game;
    std::vector<std::string> calls;
    std::vector<HouseAd> live;
};

TEST_F(AdManagerTest, StartRequestsTheBottomBannerAndTheInterstitialAtOnce) {
    AddManager();
    game.Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"initialize ", std::string("banner.load ") + kBannerUnit,
                                               std::string("interstitial.load ") + kInterstitialUnit,
                                               "initialized "}))
        << "the requests do not wait for the SDK's completion";
    game.Run(HouseAds::kLoadSeconds);
    const HouseAd* banner = Live(AdKind::Banner);
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->unitId, kBannerUnit);
    EXPECT_EQ(banner->position, AdPosition::Bottom);
    EXPECT_EQ(banner->size.width, AdSize::Banner.width);
    EXPECT_EQ(banner->size.height, AdSize::Banner.height);
    EXPECT_TRUE(banner->visible);
}

TEST_F(AdManagerTest, SceneDataSetsTheAdUnitIds) {
    std::string file = ::testing::TempDir() + "/ad_manager_scene_" + std::to_string(::getpid()) + ".json";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // LoadSceneFile opens the file.
    std::ofstream(file)
        << R"({"objects": [{"name": "AdManager", "components": [{"type": "AdManager", "fields": {
        "_persistent": false, "_bannerAdUnitId": "banner-unit", "_interstitialAdUnitId": "interstitial-unit"}}]}]})";
    LogCapture log;
    ASSERT_TRUE(LoadSceneFile(file, *game.scene));
    std::remove(file.c_str());
    game.Frame();
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"initialize ", "banner.load banner-unit",
                                               "interstitial.load interstitial-unit", "initialized "}));
}

TEST_F(AdManagerTest, AShowRequestBeforeLoadingDoesNothingAndAfterwardsShowsOnce) {
    AdManager* manager = AddManager();
    auto* handler = game.Make("InterstitialButton")->AddComponent<AdHandler>();
    game.Frame();
    LogCapture log;
    // One request goes through the handler by method name and one straight to the manager; both
    // must stay silent while the ad is still loading.
    handler->gameObject()->SendMessage("ShowInterstitial");
    manager->ShowInterstitial();
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(manager->interstitial->isShowing());

    game.Run(HouseAds::kLoadSeconds);
    ASSERT_TRUE(manager->interstitial->IsLoaded());
    // Drops the start-up events, so the comparison below sees the show alone.
    calls.clear();
    handler->gameObject()->SendMessage("ShowInterstitial");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Showing Interstitial ad"));
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(manager->interstitial->isShowing());
    EXPECT_EQ(calls, std::vector<std::string>{std::string("interstitial.show ") + kInterstitialUnit});

    // Shown once: nothing requests another, so later requests show nothing.
    HouseAds::CloseInterstitials();
    log.Clear();
    calls.clear();
    // The list of calls is emptied before these two seconds, so the empty check at the end also
    // rules out a load requested while they pass.
    game.Run(2.0f);
    handler->ShowInterstitial();
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(manager->interstitial->isShowing());
    EXPECT_TRUE(calls.empty());
}

TEST_F(AdManagerTest, TheManagersAdsGoWithIt) {
    AdManager* manager = AddManager();
    game.Run(HouseAds::kLoadSeconds + 0.1f);
    // Without two live ads here, the empty list after the Destroy would prove nothing.
    ASSERT_EQ(HouseAds::Live().size(), 2u);
    Destroy(manager->gameObject());
    game.Frame();
    EXPECT_TRUE(HouseAds::Live().empty());
}

TEST_F(AdManagerTest, AHandlerInASceneWithoutAManagerGetsOneThatRequestsItsAds) {
    auto* handler = game.Make("InterstitialButton")->AddComponent<AdHandler>();
    game.Frame();
    LogCapture log;
    handler->ShowInterstitial();
    EXPECT_TRUE(log.Contains(
        LogLevel::Info,
        "[Singleton<AdManager>] An instance is needed in the scene and no existing instances were "
        "found, so a new instance will be created."));
    ASSERT_EQ(FindObjectsOfType<AdManager>().size(), 1u);
    EXPECT_TRUE(calls.empty()) << "it requests its ads when it starts, in the next frame";
    game.Frame();
    // No load event appears for either ad, since a refused load is only logged; hence the two
    // warnings below, one for each ad.
    EXPECT_EQ(calls, (std::vector<std::string>{"initialize ", "initialized "}));
    // Made on demand it has no ad unit ids of the scene: its ads exist, and the SDK
    // refuses to load them.
    EXPECT_NE(Live(AdKind::Banner), nullptr);
    EXPECT_NE(Live(AdKind::Interstitial), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Warning), 2);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Ads: an ad unit id is needed to load an ad"));
    EXPECT_EQ(AdManager::Instance(), FindObjectOfType<AdManager>());
}

// Every reload of the main scene brings a new copy of the manager; the one kept from the
// first load serves the whole session, so its banner and interstitial are the only ads
// ever loaded, however many runs the session plays.
TEST(AdManagerOnTheShippedGame, ThreeRunsLoadOneBannerAndOneInterstitial) {
    engine::SceneManager::ClearBuilders();
    const std::string trace = ::testing::TempDir() + std::to_string(::getpid()) + "_ads.jsonl";
    crownrun::SimOptions o = crownrun::ShippedRun(1);
    o.bot = true;
    o.levels = 3;
    o.traceFile = trace;
    const crownrun::SimResult r = crownrun::RunSimulation(o, nullptr);
    // A session that stopped early would also show few ad loads, so the counts mean something only
    // after three finished runs.
    ASSERT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.runsDone, 3);
    std::ifstream in(trace);
    int banners = 0, interstitials = 0, reloads = 0;
    for (std::string line; std::getline(in, line);) {
        // Each find adds 0 or 1, so a trace line counts once at most. The patterns have no space
        // after the colon and match only JSON written that way.
        banners += line.find("\"call\":\"banner.load\"") != std::string::npos;
        interstitials += line.find("\"call\":\"interstitial.load\"") != std::string::npos;
        reloads += line.find("\"ev\":\"scene.load\"") != std::string::npos &&
                   line.find("\"name\":\"Main\"") != std::string::npos;
    }
    std::remove(trace.c_str());
    EXPECT_EQ(reloads, 3) << "each run loads the main scene";
    EXPECT_EQ(banners, 1);
    EXPECT_EQ(interstitials, 1);
}

// A failed expectation in the child would not reach the parent, so the child sums up its checks in
// one bool and reports it as the exit code. There std::exit leaves without unwinding, so the
// fixture's destructor does not run after the Quit.
TEST(AdHandlerQuitting, AButtonPressWhileQuittingShowsNothingAndMakesNoManager) {
    // Quitting is for good in a process, so it runs in a child process of its own.
    EXPECT_EXIT(
        {
            test_support::GameFixture game;
            auto* handler = game.Make("InterstitialButton")->AddComponent<AdHandler>();
            game.Frame();
            LogCapture log;
            game.world.Quit();
            handler->ShowInterstitial();
            bool ok = FindObjectsOfType<AdManager>().empty() &&
                      log.Contains(
                          LogLevel::Warning,
                          "[Singleton<AdManager>] Instance will not be returned because the application is "
                          "quitting.");
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
