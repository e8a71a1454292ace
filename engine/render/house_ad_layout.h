// Where the house ads sit on the screen: the renderer draws them there and the window's
// input closes the interstitial through its close control. Sizes are in density-
// independent units of a 360-unit-wide phone, so a 320 x 50 banner spans most of the
// screen's width whatever its pixels. Both keep inside the Screen's safe insets. Screen
// points: origin bottom left, y up.
#pragma once

#include "engine/math/math.h"
#include "engine/platform/ads.h"
#include "engine/ui/rect.h"

namespace engine {

class HouseAdLayout {
public:
    /// Screen pixels per density-independent unit.
    [[nodiscard]] static float Density(const Vector2& screen);
    /// A banner's rectangle at its position.
    [[nodiscard]] static Rect Banner(const HouseAd& ad, const Vector2& screen);
    /// The interstitial's close control, at the top right.
    [[nodiscard]] static Rect InterstitialClose(const Vector2& screen);
    /// True while an interstitial covers the screen.
    [[nodiscard]] static bool InterstitialShowing();
};

}  // namespace engine
