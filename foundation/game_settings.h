// The game's settings asset: links of the settings menu, share text, the ad networks'
// set-up, the product catalogue and notification texts, and at run time the sound and
// vibration switches. Reached through GameSettings::Instance().
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "engine/core/type_builder.h"
#include "engine/render/texture.h"
#include "foundation/singleton_scriptable.h"

namespace KORVEN {

enum class AdType { IronSourceMediation = 0, AppLovin = 1, AppLovinMax = 2, GoogleAdMob = 3 };

struct Notification {
    std::string title;
    std::string message;
    static void Describe(engine::TypeBuilder<Notification>& t);
};

struct FireTime {
    double delaySeconds = 0.0;
    double delayMinutes = 0.0;
    double delayHours = 0.0;
    /// Now plus the three delays.
    [[nodiscard]] std::chrono::system_clock::time_point Delay() const;
    static void Describe(engine::TypeBuilder<FireTime>& t);
};

namespace InAppPurchase {

enum class ProductType { Consumable = 0, NonConsumable = 1, Subscription = 2 };
enum class Stores { GooglePlay = 0, AppleAppStore = 1 };

struct StoreSpecificId {
    Stores store = Stores::GooglePlay;
    std::string id;
    StoreSpecificId() = default;
    StoreSpecificId(Stores s, std::string i) : store(s), id(std::move(i)) {}
    static void Describe(engine::TypeBuilder<StoreSpecificId>& t);
};

struct Product {
    std::string productName;
    ProductType productType = ProductType::Consumable;
    std::string price;
    std::string description;
    std::vector<StoreSpecificId> storeSpecificIds;
    bool isEditingAdvanced = true;

    /// The first entry when its store matches, otherwise the second; an empty entry (with
    /// an error logged) when the list is too short for that.
    [[nodiscard]] StoreSpecificId FindStoreSpecificId(Stores store) const;
    static void Describe(engine::TypeBuilder<Product>& t);
};

}  // namespace InAppPurchase

class GameSettings : public SingletonScriptable<GameSettings> {
public:
    static constexpr const char* kPlaceholderUrl = "https://crownrun.example/";

    bool soundStatus = false;
    bool vibrateStatus = false;
    std::string url_Android_PrivacyPolicy = kPlaceholderUrl;
    std::string url_iOS_PrivacyPolicy = kPlaceholderUrl;
    std::string url_Android = kPlaceholderUrl;
    std::string url_iOS = kPlaceholderUrl;
    std::string url_Android_MoreGames = kPlaceholderUrl;
    std::string url_iOS_MoreGames = kPlaceholderUrl;
    engine::Ref<engine::Texture> shareImage;
    std::string shareMessage = "Hey, Check this game out.";
    std::string bundleIdentifier;
    std::string productName;
    AdType adType = AdType::IronSourceMediation;
    bool useTestAds = false;
    std::string googleMobileAdsInterstitialAndroid;
    std::string googleMobileAdsRewardedAndroid;
    std::string googleMobileAdsBannerAndroid;
    std::string googleMobileAdsInterstitialiOS;
    std::string googleMobileAdsRewardediOS;
    std::string googleMobileAdsBanneriOS;
    std::string appLovinSdkKey;
    std::string ironSourceAppKeyAndroid;
    std::string ironSourceAppKeyiOS;
    std::string ironSourceAndroidGoogleAppKey;
    std::string appLovinMaxSdkKey;
    std::string appLovinMaxInterstitialAndroid;
    std::string appLovinMaxRewardedAndroid;
    std::string appLovinMaxBannerAndroid;
    std::string appLovinMaxInterstitialiOS;
    std::string appLovinMaxRewardediOS;
    std::string appLovinMaxBanneriOS;
    std::vector<InAppPurchase::Product> products;
    std::vector<Notification> notifications;
    std::vector<double> notificationFireTimes;

    [[nodiscard]] bool SoundStatus() const { return soundStatus; }
    /// Sets the switch and stores it under "Sound" as "True" or "False".
    void SoundStatus(bool value);
    [[nodiscard]] bool VibrateStatue() const { return vibrateStatus; }
    /// Sets the switch and stores it under "Vibrate" as "True" or "False".
    void VibrateStatue(bool value);

    [[nodiscard]] const std::string& PrivacyPolicy() const { return url_Android_PrivacyPolicy; }
    [[nodiscard]] const std::string& AppUrl() const { return url_Android; }
    [[nodiscard]] const std::string& MoreGames() const { return url_Android_MoreGames; }
    [[nodiscard]] std::string ShareImageName() const;
    [[nodiscard]] std::string GoogleMobileAdsInterstitialAdUnitId() const;
    [[nodiscard]] std::string GoogleMobileAdsRewardedAdUnitId() const;
    [[nodiscard]] std::string GoogleMobileAdsBannerAdUnitId() const;
    [[nodiscard]] const std::string& IronSourceAppKey() const { return ironSourceAppKeyAndroid; }
    [[nodiscard]] const std::string& AppLovinMaxInterstitialAdUnitId() const { return appLovinMaxInterstitialAndroid; }
    [[nodiscard]] const std::string& AppLovinMaxRewardedAdUnitId() const { return appLovinMaxRewardedAndroid; }
    [[nodiscard]] const std::string& AppLovinMaxBannerAdUnitId() const { return appLovinMaxBannerAndroid; }
    /// A notification picked at random; an empty one (with an error logged) when the list
    /// is empty.
    [[nodiscard]] Notification GetRandomNotification() const;

    static void Describe(engine::TypeBuilder<GameSettings>& t);

protected:
    // A player who switched sound or vibration off expects it off next time.
    void OnAdopted() override;
};

}  // namespace KORVEN

namespace engine {
template <>
struct EnumNames<KORVEN::AdType> {
    static constexpr bool defined = true;
    static constexpr std::pair<const char*, KORVEN::AdType> items[] = {
        {"IronSourceMediation", KORVEN::AdType::IronSourceMediation},
        {"AppLovin", KORVEN::AdType::AppLovin},
        {"AppLovinMax", KORVEN::AdType::AppLovinMax},
        {"GoogleAdMob", KORVEN::AdType::GoogleAdMob}};
};
template <>
struct EnumNames<KORVEN::InAppPurchase::ProductType> {
    static constexpr bool defined = true;
    static constexpr std::pair<const char*, KORVEN::InAppPurchase::ProductType> items[] = {
        {"Consumable", KORVEN::InAppPurchase::ProductType::Consumable},
        {"NonConsumable", KORVEN::InAppPurchase::ProductType::NonConsumable},
        {"Subscription", KORVEN::InAppPurchase::ProductType::Subscription}};
};
template <>
struct EnumNames<KORVEN::InAppPurchase::Stores> {
    static constexpr bool defined = true;
    static constexpr std::pair<const char*, KORVEN::InAppPurchase::Stores> items[] = {
        {"GooglePlay", KORVEN::InAppPurchase::Stores::GooglePlay},
        {"AppleAppStore", KORVEN::InAppPurchase::Stores::AppleAppStore}};
};
}  // namespace engine
