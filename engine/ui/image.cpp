/*
 * Works out which rectangle an image covers and which part of the sprite appears in it. The
 * sprite's pixel size gives the proportions for the aspect fit, and a fill then cuts the fitted
 * rectangle and the sprite fractions by the same share, so the visible part is not stretched.
 */
#include "engine/ui/image.h"

#include "engine/core/type_builder.h"
#include "engine/ui/rect_transform.h"

namespace engine {

Vector2 Image::spritePixelSize() const {
    const Sprite* s = _sprite.get();
    if (!s) return Vector2(0.0f);
    // z and w hold the width and height; a sprite rectangle without a positive area means the
    // whole texture.
    if (s->rect.z > 0.0f && s->rect.w > 0.0f) return {s->rect.z, s->rect.w};
    if (const Texture* texture = s->texture.get())
        return {static_cast<float>(texture->width), static_cast<float>(texture->height)};
    return Vector2(0.0f);
}

void Image::SetNativeSize() {
    RectTransform* rt = rectTransform();
    Vector2 size = spritePixelSize();
    // With no usable sprite size the element keeps the size it has.
    if (!rt || size.x <= 0.0f || size.y <= 0.0f) return;
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, size.x);
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, size.y);
}

Image::Geometry Image::DrawnGeometry() const {
    Geometry g;
    if (RectTransform* rt = rectTransform()) g.rect = rt->rect();
    Vector2 native = spritePixelSize();
    if (_preserveAspect && native.x > 0.0f && native.y > 0.0f && g.rect.width > 0.0f && g.rect.height > 0.0f) {
        float spriteAspect = native.x / native.y;
        Vector2 center = g.rect.center();
        // A square sprite in a 200 x 100 rectangle at x 0 is narrowed to 100 x 100, and recentring
        // moves x to 50.
        if (g.rect.width / g.rect.height > spriteAspect) g.rect.width = g.rect.height * spriteAspect;
        else g.rect.height = g.rect.width / spriteAspect;
        g.rect.x = center.x - g.rect.width * 0.5f;
        g.rect.y = center.y - g.rect.height * 0.5f;
    }
    if (_type == Type::Filled) {
        float amount = fillAmount();
        // Any origin other than 1 fills from the near side, left or bottom.
        bool fromFar = _fillOrigin == 1;
        if (_fillMethod == FillMethod::Horizontal) {
            float shown = g.rect.width * amount;
            // At amount 0.25 and width 100, a far fill moves x by 75, keeps a width of 25 and
            // starts the sprite at 0.75. A near fill leaves x alone and ends the sprite at 0.25.
            if (fromFar) {
                g.rect.x += g.rect.width - shown;
                g.uv.x = 1.0f - amount;
            } else {
                g.uv.z = amount;
            }
            g.rect.width = shown;
        } else {
            float shown = g.rect.height * amount;
            if (fromFar) {
                g.rect.y += g.rect.height - shown;
                g.uv.y = 1.0f - amount;
            } else {
                g.uv.w = amount;
            }
            g.rect.height = shown;
        }
    }
    return g;
}

void Image::Describe(TypeBuilder<Image>& t) {
    t.Field("sprite", &Image::_sprite)
        .Field("preserveAspect", &Image::_preserveAspect)
        .Field("type", &Image::_type)
        .Field("fillMethod", &Image::_fillMethod)
        .Field("fillOrigin", &Image::_fillOrigin)
        .Field("fillAmount", &Image::_fillAmount);
}

}  // namespace engine
