// The settings panel's switches and links in the main scene, and the shipped settings
// asset they read.
#include "services/settings_manager.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/audio_listener.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/platform/haptics.h"
#include "engine/platform/url_opener.h"
#include "engine/prefs/prefs.h"
#include "foundation/game_settings.h"
#include "support/game_fixture.h"

using namespace engine;
using KORVEN::GameSettings;

namespace {

namespace fs = std::filesystem;

// A content folder of the test's own holding one settings asset; made before the main
// scene so the scene's clips survive the switch of content root.
struct ContentFolder {
    // `fields` is pasted into the asset as it is, so it has to be a complete JSON object. mkdtemp
    // fills in the X's in place, which is why the pattern is a writable array and not a pointer to
    // a literal.
    explicit ContentFolder(const std::string& fields) {
        char pattern[] = "/tmp/crownrun-settings-menu-XXXXXX";
        dir = mkdtemp(pattern);
        fs::create_directories(dir + "/resources/Settings");
        std::ofstream(dir + "/resources/Settings/GameSettings.asset.json")
            << R"({"type": "KORVEN.GameSettings", "fields": )" << fields << "}";
        previous = Resources::ContentRoot();
        Resources::SetContentRoot(dir);
    }
    // The old root comes back before the folder is deleted, so the content root does not name a
    // folder that is gone.
    ~ContentFolder() {
        Resources::SetContentRoot(previous);
        fs::remove_all(dir);
    }
    std::string dir, previous;
};

// The Android and iOS addresses differ in every pair, so a link taken from the wrong platform
// shows up in the comparison. The more-games address has a space, quotes and a semicolon, which
// would reveal any escaping on the way to the url opener.
constexpr const char* kLinks = R"({
    "url_Android_PrivacyPolicy": "https://crownrun.example/privacy",
    "url_iOS_PrivacyPolicy": "https://ios.example/privacy",
    "url_Android": "https://crownrun.example/store",
    "url_iOS": "https://ios.example/store",
    "url_Android_MoreGames": "https://crownrun.example/more games?from='settings';x=1",
    "url_iOS_MoreGames": "https://ios.example/more"})";

// Process-wide switches every test starts and ends with.
void ResetSwitches() {
    AudioListener::SetPause(false);
    Haptics::SetEnabled(true);
}

class SettingsManagerTest : public ::testing::Test {
protected:
    explicit SettingsManagerTest(const char* fields = kLinks) : content(fields) {}
    void SetUp() override {
        ResetSwitches();
        InstallRecordingUrlOpener();
        music = game.gc->_backGroundSound.get();
        ASSERT_NE(music, nullptr);
        // The fixture's clip lasts half a second; looping keeps it from running out, so isPlaying
        // does not turn false by itself during a test.
        music->SetLoop(true);
    }
    void TearDown() override { ResetSwitches(); }

    // The settings panel, started in the next frame.
    SettingsManager* AddMenu() {
        auto* menu = game.Make("SettingsPanel")->AddComponent<SettingsManager>();
        game.Frame();
        return menu;
    }
    // A new program run: the asset is read afresh (the scene's clips stay loaded).
    static void NewProgramRun() { Resources::Unload(Resources::Load<GameSettings>("Settings/GameSettings")); }
    static std::string Stored(const char* key) {
        return PlayerPrefs::HasKey(key) ? PlayerPrefs::GetString(key) : std::string("(none)");
    }

    // Has to stay above `game`: members are built in this order, so the folder is the content root
    // before the main scene is made. They are destroyed in reverse, so the scene goes before the
    // root is switched back.
    ContentFolder content;
    test_support::GameFixture game;
    AudioSource* music = nullptr;
};

// "Sound" and SoundStatus both record the mute, not the sound. Starting from "True", the listener
// is paused and the music silent; the first toggle stores "False" and the music plays; the second
// stores "True" and silences it again. With nothing stored the run starts unmuted, just as with
// "False".
TEST_F(SettingsManagerTest, TwoSoundTogglesReturnThePauseAndTheStoredValueToTheStart) {
    struct Case {
        const char* stored;  // "Sound" before the run, nullptr for none
        bool mutedAtStart;
    };
    for (Case c : {Case{nullptr, false}, Case{"False", false}, Case{"True", true}}) {
        // The settings asset stays loaded between passes and would carry the last pass's choice
        // over, so it is dropped before the preferences are set up.
        NewProgramRun();
        PlayerPrefs::DeleteAll();
        if (c.stored) PlayerPrefs::SetString("Sound", c.stored);
        AudioListener::SetPause(false);
        SettingsManager* menu = AddMenu();
        EXPECT_EQ(AudioListener::pause(), c.mutedAtStart) << (c.stored ? c.stored : "none");
        EXPECT_EQ(music->isPlaying(), !c.mutedAtStart);

        menu->gameObject()->SendMessage("ToggleSound");
        EXPECT_EQ(AudioListener::pause(), !c.mutedAtStart);
        EXPECT_EQ(GameSettings::Instance()->SoundStatus(), !c.mutedAtStart);
        EXPECT_EQ(Stored("Sound"), c.mutedAtStart ? "False" : "True");
        EXPECT_EQ(music->isPlaying(), c.mutedAtStart);

        menu->gameObject()->SendMessage("ToggleSound");
        EXPECT_EQ(AudioListener::pause(), c.mutedAtStart);
        EXPECT_EQ(Stored("Sound"), c.mutedAtStart ? "True" : "False");
        EXPECT_EQ(music->isPlaying(), !c.mutedAtStart);
        Destroy(menu->gameObject());
        game.Frame();
    }
}

TEST_F(SettingsManagerTest, VibrationTogglesOnThenOffAndIsStored) {
    // The cast holds because GameFixture installs a RecordingHapticsBackend; with another type of
    // backend it would be undefined behaviour.
    auto& phone = static_cast<RecordingHapticsBackend&>(Haptics::backend());
    // Nothing stored: the haptics service keeps its own default at start, even when off.
    Haptics::SetEnabled(false);
    SettingsManager* menu = AddMenu();
    EXPECT_FALSE(Haptics::enabled());
    EXPECT_EQ(Stored("Vibrate"), "(none)");

    menu->gameObject()->SendMessage("ToggleVibrate");
    EXPECT_TRUE(GameSettings::Instance()->VibrateStatue());
    EXPECT_TRUE(Haptics::enabled());
    EXPECT_EQ(Stored("Vibrate"), "True");
    // Forgets what was played up to here, so the single entry expected next belongs to the Play
    // call below.
    phone.Clear();
    Haptics::Play(HapticPreset::LightImpact);
    EXPECT_EQ(phone.played().size(), 1u);

    menu->gameObject()->SendMessage("ToggleVibrate");
    EXPECT_FALSE(GameSettings::Instance()->VibrateStatue());
    EXPECT_FALSE(Haptics::enabled());
    EXPECT_EQ(Stored("Vibrate"), "False");
    phone.Clear();
    Haptics::Play(HapticPreset::LightImpact);
    EXPECT_TRUE(phone.played().empty());
}

TEST_F(SettingsManagerTest, AStoredVibrationChoiceIsAppliedAtStart) {
    for (const char* stored : {"False", "True"}) {
        NewProgramRun();
        PlayerPrefs::SetString("Vibrate", stored);
        Haptics::SetEnabled(std::string(stored) == "False");  // the opposite of the choice
        SettingsManager* menu = AddMenu();
        EXPECT_EQ(Haptics::enabled(), std::string(stored) == "True") << stored;
        // The first toggle flips the restored choice, not the start-of-run default.
        menu->ToggleVibrate();
        // For "False", haptics are off after the start and on after this toggle. Had the toggle
        // worked from a fixed default, both passes would end the same and one of them would fail.
        EXPECT_EQ(Haptics::enabled(), std::string(stored) == "False") << stored;
        Destroy(menu->gameObject());
        game.Frame();
    }
}

TEST_F(SettingsManagerTest, LinksOpenTheirAndroidAddressesUnchanged) {
    SettingsManager* menu = AddMenu();
    // The methods are reached by name through SendMessage, so renaming one of them would not show
    // as a compile error here. The opened urls are expected in this order.
    for (const char* button : {"OpenPrivacyPolicy", "OpenAppURL", "OpenMoreGames"})
        menu->gameObject()->SendMessage(button);
    EXPECT_EQ(RecordedUrls(),
              (std::vector<std::string>{"https://crownrun.example/privacy", "https://crownrun.example/store",
                                        "https://crownrun.example/more games?from='settings';x=1"}));
}

class SettingsManagerEmptyLinkTest : public SettingsManagerTest {
protected:
    // Replaces kLinks as a whole: the privacy link is left out of this asset and keeps its
    // default, which is why kPlaceholderUrl is expected below.
    SettingsManagerEmptyLinkTest() : SettingsManagerTest(R"({"url_Android": ""})") {}
};

TEST_F(SettingsManagerEmptyLinkTest, AnEmptyLinkIsStillHandedOver) {
    SettingsManager* menu = AddMenu();
    menu->OpenAppURL();
    menu->OpenPrivacyPolicy();
    EXPECT_EQ(RecordedUrls(), (std::vector<std::string>{"", GameSettings::kPlaceholderUrl}));
}

TEST(ShippedSettings, LoadCleanlyWithHttpsLinksAndTestAds) {
    std::string previous = Resources::ContentRoot();
    Resources::SetContentRoot(CROWNRUN_CONTENT_DIR);
    {
        // The fixture lives in an inner block so that it is gone before the content root changes
        // back.
        test_support::GameFixture game;
        ResetSwitches();
        InstallRecordingUrlOpener();
        // Capturing starts before the settings are fetched here, so a message of any level logged
        // by that call fails the test.
        LogCapture log;
        GameSettings* settings = GameSettings::Instance();
        ASSERT_NE(settings, nullptr);
        EXPECT_TRUE(log.lines().empty())
            << "first line: " << (log.lines().empty() ? "" : log.lines()[0].message);
        auto* menu = game.Make("SettingsPanel")->AddComponent<SettingsManager>();
        game.Frame();
        menu->OpenPrivacyPolicy();
        menu->OpenAppURL();
        menu->OpenMoreGames();
        ASSERT_EQ(RecordedUrls().size(), 3u);
        for (const std::string& url : RecordedUrls()) {
            // rfind with start 0 can match only at the beginning, so a result of 0 means the url
            // starts with this prefix.
            EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
            EXPECT_NE(url, GameSettings::kPlaceholderUrl) << "a link of its own";
        }
        EXPECT_TRUE(settings->useTestAds);
        EXPECT_EQ(settings->GoogleMobileAdsBannerAdUnitId(), "ca-app-pub-3940256099942544/6300978111");
        EXPECT_EQ(settings->GoogleMobileAdsInterstitialAdUnitId(), "ca-app-pub-3940256099942544/1033173712");
        EXPECT_FALSE(settings->shareMessage.empty());
        ASSERT_GE(settings->notifications.size(), 2u);
        // One notification is picked at random, so this checks the title of that pick and not of
        // the whole list.
        EXPECT_FALSE(settings->GetRandomNotification().title.empty());
        ASSERT_EQ(settings->products.size(), 1u);
        const auto& product = settings->products[0];
        EXPECT_FALSE(product.FindStoreSpecificId(KORVEN::InAppPurchase::Stores::GooglePlay).id.empty());
        EXPECT_FALSE(product.FindStoreSpecificId(KORVEN::InAppPurchase::Stores::AppleAppStore).id.empty());
        EXPECT_EQ(log.Count(LogLevel::Error), 0);
        ResetSwitches();
    }
    Resources::SetContentRoot(previous);
}

}  // namespace
