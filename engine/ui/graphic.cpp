/*
 * Answers whether a graphic is drawn, whether a point hits it and in what colour it shows. The
 * checks share a cached rectangle and canvas, which are looked up again only when the hierarchy
 * stamp has moved.
 */
#include "engine/ui/graphic.h"

#include "engine/core/game_object.h"
#include "engine/core/type_builder.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace engine {

Color Graphic::drawnColor() const {
    // Multiplies channel by channel, alpha included: an alpha of 0.5 under a tint alpha of 0.5
    // gives 0.25.
    return {_color.r * _tint.r, _color.g * _tint.g, _color.b * _tint.b, _color.a * _tint.a};
}

void Graphic::RefreshLookups() const {
    if (_lookupStamp == GameObject::hierarchyStamp()) return;
    _lookupStamp = GameObject::hierarchyStamp();
    _rect = Ref<RectTransform>(dynamic_cast<RectTransform*>(transform()));
    _canvas = Ref<Canvas>(gameObject() ? gameObject()->GetComponentInParent<Canvas>(true) : nullptr);
}

RectTransform* Graphic::rectTransform() const {
    RefreshLookups();
    return _rect.get();
}

Canvas* Graphic::canvas() const {
    RefreshLookups();
    return _canvas.get();
}

bool Graphic::IsDrawn() const {
    if (!isActiveAndEnabled() || !rectTransform()) return false;
    Canvas* c = canvas();
    return c && c->enabled();
}

bool Graphic::IsRaycastHit(const Vector2& screenPoint) const {
    // IsDrawn must come before the rectangle test, as it rules out a null rect transform.
    return _raycastTarget && IsDrawn() && rectTransform()->ContainsScreenPoint(screenPoint);
}

void Graphic::Describe(TypeBuilder<Graphic>& t) {
    t.Field("color", &Graphic::_color).Field("raycastTarget", &Graphic::_raycastTarget);
}

}  // namespace engine
