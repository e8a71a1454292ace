/*
 * Turns drags on a pad, held keys and scripted overrides into named axis values, computed when
 * asked rather than stored. Pads enter a world-local list while live, and pointer events only
 * record that a press began and where; each read works out the offset from the current pointer
 * position. The provider registered at the bottom connects that list to Input::GetAxis.
 */
#include "engine/platform/touch_pad.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/type_builder.h"
#include "engine/core/world.h"
#include "engine/core/world_local.h"
#include "engine/platform/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"

namespace engine {
namespace {

std::vector<Ref<TouchPad>>& LivePads() {
    static WorldLocal<std::vector<Ref<TouchPad>>> list;
    return *list;
}

std::map<std::string, float, std::less<>>& Overrides() {
    static WorldLocal<std::map<std::string, float, std::less<>>> overrides;
    return *overrides;
}

// The live pads, without the ones gone; reading an axis changes no pad's liveness, so the
// callers walk the list itself instead of a copy (the axis is read many times a frame).
const std::vector<Ref<TouchPad>>& Pads() {
    auto& list = LivePads();
    list.erase(std::remove_if(list.begin(), list.end(), [](const Ref<TouchPad>& p) { return !p; }), list.end());
    return list;
}

}  // namespace

bool TouchPad::HasAxis(std::string_view name) const { return name == _horizontalAxis || name == _verticalAxis; }

bool TouchPad::isPressed() const { return _pressed && Input::GetPointer(); }

// The hierarchy stamp is the cache key: while it is unchanged the stored references are reused, so
// callers must come through here before reading _image or _canvas.
void TouchPad::RefreshLookups() const {
    if (_lookupStamp == GameObject::hierarchyStamp()) return;
    _lookupStamp = GameObject::hierarchyStamp();
    _image = Ref<Image>(GetComponent<Image>());
    _canvas = Ref<Canvas>(gameObject()->GetComponentInParent<Canvas>(true));
}

bool TouchPad::IsUsable() const {
    if (!isActiveAndEnabled()) return false;
    RefreshLookups();
    Image* image = _image.get();
    return !image || image->enabled();
}

float TouchPad::CanvasScale() const {
    RefreshLookups();
    Canvas* canvas = _canvas.get();
    return canvas ? canvas->scaleFactor() : 1.0f;
}

// With the default range 150 and dead zone 0.05, an offset of 6 gives 0.04 and reads 0, 75 gives
// 0.5, and 300 is clamped to 1. A range of zero or less reads 0, which also avoids dividing by
// zero.
float TouchPad::Shape(float offset) const {
    if (_range <= 0.0f) return 0.0f;
    float v = std::clamp(offset / _range, -1.0f, 1.0f);
    return std::fabs(v) < _deadZone ? 0.0f : v;
}

float TouchPad::AxisValue(std::string_view name) const {
    if (!HasAxis(name) || !IsUsable()) return 0.0f;
    bool horizontal = name == _horizontalAxis;
    // Looked up before keys and drag so an override wins over both, even one of 0; an unusable pad
    // has already returned 0 above.
    if (auto it = Overrides().find(name); it != Overrides().end()) return it->second;
    if (horizontal && _keyboardSteering) {
        int steer = (Input::GetKey(Key::Right) || Input::GetKey(Key::D) ? 1 : 0) -
                    (Input::GetKey(Key::Left) || Input::GetKey(Key::A) ? 1 : 0);
        if (steer != 0) return static_cast<float>(steer);
    }
    if (!isPressed()) return 0.0f;
    // Pixels divided by the scale give canvas units: at scale 2, a 150 pixel drag is 75 units.
    Vector2 offset = (Input::pointerPosition() - _pressPosition) / CanvasScale();
    return Shape(horizontal ? offset.x : offset.y);
}

float TouchPad::GetAxis(std::string_view name) {
    for (const Ref<TouchPad>& pad : Pads()) {
        // A pad reading 0 doesn't end the search, so an idle pad can't mask another in use with
        // the same axis.
        float v = pad->AxisValue(name);
        if (v != 0.0f) return v;
    }
    return 0.0f;
}

bool TouchPad::AnyPadHasAxis(std::string_view name) {
    for (const Ref<TouchPad>& pad : Pads())
        if (pad->HasAxis(name)) return true;
    return false;
}

void TouchPad::SetAxisOverride(std::string_view name, float value) {
    // std::clamp would let NaN through, since its comparisons with NaN are false.
    if (std::isnan(value)) value = 0.0f;
    Overrides()[std::string(name)] = std::clamp(value, -1.0f, 1.0f);
}

void TouchPad::ClearAxisOverride(std::string_view name) {
    if (auto it = Overrides().find(name); it != Overrides().end()) Overrides().erase(it);
}

void TouchPad::ClearAxisOverrides() { Overrides().clear(); }

void TouchPad::OnPointerDown(const PointerEventData& data) {
    _pressed = true;
    _pressPosition = data.position;
}

void TouchPad::OnPointerUp(const PointerEventData&) { _pressed = false; }

void TouchPad::OnDisable() { _pressed = false; }

void TouchPad::OnBecameLive() { LivePads().emplace_back(this); }

void TouchPad::OnStoppedLive() {
    _pressed = false;
    auto& list = LivePads();
    list.erase(std::remove_if(list.begin(), list.end(), [this](const Ref<TouchPad>& p) { return !p || p.get() == this; }),
               list.end());
}

void TouchPad::Describe(TypeBuilder<TouchPad>& t) {
    t.Field("horizontalAxis", &TouchPad::_horizontalAxis)
        .Field("verticalAxis", &TouchPad::_verticalAxis)
        .Field("range", &TouchPad::_range)
        .Field("deadZone", &TouchPad::_deadZone)
        .Field("keyboardSteering", &TouchPad::_keyboardSteering);
}

void RegisterTouchPadTypes() {
    // A second call would add another provider and another reset.
    static bool done = false;
    if (done) return;
    done = true;
    RegisterType<TouchPad, Behaviour>("TouchPad");
    Input::AddAxisProvider([](std::string_view name, float& value) {
        // Returning false leaves the name to other providers; a known axis at rest still returns
        // true, with value 0.
        if (!TouchPad::AnyPadHasAxis(name)) return false;
        value = TouchPad::GetAxis(name);
        return true;
    });
    World::RegisterServiceFactory([](World&) { TouchPad::ClearAxisOverrides(); });
}

}  // namespace engine
