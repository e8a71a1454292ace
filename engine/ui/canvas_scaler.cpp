/*
 * Turns the scaler's settings and a screen size into one scale number, which the canvas reads when
 * it lays itself out. Each setter stores its value and then has the canvas on the same object
 * refit at once.
 */
#include "engine/ui/canvas_scaler.h"

#include <algorithm>
#include <cmath>

#include "engine/core/type_builder.h"
#include "engine/ui/canvas.h"

namespace engine {

void CanvasScaler::SetUiScaleMode(ScaleMode mode) {
    _uiScaleMode = mode;
    Changed();
}

void CanvasScaler::SetScaleFactor(float factor) {
    _scaleFactor = factor;
    Changed();
}

void CanvasScaler::SetReferenceResolution(const Vector2& resolution) {
    _referenceResolution = resolution;
    Changed();
}

void CanvasScaler::SetScreenMatchMode(ScreenMatchMode mode) {
    _screenMatchMode = mode;
    Changed();
}

void CanvasScaler::SetMatchWidthOrHeight(float match) {
    _matchWidthOrHeight = Clamp01(match);
    Changed();
}

void CanvasScaler::Changed() {
    // Without an object there is no canvas to look for; the stored value is then used at the next
    // layout.
    if (!gameObject()) return;
    if (auto* canvas = GetComponent<Canvas>()) canvas->RefreshLayout();
}

float CanvasScaler::ScaleFor(const Vector2& screenSize) const {
    float scale = _scaleFactor;
    // Both sizes must be positive for the ratios and logarithms below; otherwise the plain scale
    // factor stands.
    if (_uiScaleMode == ScaleMode::ScaleWithScreenSize && _referenceResolution.x > 0.0f && _referenceResolution.y > 0.0f &&
        screenSize.x > 0.0f && screenSize.y > 0.0f) {
        float byWidth = screenSize.x / _referenceResolution.x;
        float byHeight = screenSize.y / _referenceResolution.y;
        switch (_screenMatchMode) {
            case ScreenMatchMode::MatchWidthOrHeight: {
                // Clamped again because the field is also exposed through Describe, which bypasses
                // the setter.
                float match = Clamp01(_matchWidthOrHeight);
                // With a 1080 x 1920 reference on a 2160 x 1920 screen the ratios are 2 and 1, so
                // a match of 0.5 gives 2 to the power 0.5, about 1.41.
                scale = std::exp2((1.0f - match) * std::log2(byWidth) + match * std::log2(byHeight));
                break;
            }
            case ScreenMatchMode::Expand:
                // For the same ratios of 2 and 1, Expand takes 1 and Shrink takes 2.
                scale = std::min(byWidth, byHeight);
                break;
            case ScreenMatchMode::Shrink:
                scale = std::max(byWidth, byHeight);
                break;
        }
    }
    // A zero or negative scale would fold the canvas away; fall back to one pixel a unit.
    return scale > 0.0f && std::isfinite(scale) ? scale : 1.0f;
}

void CanvasScaler::Describe(TypeBuilder<CanvasScaler>& t) {
    t.Field("uiScaleMode", &CanvasScaler::_uiScaleMode)
        .Field("scaleFactor", &CanvasScaler::_scaleFactor)
        .Field("referenceResolution", &CanvasScaler::_referenceResolution)
        .Field("screenMatchMode", &CanvasScaler::_screenMatchMode)
        .Field("matchWidthOrHeight", &CanvasScaler::_matchWidthOrHeight);
}

}  // namespace engine
