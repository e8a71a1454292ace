// The banner at the bottom of the screen and one interstitial kept ready to show. Both
// are requested once when the manager starts and are owned by it until it is destroyed;
// a shown interstitial is not requested again. A manager that survives reloads
// (_persistent) serves the whole session: a copy that starts while it lives removes
// itself, so a session has one banner and one interstitial. The ad unit ids are scene data: a
// manager made on demand (no AdManager in the scene) has none, and the ads SDK refuses
// its loads with a warning.
#pragma once

#include <memory>
#include <string>

#include "engine/platform/ads.h"
#include "utilities/singleton.h"

class AdManager : public KORVEN::Singleton<AdManager> {
public:
    std::unique_ptr<engine::BannerView> bannerView;
    std::unique_ptr<engine::InterstitialAd> interstitial;
    std::string _bannerAdUnitId;
    std::string _interstitialAdUnitId;

    void RequestBanner();
    void RequestInterstitial();
    /// Shows the interstitial when it has loaded; nothing otherwise.
    void ShowInterstitial();

    static void Describe(engine::TypeBuilder<AdManager>& t);

protected:
    void Start() override;
    void OnDestroy() override;
};
