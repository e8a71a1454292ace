// EventTrigger: binds pointer events of its element to persistent calls in scene data,
// for elements that need no code of their own (a press area that reports down and up):
//   {"type": "EventTrigger", "fields": {"onPointerDown": [{"target": {"ref": "dev"}, "method": "Press"}]}}
#pragma once

#include "engine/core/component.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/ui_event.h"

namespace engine {

class EventTrigger : public Behaviour, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler {
public:
    [[nodiscard]] UiEvent<>& onPointerDown() { return _onPointerDown; }
    [[nodiscard]] UiEvent<>& onPointerUp() { return _onPointerUp; }
    [[nodiscard]] UiEvent<>& onPointerClick() { return _onPointerClick; }

    void OnPointerDown(const PointerEventData&) override { _onPointerDown.Invoke(); }
    void OnPointerUp(const PointerEventData&) override { _onPointerUp.Invoke(); }
    void OnPointerClick(const PointerEventData&) override { _onPointerClick.Invoke(); }

    static void Describe(TypeBuilder<EventTrigger>& t);

private:
    UiEvent<> _onPointerDown;
    UiEvent<> _onPointerUp;
    UiEvent<> _onPointerClick;
};

}  // namespace engine
