// Canvas: the root of a tree of UI elements, and the two small markers that go with it.
//
// A screen-space overlay canvas covers the screen: at each frame's input phase (and when
// it becomes live, or its scaler changes) its rect transform is fitted to the Screen,
// scaled by its canvas scaler, so that world space below it is screen pixels (origin
// bottom left, y up) and its rect is the screen's size in canvas units. Keep such a
// canvas at the root of its scene. A world-space canvas stays where its transform puts
// it; its worldCamera is for the renderer.
//
// Draw order: canvases by sortingOrder (higher on top; equal ones in the order they
// became live, the later on top), and inside a canvas depth first, the object before
// its children, earlier siblings first; what draws later lies on top. A canvas nested in
// another draws as part of it. A disabled canvas draws nothing and takes no pointer.
// The canvas only lays out and orders; drawing is the renderer's.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/field_codec.h"
#include "engine/core/object.h"
#include "engine/math/math.h"

namespace engine {

class CanvasScaler;
class RectTransform;

class Canvas : public Behaviour {
public:
    enum class RenderMode { ScreenSpaceOverlay, WorldSpace };

    [[nodiscard]] RenderMode renderMode() const { return _renderMode; }
    void SetRenderMode(RenderMode mode);
    /// The camera a world-space canvas is seen through (the renderer's camera component).
    [[nodiscard]] Component* worldCamera() const { return _worldCamera.get(); }
    void SetWorldCamera(Component* camera) { _worldCamera = camera; }
    [[nodiscard]] int sortingOrder() const { return _sortingOrder; }
    void SetSortingOrder(int order) { _sortingOrder = order; }

    /// Screen pixels per canvas unit: the enabled canvas scaler's, else 1 (always 1 in
    /// world space).
    [[nodiscard]] float scaleFactor() const;
    /// True when no canvas sits above this one.
    [[nodiscard]] bool isRootCanvas() const;
    [[nodiscard]] RectTransform* rectTransform() const;

    /// Fits a screen-space root canvas to the screen now.
    void RefreshLayout();
    /// Live, enabled root canvases in draw order, the bottom one first.
    [[nodiscard]] static std::vector<Canvas*> RootCanvasesInDrawOrder();
    /// RefreshLayout on every live canvas.
    static void RefreshAll();

    static void Describe(TypeBuilder<Canvas>& t);

protected:
    void OnBecameLive() override;
    void OnStoppedLive() override;

private:
    RenderMode _renderMode = RenderMode::ScreenSpaceOverlay;
    Ref<Component> _worldCamera;
    int _sortingOrder = 0;
    bool _warnedNoRect = false;

    // The scaler beside it, its rectangle and whether a canvas sits above it, looked up
    // again only after the hierarchy changed: layout and drawing ask every frame.
    void RefreshLookups() const;
    mutable std::uint64_t _lookupStamp = 0;
    mutable Ref<CanvasScaler> _scaler;
    mutable Ref<RectTransform> _rect;
    mutable bool _root = true;
};

/// Lets the pointer hit the graphics of the canvas it sits on; without an enabled one a
/// canvas is drawn but takes no pointer.
class GraphicRaycaster : public Behaviour {};

/// Marks an object whose graphics the renderer draws; holds nothing.
class CanvasRenderer : public Component {};

template <>
struct EnumNames<Canvas::RenderMode> {
    static constexpr bool defined = true;
    static constexpr std::pair<const char*, Canvas::RenderMode> items[] = {
        {"ScreenSpaceOverlay", Canvas::RenderMode::ScreenSpaceOverlay},
        {"WorldSpace", Canvas::RenderMode::WorldSpace},
    };
};

}  // namespace engine
