// Image: a graphic that shows a sprite (or a plain colour without one) in its rect
// transform's rectangle. With preserveAspect the sprite keeps its proportions, fitted
// and centred in the rectangle. A Filled image shows only the fillAmount part of itself,
// cut along its fill method from its fill origin (Horizontal: 0 = from the left, 1 =
// from the right; Vertical: 0 = from the bottom, 1 = from the top). The whole rectangle
// takes the pointer, whatever is filled. Drawing is the renderer's; this holds the state
// and works out the drawn geometry.
#pragma once

#include "engine/core/field_codec.h"
#include "engine/core/object.h"
#include "engine/render/texture.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect.h"

namespace engine {

class Image : public Graphic {
public:
    enum class Type { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical };

    [[nodiscard]] Sprite* sprite() const { return _sprite.get(); }
    void SetSprite(Sprite* sprite) { _sprite = sprite; }
    [[nodiscard]] bool preserveAspect() const { return _preserveAspect; }
    void SetPreserveAspect(bool preserve) { _preserveAspect = preserve; }
    [[nodiscard]] Type type() const { return _type; }
    void SetType(Type type) { _type = type; }
    [[nodiscard]] FillMethod fillMethod() const { return _fillMethod; }
    void SetFillMethod(FillMethod method) { _fillMethod = method; }
    [[nodiscard]] int fillOrigin() const { return _fillOrigin; }
    void SetFillOrigin(int origin) { _fillOrigin = origin; }
    /// Always within [0, 1].
    [[nodiscard]] float fillAmount() const { return Clamp01(_fillAmount); }
    void SetFillAmount(float amount) { _fillAmount = Clamp01(amount); }

    /// The sprite's size in pixels (its rectangle, or its whole texture), or (0, 0).
    [[nodiscard]] Vector2 spritePixelSize() const;
    /// Sizes the rect transform to the sprite's pixel size.
    void SetNativeSize();

    /// What the renderer draws: a rectangle in the element's own space and the part of the
    /// sprite shown in it, as fractions of the sprite (u0, v0, u1, v1; v up).
    struct Geometry {
        Rect rect;
        Vector4 uv{0.0f, 0.0f, 1.0f, 1.0f};
    };
    [[nodiscard]] Geometry DrawnGeometry() const;

    static void Describe(TypeBuilder<Image>& t);

private:
    Ref<Sprite> _sprite;
    bool _preserveAspect = false;
    Type _type = Type::Simple;
    FillMethod _fillMethod = FillMethod::Horizontal;
    int _fillOrigin = 0;
    float _fillAmount = 1.0f;
};

template <>
struct EnumNames<Image::Type> {
    static constexpr bool defined = true;
    static constexpr std::pair<const char*, Image::Type> items[] = {{"Simple", Image::Type::Simple},
                                                                    {"Filled", Image::Type::Filled}};
};

template <>
struct EnumNames<Image::FillMethod> {
    static constexpr bool defined = true;
    static constexpr std::pair<const char*, Image::FillMethod> items[] = {
        {"Horizontal", Image::FillMethod::Horizontal}, {"Vertical", Image::FillMethod::Vertical}};
};

}  // namespace engine
