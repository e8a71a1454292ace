// TouchPad: the on-screen steering pad, a UI element (with an Image) that exposes named
// axes, "Horizontal" and "Vertical" unless renamed.
//
// A drag that starts on the pad's area (the event system delivers the press, so what
// lies on top of the pad blocks it) sets each axis to the drag's offset from the press
// point, in canvas units, divided by `range` and clamped to [-1, 1]; an axis whose
// magnitude is below `deadZone` reads 0. Released, it reads 0. With keyboardSteering the
// Left/A and Right/D keys held drive "Horizontal" to -1 / +1 (both: 0), in place of the
// drag, so the desktop can steer. A scripted timeline drives an axis with
// SetAxisOverride, which stands in for touches and keys on every pad with that axis until
// cleared (the simulator's "T axis NAME VALUE" command uses it); overrides outlive scene
// reloads and are cleared when a new world starts.
//
// Every axis reads 0 while the pad is disabled, its object inactive or its Image
// disabled (the game keeps the pad's image off until the run starts). Values are read
// when asked, from the pointer state of the current frame; the pad smooths nothing.
// Read an axis with TouchPad::GetAxis(name) or Input::GetAxis(name); with several live
// pads the first one with that axis and a value other than 0 answers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/ui/pointer_events.h"

namespace engine {

class Canvas;
class Image;

class Image;

class TouchPad : public Behaviour, public IPointerDownHandler, public IPointerUpHandler {
public:
    [[nodiscard]] const std::string& horizontalAxis() const { return _horizontalAxis; }
    void SetHorizontalAxis(std::string name) { _horizontalAxis = std::move(name); }
    [[nodiscard]] const std::string& verticalAxis() const { return _verticalAxis; }
    void SetVerticalAxis(std::string name) { _verticalAxis = std::move(name); }
    /// Drag length, in canvas units, that gives a full axis.
    [[nodiscard]] float range() const { return _range; }
    void SetRange(float range) { _range = range; }
    [[nodiscard]] float deadZone() const { return _deadZone; }
    void SetDeadZone(float deadZone) { _deadZone = deadZone; }
    [[nodiscard]] bool keyboardSteering() const { return _keyboardSteering; }
    void SetKeyboardSteering(bool on) { _keyboardSteering = on; }

    /// This pad's value of the axis `name` (0 for a name it does not have).
    [[nodiscard]] float AxisValue(std::string_view name) const;
    [[nodiscard]] bool HasAxis(std::string_view name) const;
    /// A drag that started on the pad is in progress.
    [[nodiscard]] bool isPressed() const;
    /// Takes touches now: enabled, active, and its Image (if any) enabled.
    [[nodiscard]] bool IsUsable() const;

    /// The value of axis `name` from the live pads (0 when none has it).
    [[nodiscard]] static float GetAxis(std::string_view name);
    /// True when a live pad has the axis `name`.
    [[nodiscard]] static bool AnyPadHasAxis(std::string_view name);
    /// Drives axis `name` of every pad with `value` (clamped to [-1, 1]) until cleared.
    static void SetAxisOverride(std::string_view name, float value);
    static void ClearAxisOverride(std::string_view name);
    static void ClearAxisOverrides();

    void OnPointerDown(const PointerEventData& data) override;
    void OnPointerUp(const PointerEventData& data) override;
    void OnDisable() override;

    static void Describe(TypeBuilder<TouchPad>& t);

protected:
    void OnBecameLive() override;
    void OnStoppedLive() override;

private:
    [[nodiscard]] float Shape(float offset) const;
    [[nodiscard]] float CanvasScale() const;
    // The image beside the pad and the canvas above it, looked up again only after the
    // hierarchy changed: the axis is read many times a frame.
    void RefreshLookups() const;

    std::string _horizontalAxis = "Horizontal";
    std::string _verticalAxis = "Vertical";
    float _range = 150.0f;
    float _deadZone = 0.05f;
    bool _keyboardSteering = true;

    bool _pressed = false;
    Vector2 _pressPosition{0.0f};

    mutable std::uint64_t _lookupStamp = 0;
    mutable Ref<Image> _image;
    mutable Ref<Canvas> _canvas;
};

/// Registers TouchPad, its axis provider for Input::GetAxis and the override reset.
void RegisterTouchPadTypes();

}  // namespace engine
