/*
 * Routes pointer clicks and direct calls of Press, which Describe also registers by name, through
 * one interactable check.
 */
#include "engine/ui/button.h"

#include "engine/core/type_builder.h"

namespace engine {

void Button::Press() {
    if (!IsInteractable()) return;
    _onClick.Invoke();
}

void Button::OnPointerClick(const PointerEventData&) { Press(); }

void Button::Describe(TypeBuilder<Button>& t) { t.Field("onClick", &Button::_onClick).Method("Press", &Button::Press); }

}  // namespace engine
