// EventSystem: turns the primary pointer into UI events. Each frame, in the input phase
// right after the input is latched, the event system service fits the screen-space
// canvases to the Screen, then - when a live, enabled EventSystem has an enabled
// StandaloneInputModule on its object - hit-tests the pointer and sends the events of
// pointer_events.h, and feeds the focused text field with the frame's typed text.
//
// Hit-testing: every live, enabled screen-space overlay root canvas with an enabled
// GraphicRaycaster, the top-most canvas first; in a canvas the graphics that draw later
// lie on top. The pointer stops at the top-most graphic that is drawn, is a raycast
// target and holds the point (see graphic.h); only that one gets the events. World-space
// canvases take no pointer. Without an event system the UI takes no pointer at all, which
// is logged once per world when the pointer goes down over a canvas that could take it.
// Handlers run in the input phase, before the frame's Start and Update, and never from
// inside an Input::Feed call; as the pointer changes at most once a frame, a press and
// its release always arrive in different frames.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace engine {

class Canvas;
class Graphic;

struct RaycastResult {
    Graphic* graphic = nullptr;
    GameObject* gameObject = nullptr;
    Canvas* canvas = nullptr;
};

class StandaloneInputModule;

class EventSystem : public Behaviour {
public:
    /// The event system that drives the UI: the first live and enabled one with an
    /// enabled StandaloneInputModule on its object; nullptr when there is none.
    [[nodiscard]] static EventSystem* current();
    /// Every raycast target under a screen point, the top-most first.
    [[nodiscard]] static std::vector<RaycastResult> RaycastAll(const Vector2& screenPoint);
    /// True when the pointer is over a raycast target.
    [[nodiscard]] static bool IsPointerOverGameObject();

protected:
    void OnBecameLive() override;
    void OnStoppedLive() override;

private:
    // The first module found on this object, kept so that `current()` (asked every frame)
    // need not search the object's components again.
    Ref<StandaloneInputModule> _module;
};

/// Marks the event system that reads the pointer and the keyboard.
class StandaloneInputModule : public Behaviour {};

/// Has every new world run the event system service in its input phase.
void RegisterEventSystemService();

}  // namespace engine
