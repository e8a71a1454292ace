/*
 * Turns an ad's size in units, or the close control's fixed one, into a rectangle in screen
 * pixels. Banner and InterstitialClose both scale by Density, then keep clear of the safe insets,
 * which are taken as pixels and not scaled. Nothing is stored, so each call follows the current
 * insets and live ads.
 */
#include "engine/render/house_ad_layout.h"

#include "engine/ui/screen.h"

namespace engine {
namespace {

constexpr float kPhoneWidthUnits = 360.0f;
constexpr float kCloseSize = 40.0f;    // units
constexpr float kCloseMargin = 12.0f;  // units

}  // namespace

// A screen 1080 pixels wide gives 3, which makes a 320 x 50 banner 960 x 150 pixels. A width of
// zero or less gives 1.
float HouseAdLayout::Density(const Vector2& screen) {
    return screen.x > 0.0f ? screen.x / kPhoneWidthUnits : 1.0f;
}

Rect HouseAdLayout::Banner(const HouseAd& ad, const Vector2& screen) {
    const float d = Density(screen);
    const float w = static_cast<float>(ad.size.width) * d, h = static_cast<float>(ad.size.height) * d;
    // Within the safe area, as a phone's ad service places it: clear of a notch or a home bar.
    const Screen::Insets safe = Screen::safeInsets();
    const float left = safe.left, right = screen.x - safe.right - w;
    // `left` and `right` both place the banner's left edge, so its width is already taken off: 960
    // pixels on 1080 without insets gives 0 and 120, hence 60 here.
    const float centre = left + (right - left) * 0.5f;
    const float bottom = safe.bottom, top = screen.y - safe.top - h;
    const float middle = bottom + (top - bottom) * 0.5f;
    switch (ad.position) {
        case AdPosition::Top: return {centre, top, w, h};
        case AdPosition::Bottom: return {centre, bottom, w, h};
        case AdPosition::TopLeft: return {left, top, w, h};
        case AdPosition::TopRight: return {right, top, w, h};
        case AdPosition::BottomLeft: return {left, bottom, w, h};
        case AdPosition::BottomRight: return {right, bottom, w, h};
        case AdPosition::Center: return {centre, middle, w, h};
    }
    // Reached only by a position outside the cases above.
    return {centre, bottom, w, h};
}

Rect HouseAdLayout::InterstitialClose(const Vector2& screen) {
    const float d = Density(screen);
    const float size = kCloseSize * d, margin = kCloseMargin * d;
    const Screen::Insets safe = Screen::safeInsets();  // never under a notch
    return {screen.x - safe.right - margin - size, screen.y - safe.top - margin - size, size, size};
}

bool HouseAdLayout::InterstitialShowing() {
    for (const HouseAd& ad : HouseAds::Live())
        if (ad.kind == AdKind::Interstitial && ad.visible) return true;
    return false;
}

}  // namespace engine
