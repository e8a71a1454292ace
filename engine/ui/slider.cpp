/*
 * Sends every setter that can alter the value through Set, which constrains the number, stores it,
 * redraws and then notifies if asked. Pointer input takes the same path by way of
 * SetNormalizedValue, so clamping and rounding apply to dragging as well. The direction and
 * rectangle setters leave the value alone and just redraw. UpdateVisuals derives what it draws
 * from the stored fields, so it can be run again after a change to them.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/type_builder.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace engine {
namespace {

int AxisOf(Slider::Direction d) {
    return d == Slider::Direction::LeftToRight || d == Slider::Direction::RightToLeft ? 0 : 1;
}

bool Reversed(Slider::Direction d) { return d == Slider::Direction::RightToLeft || d == Slider::Direction::TopToBottom; }

}  // namespace

// NaN is caught first because std::clamp would pass it through, and Set's equality test would then
// fail on every call. Ordering the bounds allows minValue to exceed maxValue, which std::clamp
// itself does not accept. With whole numbers in 0..10, 2.5 becomes 3.
float Slider::Constrain(float v) const {
    float low = std::min(_minValue, _maxValue);
    float high = std::max(_minValue, _maxValue);
    if (std::isnan(v)) v = low;
    v = std::clamp(v, low, high);
    if (_wholeNumbers) v = std::round(v);
    return v;
}

void Slider::Set(float v, bool notify) {
    v = Constrain(v);
    if (v == _value) {
        // An unchanged value still redraws, since the range may have moved around it: 5 in 0..10
        // fills half, and after SetMaxValue(20) it is still 5 but fills a quarter.
        UpdateVisuals();
        return;
    }
    _value = v;
    UpdateVisuals();
    if (notify) _onValueChanged.Invoke(_value);
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

void Slider::SetMinValue(float v) {
    _minValue = v;
    Set(_value, true);
}

void Slider::SetMaxValue(float v) {
    _maxValue = v;
    Set(_value, true);
}

void Slider::SetWholeNumbers(bool whole) {
    _wholeNumbers = whole;
    Set(_value, true);
}

float Slider::normalizedValue() const {
    // Guards the division. An inverted range works too: with min 10 and max 0, 7.5 gives -2.5 /
    // -10 = 0.25.
    if (_maxValue == _minValue) return 0.0f;
    return Clamp01((_value - _minValue) / (_maxValue - _minValue));
}

void Slider::SetNormalizedValue(float n) { SetValue(_minValue + (_maxValue - _minValue) * Clamp01(n)); }

void Slider::SetDirection(Direction direction) {
    _direction = direction;
    UpdateVisuals();
}

void Slider::SetFillRect(RectTransform* rect) {
    _fillRect = rect;
    UpdateVisuals();
}

void Slider::SetHandleRect(RectTransform* rect) {
    _handleRect = rect;
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    float n = normalizedValue();
    int axis = AxisOf(_direction);
    bool reversed = Reversed(_direction);
    if (RectTransform* fill = _fillRect.get()) {
        auto* image = fill->GetComponent<Image>();
        if (image && image->type() == Image::Type::Filled) {
            image->SetFillAmount(n);
        } else {
            Vector2 low = fill->anchorMin(), high = fill->anchorMax();
            // Writes the slider's axis and keeps the other axis's anchors. At 0.25 a reversed fill
            // spans 0.75 to 1.
            low[axis] = reversed ? 1.0f - n : 0.0f;
            high[axis] = reversed ? 1.0f : n;
            fill->SetAnchorMin(low);
            fill->SetAnchorMax(high);
        }
    }
    if (RectTransform* handle = _handleRect.get()) {
        Vector2 low = handle->anchorMin(), high = handle->anchorMax();
        low[axis] = high[axis] = reversed ? 1.0f - n : n;
        handle->SetAnchorMin(low);
        handle->SetAnchorMax(high);
    }
}

void Slider::SetFromPointer(const Vector2& screenPoint) {
    auto* rt = dynamic_cast<RectTransform*>(transform());
    if (!rt) return;
    Vector2 local;
    if (!rt->ScreenPointToLocal(screenPoint, local)) return;
    Rect r = rt->rect();
    int axis = AxisOf(_direction);
    float length = r.size()[axis];
    if (length <= 0.0f) return;
    // For a rectangle starting at -50 and 200 long, a local 100 gives 150 / 200 = 0.75, or 0.25
    // when reversed.
    float t = Clamp01((local[axis] - r.min()[axis]) / length);
    SetNormalizedValue(Reversed(_direction) ? 1.0f - t : t);
}

void Slider::OnPointerDown(const PointerEventData& data) {
    Selectable::OnPointerDown(data);
    if (IsInteractable()) SetFromPointer(data.position);
}

void Slider::OnDrag(const PointerEventData& data) {
    if (IsInteractable()) SetFromPointer(data.position);
}

// Assigns the field instead of calling Set, so no listener runs here.
void Slider::Awake() {
    // Scene data sets the fields directly; bring the value into range and show it.
    _value = Constrain(_value);
    UpdateVisuals();
}

void Slider::Describe(TypeBuilder<Slider>& t) {
    t.Field("fillRect", &Slider::_fillRect)
        .Field("handleRect", &Slider::_handleRect)
        .Field("direction", &Slider::_direction)
        .Field("minValue", &Slider::_minValue)
        .Field("maxValue", &Slider::_maxValue)
        .Field("wholeNumbers", &Slider::_wholeNumbers)
        .Field("value", &Slider::_value)
        .Field("onValueChanged", &Slider::_onValueChanged);
}

}  // namespace engine
