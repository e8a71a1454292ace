// Pointer events of the UI: what the event system tells the components of the element
// under the primary pointer. A component takes part by deriving from the handler
// interfaces it wants (alongside Behaviour or Component).
//
// The event system hit-tests once per event and sends each event to the first object,
// from the element hit up through its parents, that has a component with that handler;
// every enabled such component of that object receives it. Pointer up goes to the
// object that received the pointer down, wherever the pointer is released; a click is a
// press and release over the same click handler; a drag (each frame the held pointer
// moved) goes to the drag handler found at the press.
#pragma once

#include "engine/core/fwd.h"
#include "engine/math/math.h"

namespace engine {

struct PointerEventData {
    /// Screen pixels, origin bottom left, y up.
    Vector2 position{0.0f};
    /// Where the pointer went down.
    Vector2 pressPosition{0.0f};
    /// Movement since the previous frame.
    Vector2 delta{0.0f};
    /// The top-most raycast target under the pointer (nullptr over nothing).
    GameObject* hitObject = nullptr;
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& data) = 0;
};

class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& data) = 0;
};

class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& data) = 0;
};

class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(const PointerEventData& data) = 0;
};

}  // namespace engine
