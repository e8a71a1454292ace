// Graphic: the base of what a canvas draws (images, labels). It holds the colour, whether
// the pointer can hit it, and the tint a selectable control lays over it. A graphic is
// drawn and hit only while it is enabled, its object is active, it has a rect transform
// and it sits under an enabled canvas; a disabled graphic hides and blocks nothing.
// Graphics hold state only; they never draw or load anything themselves.
#pragma once

#include <cstdint>

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace engine {

class Canvas;
class RectTransform;

class Graphic : public Behaviour {
public:
    [[nodiscard]] const Color& color() const { return _color; }
    void SetColor(const Color& color) { _color = color; }
    /// Whether the pointer stops at this graphic (what lies below it gets nothing).
    [[nodiscard]] bool raycastTarget() const { return _raycastTarget; }
    void SetRaycastTarget(bool target) { _raycastTarget = target; }
    /// The colour to draw: color times the tint of a control that targets this graphic.
    [[nodiscard]] Color drawnColor() const;
    /// Set by a selectable control that targets this graphic (white: no tint).
    void SetTint(const Color& tint) { _tint = tint; }

    [[nodiscard]] RectTransform* rectTransform() const;
    /// The nearest canvas on this object or above it, or nullptr.
    [[nodiscard]] Canvas* canvas() const;
    /// Drawn now (see the header comment).
    [[nodiscard]] bool IsDrawn() const;
    /// Drawn, a raycast target, and its rectangle holds the screen point.
    [[nodiscard]] bool IsRaycastHit(const Vector2& screenPoint) const;

    static void Describe(TypeBuilder<Graphic>& t);

protected:
    Graphic() = default;

    Color _color = Color::White();
    bool _raycastTarget = true;

private:
    Color _tint = Color::White();
    // Its rectangle and the canvas above, looked up again only after the hierarchy
    // changed: drawing and every pointer hit test ask for them.
    void RefreshLookups() const;
    mutable std::uint64_t _lookupStamp = 0;
    mutable Ref<RectTransform> _rect;
    mutable Ref<Canvas> _canvas;
};

}  // namespace engine
