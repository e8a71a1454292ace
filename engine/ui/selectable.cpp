/*
 * Turns a control's state into a tint on its target graphic. Pointer events, enabling and the
 * setters change the state and then call UpdateTint, which picks the colour afresh. A graphic that
 * the control stops tinting is set back to white.
 */
#include "engine/ui/selectable.h"

#include "engine/core/game_object.h"
#include "engine/core/type_builder.h"
#include "engine/ui/graphic.h"

namespace engine {

void ColorBlock::Describe(TypeBuilder<ColorBlock>& t) {
    t.Field("normalColor", &ColorBlock::normalColor)
        .Field("pressedColor", &ColorBlock::pressedColor)
        .Field("disabledColor", &ColorBlock::disabledColor)
        .Field("colorMultiplier", &ColorBlock::colorMultiplier);
}

void Navigation::Describe(TypeBuilder<Navigation>& t) {
    t.Field("mode", &Navigation::mode).Field("wrapAround", &Navigation::wrapAround);
}

void Selectable::SetInteractable(bool interactable) {
    _interactable = interactable;
    // Forgetting the press means a control made interactable again under a held pointer shows its
    // normal colour.
    if (!interactable) _pressed = false;
    UpdateTint();
}

bool Selectable::IsInteractable() const { return _interactable && isActiveAndEnabled(); }

void Selectable::SetTransition(Transition transition) {
    // Has to happen here, because UpdateTint does nothing for None and the last tint would stay.
    if (Graphic* g = targetGraphic(); g && transition == Transition::None) g->SetTint(Color::White());
    _transition = transition;
    UpdateTint();
}

void Selectable::SetColors(const ColorBlock& colors) {
    _colors = colors;
    UpdateTint();
}

Graphic* Selectable::targetGraphic() const {
    if (Graphic* g = _targetGraphic.get()) return g;
    return gameObject() ? gameObject()->GetComponent<Graphic>() : nullptr;
}

void Selectable::SetTargetGraphic(Graphic* graphic) {
    // The old graphic is looked up before the reference changes, and may be the one on this
    // object. Passing nullptr returns to that one.
    if (Graphic* old = targetGraphic()) old->SetTint(Color::White());
    _targetGraphic = graphic;
    UpdateTint();
}

void Selectable::OnPointerDown(const PointerEventData&) {
    if (!IsInteractable()) return;
    _pressed = true;
    UpdateTint();
}

void Selectable::OnPointerUp(const PointerEventData&) {
    _pressed = false;
    UpdateTint();
}

void Selectable::OnEnable() { UpdateTint(); }

void Selectable::OnDisable() {
    _pressed = false;
    // White here, not disabledColor, which is for a control that is enabled but not interactable.
    if (Graphic* g = targetGraphic()) g->SetTint(Color::White());
}

void Selectable::UpdateTint() {
    Graphic* g = targetGraphic();
    if (!g || _transition != Transition::ColorTint) return;
    // Not interactable wins over pressed.
    Color c = !IsInteractable() ? _colors.disabledColor : _pressed ? _colors.pressedColor : _colors.normalColor;
    float m = _colors.colorMultiplier;
    // The multiplier scales alpha too: at 0.5 the default disabled alpha of 0.5 becomes 0.25.
    g->SetTint({c.r * m, c.g * m, c.b * m, c.a * m});
}

void Selectable::Describe(TypeBuilder<Selectable>& t) {
    t.Field("interactable", &Selectable::_interactable)
        .Field("transition", &Selectable::_transition)
        .Field("navigation", &Selectable::_navigation)
        .Field("colors", &Selectable::_colors)
        .Field("targetGraphic", &Selectable::_targetGraphic);
}

}  // namespace engine
