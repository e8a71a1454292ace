/*
 * Supplies the run-time side of the settings asset. The sound and vibration setters write through
 * to the stored preferences as text, and OnAdopted reads that text back when the asset is first
 * reached. The rest derives values from the asset's fields on each call: ad unit ids, a share
 * image name, a random notification, a fire time and a product's store entry. The Describe
 * functions at the end pair each listed field with the name it is registered under.
 */
#include "foundation/game_settings.h"

#include "engine/core/application.h"
#include "engine/core/random.h"
#include "engine/prefs/prefs.h"

namespace KORVEN {
namespace {
// The mobile ads SDK's published test ad units.
constexpr const char* kTestInterstitial = "ca-app-pub-3940256099942544/1033173712";
constexpr const char* kTestRewarded = "ca-app-pub-3940256099942544/5224354917";
constexpr const char* kTestBanner = "ca-app-pub-3940256099942544/6300978111";

// OnAdopted compares the stored text with "True" exactly, capital included, so a change of
// spelling here must be made there too, and values already stored would then read as false.
const char* BoolText(bool v) { return v ? "True" : "False"; }
}  // namespace

// Memory is updated first and the stored text is made from it, so the two agree after every call,
// even when the value has not changed.
void GameSettings::SoundStatus(bool value) {
    soundStatus = value;
    engine::PlayerPrefs::SetString("Sound", BoolText(soundStatus));
}

void GameSettings::VibrateStatue(bool value) {
    vibrateStatus = value;
    engine::PlayerPrefs::SetString("Vibrate", BoolText(vibrateStatus));
}

// Runs from Instance() on adoption, for a found asset as well as one made in memory. The HasKey
// checks keep the current value when nothing was ever stored; without them a missing key would be
// compared as text and could overwrite it. Any stored text other than "True" turns the switch off.
void GameSettings::OnAdopted() {
    // Read only: restoring writes nothing back.
    if (engine::PlayerPrefs::HasKey("Sound")) soundStatus = engine::PlayerPrefs::GetString("Sound") == "True";
    if (engine::PlayerPrefs::HasKey("Vibrate")) vibrateStatus = engine::PlayerPrefs::GetString("Vibrate") == "True";
}

// Uses the application's own product name, not this asset's productName field: an application
// called Demo gives Demo.png.
std::string GameSettings::ShareImageName() const { return engine::Format("{0}.png", engine::Application::productName()); }

// With useTestAds set, the asset's own id is ignored; otherwise the Android field is returned as
// it is, so a field left blank gives an empty string. The rewarded and banner versions follow the
// same rule, and none of the three reads the iOS fields.
std::string GameSettings::GoogleMobileAdsInterstitialAdUnitId() const {
    return useTestAds ? kTestInterstitial : googleMobileAdsInterstitialAndroid;
}
std::string GameSettings::GoogleMobileAdsRewardedAdUnitId() const {
    return useTestAds ? kTestRewarded : googleMobileAdsRewardedAndroid;
}
std::string GameSettings::GoogleMobileAdsBannerAdUnitId() const {
    return useTestAds ? kTestBanner : googleMobileAdsBannerAndroid;
}

Notification GameSettings::GetRandomNotification() const {
    // Without this check the index below would be taken from an empty vector. The caller gets a
    // notification with blank title and message instead, so it can test for that.
    if (notifications.empty()) {
        engine::Log::Error("GameSettings: GetRandomNotification needs at least one notification.");
        return {};
    }
    // Relies on Range leaving out its upper bound: with 3 notifications the index has to stay
    // within 0 to 2.
    return notifications[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(notifications.size())))];
}

// Reads the clock on every call, so two calls on the same object give different times; keep the
// result if one fixed moment is needed.
std::chrono::system_clock::time_point FireTime::Delay() const {
    using namespace std::chrono;
    // The three parts add up and may be fractions: 30 seconds, 5 minutes and 2 hours make 30 + 300
    // + 7200 = 7530 seconds, and half a minute counts as 30.
    double seconds = delaySeconds + delayMinutes * 60.0 + delayHours * 3600.0;
    // The cast is required because a duration held in double does not convert implicitly to the
    // clock's integer ticks; any part of a tick is cut off.
    return system_clock::now() + duration_cast<system_clock::duration>(duration<double>(seconds));
}

namespace InAppPurchase {

// Looks at no more than two entries. Given only a GooglePlay entry, a request for AppleAppStore
// logs the error and returns a default entry, whose store still reads GooglePlay; the empty id is
// what tells a caller that nothing was found.
StoreSpecificId Product::FindStoreSpecificId(Stores store) const {
    if (!storeSpecificIds.empty() && storeSpecificIds[0].store == store) return storeSpecificIds[0];
    if (storeSpecificIds.size() < 2) {
        engine::Log::Error("Product '" + productName + "' has no store entry for the store asked for.");
        return {};
    }
    // Position decides here, not the store field: the entry is returned without comparing its
    // store, so the order and content of the list matter.
    return storeSpecificIds[1];
}

void StoreSpecificId::Describe(engine::TypeBuilder<StoreSpecificId>& t) {
    t.Field("store", &StoreSpecificId::store).Field("id", &StoreSpecificId::id);
}

// The strings are independent of the member names: renaming a member leaves its registered name as
// it was, and the two have to be kept in step by hand.
void Product::Describe(engine::TypeBuilder<Product>& t) {
    t.Field("productName", &Product::productName)
        .Field("productType", &Product::productType)
        .Field("price", &Product::price)
        .Field("description", &Product::description)
        .Field("storeSpecificIds", &Product::storeSpecificIds)
        .Field("isEditingAdvanced", &Product::isEditingAdvanced);
}

}  // namespace InAppPurchase

void Notification::Describe(engine::TypeBuilder<Notification>& t) {
    t.Field("title", &Notification::title).Field("message", &Notification::message);
}

void FireTime::Describe(engine::TypeBuilder<FireTime>& t) {
    t.Field("delaySeconds", &FireTime::delaySeconds)
        .Field("delayMinutes", &FireTime::delayMinutes)
        .Field("delayHours", &FireTime::delayHours);
}

void GameSettings::Describe(engine::TypeBuilder<GameSettings>& t) {
    // The two switches live in memory only and are not part of the asset.
    t.Field("url_Android_PrivacyPolicy", &GameSettings::url_Android_PrivacyPolicy)
        .Field("url_iOS_PrivacyPolicy", &GameSettings::url_iOS_PrivacyPolicy)
        .Field("url_Android", &GameSettings::url_Android)
        .Field("url_iOS", &GameSettings::url_iOS)
        .Field("url_Android_MoreGames", &GameSettings::url_Android_MoreGames)
        .Field("url_iOS_MoreGames", &GameSettings::url_iOS_MoreGames)
        .Field("shareImage", &GameSettings::shareImage)
        .Field("shareMessage", &GameSettings::shareMessage)
        .Field("bundleIdentifier", &GameSettings::bundleIdentifier)
        .Field("productName", &GameSettings::productName)
        .Field("adType", &GameSettings::adType)
        .Field("useTestAds", &GameSettings::useTestAds)
        .Field("googleMobileAdsInterstitialAndroid", &GameSettings::googleMobileAdsInterstitialAndroid)
        .Field("googleMobileAdsRewardedAndroid", &GameSettings::googleMobileAdsRewardedAndroid)
        .Field("googleMobileAdsBannerAndroid", &GameSettings::googleMobileAdsBannerAndroid)
        .Field("googleMobileAdsInterstitialiOS", &GameSettings::googleMobileAdsInterstitialiOS)
        .Field("googleMobileAdsRewardediOS", &GameSettings::googleMobileAdsRewardediOS)
        .Field("googleMobileAdsBanneriOS", &GameSettings::googleMobileAdsBanneriOS)
        .Field("appLovinSdkKey", &GameSettings::appLovinSdkKey)
        .Field("ironSourceAppKeyAndroid", &GameSettings::ironSourceAppKeyAndroid)
        .Field("ironSourceAppKeyiOS", &GameSettings::ironSourceAppKeyiOS)
        .Field("ironSourceAndroidGoogleAppKey", &GameSettings::ironSourceAndroidGoogleAppKey)
        .Field("appLovinMaxSdkKey", &GameSettings::appLovinMaxSdkKey)
        .Field("appLovinMaxInterstitialAndroid", &GameSettings::appLovinMaxInterstitialAndroid)
        .Field("appLovinMaxRewardedAndroid", &GameSettings::appLovinMaxRewardedAndroid)
        .Field("appLovinMaxBannerAndroid", &GameSettings::appLovinMaxBannerAndroid)
        .Field("appLovinMaxInterstitialiOS", &GameSettings::appLovinMaxInterstitialiOS)
        .Field("appLovinMaxRewardediOS", &GameSettings::appLovinMaxRewardediOS)
        .Field("appLovinMaxBanneriOS", &GameSettings::appLovinMaxBanneriOS)
        .Field("products", &GameSettings::products)
        .Field("notifications", &GameSettings::notifications)
        .Field("notificationFireTimes", &GameSettings::notificationFireTimes);
}

}  // namespace KORVEN
