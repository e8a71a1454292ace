#include "services/ad_manager.h"

#include "engine/core/log.h"

void AdManager::Start() {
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
