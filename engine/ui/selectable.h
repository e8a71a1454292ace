// Selectable: the base of the UI controls (button, slider, text field). A control is
// interactable only while its flag is set and it is enabled and active; a control that is
// not still takes the pointer through its graphics, but does nothing with it. With the
// ColorTint transition the control tints its target graphic (its own object's graphic
// when none is set): normal, pressed while the pointer is held on it, disabled while it
// is not interactable; the tint changes at once. Navigation between controls by keys or
// gamepad is kept as data only.
#pragma once

#include "engine/core/component.h"
#include "engine/core/field_codec.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/ui/pointer_events.h"

namespace engine {

class Graphic;

struct ColorBlock {
    Color normalColor = Color::White();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1.0f;

    static void Describe(TypeBuilder<ColorBlock>& t);
};

struct Navigation {
    enum class Mode { None, Horizontal, Vertical, Automatic, Explicit };
    Mode mode = Mode::Automatic;
    bool wrapAround = false;

    static void Describe(TypeBuilder<Navigation>& t);
};

class Selectable : public Behaviour, public IPointerDownHandler, public IPointerUpHandler {
public:
    enum class Transition { None, ColorTint };

    [[nodiscard]] bool interactable() const { return _interactable; }
    void SetInteractable(bool interactable);
    /// Interactable, enabled and active.
    [[nodiscard]] bool IsInteractable() const;
    [[nodiscard]] Transition transition() const { return _transition; }
    void SetTransition(Transition transition);
    [[nodiscard]] const Navigation& navigation() const { return _navigation; }
    void SetNavigation(const Navigation& navigation) { _navigation = navigation; }
    [[nodiscard]] const ColorBlock& colors() const { return _colors; }
    void SetColors(const ColorBlock& colors);
    /// The graphic tinted by the transition (nullptr: the graphic on this object).
    [[nodiscard]] Graphic* targetGraphic() const;
    void SetTargetGraphic(Graphic* graphic);
    /// The pointer went down on this control and is still held.
    [[nodiscard]] bool isPressed() const { return _pressed; }

    void OnPointerDown(const PointerEventData& data) override;
    void OnPointerUp(const PointerEventData& data) override;
    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<Selectable>& t);

protected:
    Selectable() = default;
    void UpdateTint();

private:
    bool _interactable = true;
    Transition _transition = Transition::ColorTint;
    Navigation _navigation;
    ColorBlock _colors;
    Ref<Graphic> _targetGraphic;
    bool _pressed = false;
};

template <>
struct EnumNames<Selectable::Transition> {
    static constexpr bool defined = true;
    static constexpr std::pair<const char*, Selectable::Transition> items[] = {
        {"None", Selectable::Transition::None}, {"ColorTint", Selectable::Transition::ColorTint}};
};

template <>
struct EnumNames<Navigation::Mode> {
    static constexpr bool defined = true;
    static constexpr std::pair<const char*, Navigation::Mode> items[] = {
        {"None", Navigation::Mode::None},           {"Horizontal", Navigation::Mode::Horizontal},
        {"Vertical", Navigation::Mode::Vertical},   {"Automatic", Navigation::Mode::Automatic},
        {"Explicit", Navigation::Mode::Explicit}};
};

}  // namespace engine
