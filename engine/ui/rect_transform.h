// RectTransform: the transform of a UI element, a rectangle placed relative to its
// parent's rectangle. Adding one to an object takes the place of its plain Transform.
//
// Layout, in the parent's local space (canvas units): the anchors pick two points of the
// parent's rectangle (anchorMin, anchorMax as fractions of its width and height); the
// element's rectangle is the rectangle between them grown by sizeDelta; anchoredPosition
// is the offset of the element's pivot from the point between the anchors that the
// pivot names. The element's own rect() is given relative to its pivot.
//
// The local position is the one truth the hierarchy reads: setting anchors, pivot, size
// or offsets keeps the element's anchoredPosition and re-places every rect transform
// below it whose rectangle depends on it, so they keep theirs. Moving the element through
// the Transform calls (a tween, SetPosition) changes its anchoredPosition accordingly.
// Reparenting keeps what Transform::SetParent keeps (with worldPositionStays false, the
// local position); the anchoredPosition then means that place under the new parent.
// An element without a rect transform above it has an empty parent rectangle at its
// parent's origin. Under a screen-space overlay canvas, world space is screen pixels.
#pragma once

#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/transform.h"
#include "engine/ui/rect.h"

namespace engine {

class RectTransform : public Transform {
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };

    RectTransform() = default;

    [[nodiscard]] const Vector2& anchorMin() const { return _anchorMin; }
    [[nodiscard]] const Vector2& anchorMax() const { return _anchorMax; }
    [[nodiscard]] const Vector2& pivot() const { return _pivot; }
    [[nodiscard]] const Vector2& sizeDelta() const { return _sizeDelta; }
    [[nodiscard]] Vector2 anchoredPosition() const;
    /// Lower-left corner relative to the lower-left anchor.
    [[nodiscard]] Vector2 offsetMin() const { return anchoredPosition() - _sizeDelta * _pivot; }
    /// Upper-right corner relative to the upper-right anchor.
    [[nodiscard]] Vector2 offsetMax() const { return anchoredPosition() + _sizeDelta * (Vector2(1.0f) - _pivot); }
    /// The rectangle in the element's own space, relative to its pivot.
    [[nodiscard]] Rect rect() const;

    void SetAnchorMin(const Vector2& v);
    void SetAnchorMax(const Vector2& v);
    void SetPivot(const Vector2& v);
    void SetSizeDelta(const Vector2& v);
    void SetAnchoredPosition(const Vector2& v);
    void SetOffsetMin(const Vector2& v);
    void SetOffsetMax(const Vector2& v);
    /// Sets the width or height of rect() without touching the anchors.
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    /// Corners in world space: bottom left, top left, top right, bottom right.
    [[nodiscard]] std::array<Vector3, 4> GetWorldCorners() const;
    /// The box around the world corners' x and y. Under a screen-space overlay canvas this
    /// is the element's rectangle in screen pixels (for a world-space canvas the camera's
    /// projection belongs to the renderer).
    [[nodiscard]] Rect ScreenRectangle() const;
    /// Where a screen point meets the element's plane, in its own space; false when the
    /// element is seen edge-on.
    [[nodiscard]] bool ScreenPointToLocal(const Vector2& screenPoint, Vector2& local) const;
    [[nodiscard]] bool ContainsScreenPoint(const Vector2& screenPoint) const;

    static void Describe(TypeBuilder<RectTransform>& t);

private:
    friend class Canvas;
    using Placement = std::vector<std::pair<RectTransform*, Vector2>>;

    [[nodiscard]] Rect ParentRect() const;
    [[nodiscard]] Vector2 AnchorReference() const;
    void PlaceAt(const Vector2& anchoredPosition);
    void CollectDescendants(Placement& out) const;
    // Runs `change`, then puts this element at `ownAnchoredPosition` and every dependent
    // element below it back at its anchoredPosition from before.
    void ChangeLayout(const std::function<void()>& change, const Vector2& ownAnchoredPosition);

    Vector2 _anchorMin{0.5f};
    Vector2 _anchorMax{0.5f};
    Vector2 _pivot{0.5f};
    Vector2 _sizeDelta{100.0f};
};

}  // namespace engine
