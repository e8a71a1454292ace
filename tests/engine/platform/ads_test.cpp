// House ads: nothing loads at once, an interstitial shown before it has loaded does
// nothing, and the renderer sees the banner and the showing interstitial.
#include "engine/platform/ads.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/audio_listener.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

// Five frames make up the 0.5 s that a load takes.
constexpr float kFrame = 0.1f;

// Advances a world frame by frame and keeps each HouseAds event as one string of call and unit,
// such as "interstitial.load unit-interstitial", so that a test can compare the whole sequence.
class AdsTest : public ::testing::Test {
protected:
    // The world first: an observer set while no world is current would be the
    // process-wide one, copied into every later world with this fixture long gone.
    void SetUp() override {
        world = std::make_unique<World>();
        world->CreateScene("Main");
        HouseAds::Reset();
        HouseAds::SetObserver([this](const HouseAds::Event& e) { calls.push_back(e.call + " " + e.unit); });
    }
    void TearDown() override {
        // The observer holds the fixture's address, so it is taken out first: whatever Reset may
        // report can then no longer reach calls.
        HouseAds::SetObserver(nullptr);
        HouseAds::Reset();
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) world->Step(kFrame);
    }

    // Members are destroyed in reverse order, so the world outlives calls. The observer must be
    // gone by then, which TearDown sees to.
    std::unique_ptr<World> world;
    std::vector<std::string> calls;
};

TEST_F(AdsTest, InterstitialShownBeforeItHasLoadedDoesNothingAndShowsOnceLoaded) {
    InterstitialAd ad("unit-interstitial");
    ad.LoadAd(AdRequest::Builder().Build());
    EXPECT_FALSE(ad.IsLoaded()) << "never loaded at once";
    ad.Show();
    EXPECT_FALSE(ad.isShowing());

    Steps(4);
    EXPECT_FALSE(ad.IsLoaded()) << "0.4 s of the 0.5 s load";
    ad.Show();
    EXPECT_FALSE(ad.isShowing());
    Steps(1);
    ASSERT_TRUE(ad.IsLoaded());

    ad.Show();
    EXPECT_TRUE(ad.isShowing());
    EXPECT_FALSE(ad.IsLoaded()) << "showing uses the ad up";
    auto live = HouseAds::Live();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].kind, AdKind::Interstitial);
    EXPECT_EQ(live[0].unitId, "unit-interstitial");
    EXPECT_TRUE(live[0].visible);

    // The ad is already used up and on screen, so this call adds nothing. Of the four Show calls
    // in this test only the third leaves an "interstitial.show" line in the list below.
    ad.Show();
    HouseAds::CloseInterstitials();
    EXPECT_FALSE(ad.isShowing());
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "interstitial.load unit-interstitial", "interstitial.loaded unit-interstitial",
                         "interstitial.show unit-interstitial", "interstitial.close unit-interstitial"}));
}

TEST_F(AdsTest, LoadingCountsRealTimeNotGameTime) {
    InterstitialAd ad("unit");
    // At this scale five frames are 0.5 s of real time but only 0.05 s of game time, so a load
    // that counted game time would still be pending.
    Time::SetTimeScale(0.1f);
    ad.LoadAd(AdRequest::Builder().Build());
    Steps(5);
    EXPECT_TRUE(ad.IsLoaded());
}

TEST_F(AdsTest, BannerAtTheBottomShowsOnceLoadedAndGoesWithItsHandle) {
    // Held by pointer so that the test can end the handle's life midway and see the banner go with
    // it.
    auto banner = std::make_unique<BannerView>("unit-banner", AdSize::Banner, AdPosition::Bottom);
    banner->LoadAd(AdRequest::Builder().Build());
    auto live = HouseAds::Live();
    ASSERT_EQ(live.size(), 1u);
    // A loading banner is already listed but not visible. It turns visible after the load with no
    // call to Show, unlike an interstitial.
    EXPECT_FALSE(live[0].visible);
    Steps(5);
    live = HouseAds::Live();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].kind, AdKind::Banner);
    EXPECT_EQ(live[0].unitId, "unit-banner");
    EXPECT_EQ(live[0].position, AdPosition::Bottom);
    EXPECT_EQ(live[0].size.width, 320);
    EXPECT_EQ(live[0].size.height, 50);
    EXPECT_TRUE(live[0].visible);
    banner->Hide();
    EXPECT_FALSE(HouseAds::Live()[0].visible);
    banner->Show();
    EXPECT_TRUE(banner->isVisible());
    banner.reset();
    EXPECT_TRUE(HouseAds::Live().empty());
}

TEST_F(AdsTest, InitialisationCompletesOnTheNextFrameNotInsideTheCall) {
    int completions = 0;
    MobileAds::Initialize([&](InitializationStatus status) {
        EXPECT_TRUE(status.ready);
        ++completions;
    });
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(MobileAds::initialized());
    Steps(1);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(MobileAds::initialized());
    // More frames check that the callback runs once and not on every frame.
    Steps(3);
    EXPECT_EQ(completions, 1);
}

TEST_F(AdsTest, AnAdWithoutAUnitIdNeverLoadsAndSaysWhy) {
    InterstitialAd ad("");
    LogCapture capture;
    ad.LoadAd(AdRequest::Builder().Build());
    // Twice the normal load time, so a load that was merely slow to start would be noticed.
    Steps(10);
    EXPECT_FALSE(ad.IsLoaded());
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "Ads: an ad unit id is needed to load an ad"));
}

}  // namespace

namespace {

// Game code that climbs the time scale back every frame, as slow motion's end does.
class ClimbingTimeScale : public engine::Behaviour {
protected:
    // From 0.5 the scale reaches 1 in about five updates and stays there. A hold made only of a
    // zero time scale would be lifted by this, to 0.1 in a single update.
    void Update() override { engine::Time::SetTimeScale(std::min(1.0f, engine::Time::timeScale() + 0.1f)); }
};

TEST_F(AdsTest, AShowingInterstitialHoldsTheGameUntilItIsClosed) {
    // The two rounds differ in whether the sound was paused beforehand. Closing the ad must
    // restore that state, not just switch the sound on.
    for (bool mutedBefore : {false, true}) {
        AudioListener::SetPause(mutedBefore);
        GameObject::Create("Clock", world->CreateScene(mutedBefore ? "Muted" : "Playing"))
            ->AddComponent<ClimbingTimeScale>();
        InterstitialAd ad("unit-interstitial");
        ad.LoadAd(AdRequest::Builder().Build());
        Steps(6);
        ASSERT_TRUE(ad.IsLoaded());
        // Set only after the loading frames, during which the climbing component would have raised
        // it again.
        Time::SetTimeScale(0.5f);
        ad.Show();
        EXPECT_TRUE(AudioListener::pause());
        // Taken after Show with no step in between, so even the first frame under the ad must add
        // nothing, and exact equality is right.
        const double before = world->time().time;
        Steps(20);
        EXPECT_EQ(world->time().time, before) << "game time stands still under the ad";
        EXPECT_TRUE(AudioListener::pause());

        HouseAds::CloseInterstitials();
        Steps(2);  // the frame that sees the close still began held
        EXPECT_EQ(AudioListener::pause(), mutedBefore) << "the sound comes back as it was";
        EXPECT_GT(world->time().time, before) << "and the game goes on";
        EXPECT_GE(Time::timeScale(), 0.5f);
    }
    // The second round ends with the sound paused, and this static state would carry over into
    // later tests.
    AudioListener::SetPause(false);
}

}  // namespace
