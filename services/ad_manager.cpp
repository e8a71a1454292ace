#include "services/ad_manager.h"

#include "engine/core/log.h"
#include "engine/core/world.h"

void AdManager::Start() {
    // A manager that outlives reloads keeps the session's ads: the copy a reloaded scene
    // brings along stands down before it asks for a banner and an interstitial of its own.
    if (AdManager* kept = Instance(); kept && kept != this) {
        engine::Destroy(gameObject());
        return;
    }
    // Ads are requested at once, without waiting for the SDK to report it is ready.
    engine::MobileAds::Initialize([](engine::InitializationStatus) {});
    RequestBanner();
    RequestInterstitial();
}

void AdManager::OnDestroy() {
    bannerView.reset();
    interstitial.reset();
}

void AdManager::RequestBanner() {
    bannerView = std::make_unique<engine::BannerView>(_bannerAdUnitId, engine::AdSize::Banner,
                                                      engine::AdPosition::Bottom);
    bannerView->LoadAd(engine::AdRequest::Builder().Build());
}

void AdManager::RequestInterstitial() {
    interstitial = std::make_unique<engine::InterstitialAd>(_interstitialAdUnitId);
    interstitial->LoadAd(engine::AdRequest::Builder().Build());
}

void AdManager::ShowInterstitial() {
    if (!interstitial || !interstitial->IsLoaded()) return;
    engine::Log::Info("Showing Interstitial ad");
    interstitial->Show();
}

void AdManager::Describe(engine::TypeBuilder<AdManager>& t) {
    DescribeSingleton(t);
    t.Field("_bannerAdUnitId", &AdManager::_bannerAdUnitId)
        .Field("_interstitialAdUnitId", &AdManager::_interstitialAdUnitId)
        .Method("RequestBanner", &AdManager::RequestBanner)
        .Method("RequestInterstitial", &AdManager::RequestInterstitial)
        .Method("ShowInterstitial", &AdManager::ShowInterstitial);
}
