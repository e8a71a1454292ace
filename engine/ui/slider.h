// Slider: a value within [minValue, maxValue] (rounded to whole numbers when asked),
// shown by its fill rectangle: when that rectangle carries a Filled image, the image's
// fillAmount is the normalised value; otherwise the rectangle's anchors are stretched
// along the slider's direction up to the normalised value. A handle rectangle, when set,
// is anchored at the value. Every change of the value (also from changing the range)
// runs onValueChanged with the new value; SetValueWithoutNotify does not. While
// interactable, pressing or dragging the pointer over the slider's own rectangle sets the
// value from the pointer's place along the direction.
#pragma once

#include "engine/core/field_codec.h"
#include "engine/core/object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace engine {

class Slider : public Selectable, public IDragHandler {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    [[nodiscard]] float minValue() const { return _minValue; }
    void SetMinValue(float value);
    [[nodiscard]] float maxValue() const { return _maxValue; }
    void SetMaxValue(float value);
    [[nodiscard]] bool wholeNumbers() const { return _wholeNumbers; }
    void SetWholeNumbers(bool whole);
    [[nodiscard]] float value() const { return _value; }
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    /// (value - min) / (max - min); 0 when the range is empty.
    [[nodiscard]] float normalizedValue() const;
    void SetNormalizedValue(float normalized);
    [[nodiscard]] Direction direction() const { return _direction; }
    void SetDirection(Direction direction);
    [[nodiscard]] RectTransform* fillRect() const { return _fillRect.get(); }
    void SetFillRect(RectTransform* rect);
    [[nodiscard]] RectTransform* handleRect() const { return _handleRect.get(); }
    void SetHandleRect(RectTransform* rect);

    [[nodiscard]] UiEvent<float>& onValueChanged() { return _onValueChanged; }

    void OnPointerDown(const PointerEventData& data) override;
    void OnDrag(const PointerEventData& data) override;
    void Awake() override;

    static void Describe(TypeBuilder<Slider>& t);

private:
    [[nodiscard]] float Constrain(float value) const;
    void Set(float value, bool notify);
    void UpdateVisuals();
    void SetFromPointer(const Vector2& screenPoint);

    Ref<RectTransform> _fillRect;
    Ref<RectTransform> _handleRect;
    Direction _direction = Direction::LeftToRight;
    float _minValue = 0.0f;
    float _maxValue = 1.0f;
    bool _wholeNumbers = false;
    float _value = 0.0f;
    UiEvent<float> _onValueChanged;
};

template <>
struct EnumNames<Slider::Direction> {
    static constexpr bool defined = true;
    static constexpr std::pair<const char*, Slider::Direction> items[] = {
        {"LeftToRight", Slider::Direction::LeftToRight},
        {"RightToLeft", Slider::Direction::RightToLeft},
        {"BottomToTop", Slider::Direction::BottomToTop},
        {"TopToBottom", Slider::Direction::TopToBottom}};
};

}  // namespace engine
