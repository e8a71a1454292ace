// CanvasScaler: how big a canvas unit is on the screen. With ScaleWithScreenSize the
// canvas is laid out for referenceResolution and scaled to the screen: by its width
// (matchWidthOrHeight 0), its height (1) or a blend in between (taken on a logarithmic
// scale, so 0.5 between a twice-as-wide and a twice-as-tall screen gives 1), or so that
// the whole reference fits (Expand) or fills (Shrink). ConstantPixelSize uses
// scaleFactor as it is. Only the scaler on a canvas's own object counts.
#pragma once

#include "engine/core/component.h"
#include "engine/core/field_codec.h"
#include "engine/math/math.h"

namespace engine {

class CanvasScaler : public Behaviour {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
    enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

    [[nodiscard]] ScaleMode uiScaleMode() const { return _uiScaleMode; }
    void SetUiScaleMode(ScaleMode mode);
    [[nodiscard]] float scaleFactor() const { return _scaleFactor; }
    void SetScaleFactor(float factor);
    /// The portrait phone the game is laid out for, unless told otherwise.
    [[nodiscard]] const Vector2& referenceResolution() const { return _referenceResolution; }
    void SetReferenceResolution(const Vector2& resolution);
    [[nodiscard]] ScreenMatchMode screenMatchMode() const { return _screenMatchMode; }
    void SetScreenMatchMode(ScreenMatchMode mode);
    [[nodiscard]] float matchWidthOrHeight() const { return _matchWidthOrHeight; }
    void SetMatchWidthOrHeight(float match);

    /// Screen pixels per canvas unit on a screen of `screenSize` pixels (never 0).
    [[nodiscard]] float ScaleFor(const Vector2& screenSize) const;

    static void Describe(TypeBuilder<CanvasScaler>& t);

private:
    void Changed();

    ScaleMode _uiScaleMode = ScaleMode::ConstantPixelSize;
    float _scaleFactor = 1.0f;
    Vector2 _referenceResolution{1080.0f, 1920.0f};
    ScreenMatchMode _screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float _matchWidthOrHeight = 0.0f;
};

template <>
struct EnumNames<CanvasScaler::ScaleMode> {
    static constexpr bool defined = true;
    static constexpr std::pair<const char*, CanvasScaler::ScaleMode> items[] = {
        {"ConstantPixelSize", CanvasScaler::ScaleMode::ConstantPixelSize},
        {"ScaleWithScreenSize", CanvasScaler::ScaleMode::ScaleWithScreenSize},
    };
};

template <>
struct EnumNames<CanvasScaler::ScreenMatchMode> {
    static constexpr bool defined = true;
    static constexpr std::pair<const char*, CanvasScaler::ScreenMatchMode> items[] = {
        {"MatchWidthOrHeight", CanvasScaler::ScreenMatchMode::MatchWidthOrHeight},
        {"Expand", CanvasScaler::ScreenMatchMode::Expand},
        {"Shrink", CanvasScaler::ScreenMatchMode::Shrink},
    };
};

}  // namespace engine
