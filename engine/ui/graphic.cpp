#include "engine/ui/graphic.h"

#include "engine/core/game_object.h"
#include "engine/core/type_builder.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace engine {

Color Graphic::drawnColor() const {
    return {_color.r * _tint.r, _color.g * _tint.g, _color.b * _tint.b, _color.a * _tint.a};
}

RectTransform* Graphic::rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }

Canvas* Graphic::canvas() const { return gameObject() ? gameObject()->GetComponentInParent<Canvas>(true) : nullptr; }

bool Graphic::IsDrawn() const {
    if (!isActiveAndEnabled() || !rectTransform()) return false;
    Canvas* c = canvas();
    return c && c->enabled();
}

bool Graphic::IsRaycastHit(const Vector2& screenPoint) const {
    return _raycastTarget && IsDrawn() && rectTransform()->ContainsScreenPoint(screenPoint);
}

void Graphic::Describe(TypeBuilder<Graphic>& t) {
    t.Field("color", &Graphic::_color).Field("raycastTarget", &Graphic::_raycastTarget);
}

}  // namespace engine
