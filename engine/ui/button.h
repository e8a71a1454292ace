// Button: a control that runs its onClick when it is clicked (the pointer pressed and
// released over it) while it is interactable. Scene data binds it with persistent calls
// (see ui_event.h):
//   {"type": "Button", "fields": {"onClick": [{"target": {"ref": "gc"}, "method": "StartGame"}]}}
#pragma once

#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace engine {

class Button : public Selectable, public IPointerClickHandler {
public:
    [[nodiscard]] UiEvent<>& onClick() { return _onClick; }
    [[nodiscard]] const UiEvent<>& onClick() const { return _onClick; }

    /// What a click does: runs onClick when the button is interactable.
    void Press();

    void OnPointerClick(const PointerEventData& data) override;

    static void Describe(TypeBuilder<Button>& t);

private:
    UiEvent<> _onClick;
};

}  // namespace engine
