// Ads: the mobile ads interface the game talks to, served by house ads.
//
// No network and no ad unit built in: the game passes its unit ids as plain texts. An
// ad asked to load becomes loaded after kLoadSeconds of real time (never at once, so
// "show before loaded" is a real state), counted by the ads service at the input
// phase of each frame; initialisation completes on the next frame. Callbacks run on the
// main thread from that service. A banner is shown once loaded unless hidden; an
// interstitial shows only once it is loaded, and showing uses it up (IsLoaded reads false
// until it is loaded again). The live ads and their state are listed by HouseAds for
// the renderer to draw; nothing here draws. A handle owns its ad: destroying the handle
// destroys the ad. While an interstitial shows, the world that showed it is paused as a
// phone pauses a game under a full-screen ad: its time scale is held at 0 and the audio
// paused; both come back as they were once the ad is closed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct InitializationStatus {
    bool ready = true;
};

class MobileAds {
public:
    /// Starts the SDK; `onComplete` is called on the next frame.
    static void Initialize(std::function<void(InitializationStatus)> onComplete);
    [[nodiscard]] static bool initialized();
};

/// What an ad request carries: nothing but the builder's defaults.
class AdRequest {
public:
    class Builder {
    public:
        [[nodiscard]] AdRequest Build() const { return AdRequest(); }
    };
};

struct AdSize {
    int width;
    int height;
    /// The standard banner, 320 x 50.
    static const AdSize Banner;
};

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

namespace detail {
struct AdSlot;
}

class BannerView {
public:
    BannerView(std::string adUnitId, AdSize size, AdPosition position);
    ~BannerView();
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

    void LoadAd(const AdRequest& request);
    void Show();
    void Hide();
    /// Removes the banner; the handle does nothing afterwards.
    void Destroy();
    [[nodiscard]] bool isLoaded() const;
    [[nodiscard]] bool isVisible() const;

private:
    std::shared_ptr<detail::AdSlot> _slot;
};

class InterstitialAd {
public:
    explicit InterstitialAd(std::string adUnitId);
    ~InterstitialAd();
    InterstitialAd(const InterstitialAd&) = delete;
    InterstitialAd& operator=(const InterstitialAd&) = delete;

    void LoadAd(const AdRequest& request);
    [[nodiscard]] bool IsLoaded() const;
    /// Shows the ad when it is loaded; does nothing otherwise.
    void Show();
    [[nodiscard]] bool isShowing() const;
    void Destroy();

private:
    std::shared_ptr<detail::AdSlot> _slot;
};

enum class AdKind { Banner, Interstitial };

/// One live ad, as the renderer sees it.
struct HouseAd {
    std::uint64_t id;
    AdKind kind;
    std::string unitId;
    AdSize size;
    AdPosition position;
    bool loaded;
    /// A banner on screen, or an interstitial showing full screen.
    bool visible;
};

class HouseAds {
public:
    static constexpr float kLoadSeconds = 0.5f;

    /// Every live ad, oldest first.
    [[nodiscard]] static std::vector<HouseAd> Live();
    /// The player closed the full-screen ad (the UI's close control).
    static void CloseInterstitials();
    /// True while an interstitial covers the screen.
    [[nodiscard]] static bool InterstitialShowing();
    /// Counts load times down and runs due callbacks (the ads service calls it).
    static void Advance(float realSeconds);
    /// Forgets every ad and the initialisation (tests).
    static void Reset();

    /// One call that took effect: "initialize", "initialized", "banner.load",
    /// "banner.loaded", "banner.show", "banner.hide", "banner.destroy",
    /// "interstitial.load", "interstitial.loaded", "interstitial.show",
    /// "interstitial.close", "interstitial.destroy"; `unit` is empty for the SDK's own.
    struct Event {
        std::string call;
        std::string unit;
    };
    using Observer = std::function<void(const Event&)>;
    static void SetObserver(Observer observer);
};

/// Registers the ads service of every world.
void RegisterAdsService();

}  // namespace engine
