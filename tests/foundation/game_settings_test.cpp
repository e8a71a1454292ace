/*
 * Checks how the game settings object is found, filled and used. Instance looks for a settings
 * asset below the content root, makes an object with defaults when there is none it can read, and
 * returns the same object on the next call. The fixture points that root at a temporary directory
 * and installs an empty preferences store, so a test writes its asset files first and asks for the
 * instance after. The sound and vibration switches are kept in preferences rather than in the
 * asset, which is why they outlast a reload. Two small data types at the end need no fixture.
 */
#include "foundation/game_settings.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "foundation/register_types.h"

using namespace engine;
using namespace KORVEN;

namespace {

namespace fs = std::filesystem;

class GameSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterGameTypes();
        // mkdtemp writes the chosen name over the six X characters, so the pattern must be a
        // writable array.
        char pattern[] = "/tmp/crownrun-settings-XXXXXX";
        _dir = mkdtemp(pattern);
        fs::create_directories(_dir + "/resources/Settings");
        // The content root is shared by the whole process; TearDown puts it back so later tests do
        // not look in a deleted directory.
        _previousRoot = Resources::ContentRoot();
        Resources::SetContentRoot(_dir);
        PlayerPrefs::Install(CreateMemoryPrefsStore());
    }
    void TearDown() override {
        Resources::SetContentRoot(_previousRoot);
        fs::remove_all(_dir);
    }
    // The fields argument must be a JSON object as text. The temporary stream closes at the end of
    // the statement, so the file is complete when the caller looks it up.
    void WriteAsset(const std::string& name, const std::string& fields) {
        std::ofstream(_dir + "/resources/Settings/" + name + ".asset.json")
            << R"({"type": "KORVEN.GameSettings", "fields": )" << fields << "}";
    }
    std::string _dir, _previousRoot;
    World _world;
};

TEST_F(GameSettingsTest, WithoutAnAssetOneIsMadeWithTheDefaults) {
    LogCapture log;
    GameSettings* s = GameSettings::Instance();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(
        log.Contains(LogLevel::Info,
                     "[SingletonScriptable<KORVEN.GameSettings>] An instance is needed in the scene and no "
                     "existing instances were found, so a new instance will be created."));
    EXPECT_EQ(s->PrivacyPolicy(), GameSettings::kPlaceholderUrl);
    EXPECT_EQ(s->shareMessage, "Hey, Check this game out.");
    EXPECT_FALSE(s->SoundStatus());
    EXPECT_FALSE(s->VibrateStatue());
    // Emptied so that the second look-up can be seen to log nothing: it returns the object already
    // made.
    log.Clear();
    EXPECT_EQ(GameSettings::Instance(), s);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(GameSettingsTest, TheResourcesAssetIsAdoptedAndDuplicatesReported) {
    WriteAsset(
        "A",
        R"({"url_Android": "https://store.example/crownrun", "useTestAds": true, "adType": "GoogleAdMob"})");
    GameSettings* s = GameSettings::Instance();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->AppUrl(), "https://store.example/crownrun");
    EXPECT_EQ(s->adType, AdType::GoogleAdMob);
    // Makes the next Instance call search again, so that it meets both files. B sets no field, so
    // the address from A shows which file was kept.
    Resources::Clear();
    WriteAsset("B", R"({})");
    LogCapture log;
    GameSettings* again = GameSettings::Instance();
    EXPECT_EQ(again->AppUrl(), "https://store.example/crownrun") << "the first in path order is kept";
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "but 2 were found"));
}

// The settings are looked up at start-up; the other resources wait until something asks.
// Each of them here is faulty, so reading one would log an error.
TEST_F(GameSettingsTest, AdoptingTheSettingsReadsNoOtherResource) {
    WriteAsset("Game", R"({"url_Android": "https://store.example/crownrun"})");
    fs::create_directories(_dir + "/resources/Track");
    std::ofstream(_dir + "/resources/Track/Broken.prefab.json") << "{ not json";
    std::ofstream(_dir + "/resources/Track/Red.asset.json")
        << R"({"type": "Material", "fields": {"no such field": 1}})";
    LogCapture log;
    GameSettings* s = GameSettings::Instance();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->AppUrl(), "https://store.example/crownrun");
    EXPECT_FALSE(log.Contains(LogLevel::Error, "Broken.prefab.json"));
    EXPECT_FALSE(log.Contains(LogLevel::Error, "Red.asset.json"));
    // Both are still there for whoever asks, with their errors.
    EXPECT_EQ(Resources::LoadAsset("Track/Broken"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Broken.prefab.json"));
    EXPECT_EQ(Resources::LoadAsset("Track/Red"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Red.asset.json"));
}

// A settings file that cannot be read is still reported at the look-up, as every
// resource's error was before.
TEST_F(GameSettingsTest, AnUnreadableDataAssetIsReportedWhenTheSettingsAreLookedUp) {
    // The JSON stops after the key, so parsing fails; the caller must still get a usable object
    // rather than null.
    std::ofstream(_dir + "/resources/Settings/Game.asset.json")
        << R"({"type": "KORVEN.GameSettings", "fields": )";
    LogCapture log;
    GameSettings* s = GameSettings::Instance();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Game.asset.json"));
    EXPECT_EQ(s->PrivacyPolicy(), GameSettings::kPlaceholderUrl) << "made with the defaults";
}

TEST_F(GameSettingsTest, SwitchesAreStoredAsTrueOrFalseAndRestoredNextRun) {
    GameSettings* s = GameSettings::Instance();
    s->SoundStatus(true);
    EXPECT_EQ(PlayerPrefs::GetString("Sound"), "True");
    s->SoundStatus(false);
    EXPECT_EQ(PlayerPrefs::GetString("Sound"), "False");
    s->VibrateStatue(true);
    EXPECT_EQ(PlayerPrefs::GetString("Vibrate"), "True");
    // Left on because both defaults are off: a switch restored as off could not be told from one
    // that was not read at all.
    s->SoundStatus(true);
    // A new program run: the asset is loaded afresh and reads the stored switches back.
    Resources::Clear();
    GameSettings* next = GameSettings::Instance();
    EXPECT_TRUE(next->SoundStatus());
    EXPECT_TRUE(next->VibrateStatue());
}

TEST_F(GameSettingsTest, MobileAdsGettersFollowUseTestAds) {
    GameSettings* s = GameSettings::Instance();
    s->googleMobileAdsInterstitialAndroid = "prod-i";
    // Left empty to show that a missing production id comes back as it is, without falling back to
    // the test unit.
    s->googleMobileAdsRewardedAndroid = "";
    s->googleMobileAdsBannerAndroid = "prod-b";
    s->useTestAds = true;
    EXPECT_EQ(s->GoogleMobileAdsInterstitialAdUnitId(), "ca-app-pub-3940256099942544/1033173712");
    EXPECT_EQ(s->GoogleMobileAdsRewardedAdUnitId(), "ca-app-pub-3940256099942544/5224354917");
    EXPECT_EQ(s->GoogleMobileAdsBannerAdUnitId(), "ca-app-pub-3940256099942544/6300978111");
    s->useTestAds = false;
    EXPECT_EQ(s->GoogleMobileAdsInterstitialAdUnitId(), "prod-i");
    EXPECT_EQ(s->GoogleMobileAdsRewardedAdUnitId(), "");
    EXPECT_EQ(s->GoogleMobileAdsBannerAdUnitId(), "prod-b");
}

TEST_F(GameSettingsTest, ShareImageNameUsesTheApplicationsProductName) {
    GameSettings* s = GameSettings::Instance();
    s->productName = "Something Else";
    // The product name is process-wide. The check below is an EXPECT, which does not leave the
    // test, so the restoring line runs even when it fails.
    std::string saved = Application::productName();
    Application::SetProductName("Crown Run");
    EXPECT_EQ(s->ShareImageName(), "Crown Run.png");
    Application::SetProductName(saved);
}

TEST_F(GameSettingsTest, RandomNotificationAndItsEmptyCase) {
    GameSettings* s = GameSettings::Instance();
    LogCapture log;
    Notification none = s->GetRandomNotification();
    EXPECT_TRUE(none.title.empty());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "GetRandomNotification"));
    s->notifications = {{"a", "1"}, {"b", "2"}};
    for (int i = 0; i < 20; ++i) {
        std::string t = s->GetRandomNotification().title;
        EXPECT_TRUE(t == "a" || t == "b");
    }
}

TEST(FireTime, DelayAddsSecondsMinutesAndHours) {
    // The fields are seconds, minutes and hours: 30 + 2 * 60 + 1 * 3600 = 3750 s. Delay reads the
    // clock between before and after, so its result is at least 3750 s past the first and at most
    // 3750 s past the second.
    FireTime f{30, 2, 1};
    auto before = std::chrono::system_clock::now();
    auto at = f.Delay();
    auto after = std::chrono::system_clock::now();
    auto expected = std::chrono::seconds(3600 + 120 + 30);
    EXPECT_GE(at - before, expected);
    EXPECT_LE(at - after, expected);
}

TEST(Product, FindStoreSpecificId) {
    using namespace InAppPurchase;
    Product p;
    p.productName = "coins";
    p.storeSpecificIds = {StoreSpecificId(Stores::AppleAppStore, "apple"),
                          StoreSpecificId(Stores::GooglePlay, "google")};
    EXPECT_EQ(p.FindStoreSpecificId(Stores::AppleAppStore).id, "apple");
    EXPECT_EQ(p.FindStoreSpecificId(Stores::GooglePlay).id, "google");
    // Keeps the first entry alone, so the second store has no id; the look-up then returns an
    // entry with an empty id and logs an error naming the product.
    p.storeSpecificIds.resize(1);
    LogCapture log;
    EXPECT_EQ(p.FindStoreSpecificId(Stores::GooglePlay).id, "");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "coins"));
    EXPECT_TRUE(Product().isEditingAdvanced);
}

}  // namespace
