/*
 * Offsets the element horizontally by a sine of the time since its first update, adding to the
 * stored rest position so that errors do not build up.
 */
#include "engine/ui/swing.h"

#include <cmath>

#include "engine/core/time.h"
#include "engine/core/type_builder.h"
#include "engine/ui/rect_transform.h"

namespace engine {

void Swing::Update() {
    auto* rt = dynamic_cast<RectTransform*>(transform());
    if (!rt || !(period > 0.0f)) return;
    if (!_placed) {
        _placed = true;
        _rest = rt->anchoredPosition();
        _startedAt = Time::unscaledTime();
    }
    // At the default period, 0.4 s gives phase 0.25, the sine's peak, so the offset equals
    // distance.
    const double phase = (Time::unscaledTime() - _startedAt) / static_cast<double>(period);
    const float offset = distance * static_cast<float>(std::sin(phase * 6.283185307179586));
    rt->SetAnchoredPosition({_rest.x + offset, _rest.y});
}

void Swing::Describe(TypeBuilder<Swing>& t) {
    t.Field("distance", &Swing::distance).Field("period", &Swing::period);
}

}  // namespace engine
