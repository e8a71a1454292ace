/*
 * Drives the UI from a per-world service that runs in the input phase. Each frame it refits the
 * canvases, asks EventSystem::current() whether the UI is driven at all, and then handles the
 * pointer before typing. A press resolves the hit graphic into separate down, click and drag
 * objects, which later frames reuse until the release. Those objects and the event systems are
 * kept as Refs, because any handler may destroy what a later step would touch.
 */
#include "engine/ui/event_system.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/core/world_local.h"
#include "engine/platform/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/pointer_events.h"

namespace engine {
namespace {

// Kept in the order the event systems became live, which decides the winner when several qualify
// in current().
std::vector<Ref<EventSystem>>& LiveEventSystems() {
    static WorldLocal<std::vector<Ref<EventSystem>>> list;
    return *list;
}

// A component that is not a Behaviour has no enabled state to test, so it counts as usable.
bool Usable(const Component& c) {
    if (auto* b = dynamic_cast<const Behaviour*>(&c)) return b->isActiveAndEnabled();
    return true;
}

// A disabled handler does not count, so the upward search passes its object and may settle on a
// parent.
template <class H>
bool HasHandler(const GameObject& o) {
    for (const auto& c : o.components())
        if (dynamic_cast<H*>(c.get()) && Usable(*c)) return true;
    return false;
}

// The first object from `from` up through its parents that handles H.
template <class H>
GameObject* FindHandlerObject(GameObject* from) {
    for (GameObject* o = from; o; o = o->parent())
        if (HasHandler<H>(*o)) return o;
    return nullptr;
}

// Calls `send` on every usable H of `object`; handlers may destroy things meanwhile.
template <class H, class F>
void Send(GameObject* object, F&& send) {
    if (!object) return;
    // Collected before the first call, since a handler may add or remove components while the
    // object's list would still be iterated. The raw H* is used only after its paired Ref proves
    // the component still exists.
    std::vector<std::pair<Ref<Component>, H*>> handlers;
    for (const auto& c : object->components())
        if (auto* h = dynamic_cast<H*>(c.get()); h && Usable(*c))
            handlers.emplace_back(Ref<Component>(c.get()), h);
    // Usable is tested again here: a handler that disables a sibling keeps it from hearing the
    // same event.
    for (auto& [alive, handler] : handlers)
        if (alive && Usable(*alive)) send(*handler);
}

bool CanvasTakesPointer(const Canvas& canvas) {
    if (canvas.renderMode() != Canvas::RenderMode::ScreenSpaceOverlay) return false;
    auto* raycaster = canvas.GetComponent<GraphicRaycaster>();
    return raycaster && raycaster->enabled();
}

class EventSystemService final : public WorldService {
public:
    void Run(float) override {
        Canvas::RefreshAll();
        if (!EventSystem::current()) {
            // Forgets a held press, so an event system that appears before the release sends no
            // drag or up for it.
            _pressing = false;
            if (Input::GetPointerDown() && !_warned) {
                for (Canvas* canvas : Canvas::RootCanvasesInDrawOrder())
                    if (CanvasTakesPointer(*canvas)) {
                        Log::Warning(
                            "Pointer input reaches no UI: no live EventSystem with a StandaloneInputModule.");
                        // Spent only once a canvas that takes the pointer is found; earlier
                        // presses leave the warning available.
                        _warned = true;
                        break;
                    }
            }
            return;
        }
        RunPointer();
        RunTyping();
    }

private:
    void RunPointer() {
        // Most frames nothing is pressed or held: no handler has anything to hear.
        if (!_pressing && !Input::GetPointerDown()) return;
        PointerEventData data;
        data.position = Input::pointerPosition();
        data.delta = Input::pointerDelta();
        data.pressPosition = _pressPosition;

        if (Input::GetPointerDown()) {
            GameObject* hit = TopHit(data.position);
            data.hitObject = hit;
            data.pressPosition = _pressPosition = data.position;
            // The three searches start from one hit but can end on different objects. If a button
            // handles down and click while its parent handles drag, the button gets the first two
            // and the parent gets the drags.
            GameObject* down = FindHandlerObject<IPointerDownHandler>(hit);
            _press = down;
            _click = FindHandlerObject<IPointerClickHandler>(hit);
            _drag = FindHandlerObject<IDragHandler>(hit);
            _pressing = true;
            // A press anywhere but on the focused field ends its edit.
            if (InputField* focused = InputField::focused(); focused && focused->gameObject() != down)
                focused->EndEdit();
            Send<IPointerDownHandler>(down, [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
        } else if (_pressing && Input::GetPointer() && data.delta != Vector2(0.0f)) {
            data.hitObject = TopHit(data.position);
            Send<IDragHandler>(_drag.get(), [&](IDragHandler& h) { h.OnDrag(data); });
        }

        if (Input::GetPointerUp() && _pressing) {
            _pressing = false;
            GameObject* hit = TopHit(data.position);
            data.hitObject = hit;
            Ref<GameObject> clickTarget = _click;
            Send<IPointerUpHandler>(_press.get(), [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
            // The release is resolved afresh and compared by handler object. Pressing a button's
            // label and releasing on its icon still clicks, as both lead up to the button;
            // releasing on a neighbour sends only the up.
            if (clickTarget && FindHandlerObject<IPointerClickHandler>(hit) == clickTarget.get())
                Send<IPointerClickHandler>(clickTarget.get(),
                                           [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
            _press.Reset();
            _click.Reset();
            _drag.Reset();
        }
    }

    void RunTyping() {
        InputField* field = InputField::focused();
        if (!field) return;
        // A field that stopped being interactable loses focus without onEndEdit running.
        if (!field->IsInteractable()) {
            field->DeactivateInputField();
            return;
        }
        // Each edit can run callbacks that destroy the field, hence the check before each later
        // step. The order matters: an empty field receiving "ab", Backspace and Enter in one frame
        // ends its edit with "a".
        Ref<InputField> alive(field);
        if (!Input::typedText().empty()) field->AppendText(Input::typedText());
        if (alive && Input::GetKeyDown(Key::Backspace)) field->DeleteLastCharacter();
        if (alive && Input::GetKeyDown(Key::Enter)) field->EndEdit();
    }

    static GameObject* TopHit(const Vector2& position) {
        auto hits = EventSystem::RaycastAll(position);
        return hits.empty() ? nullptr : hits.front().gameObject;
    }

    // Empty when nothing up the hierarchy handles the event or the object has since been
    // destroyed; Send then does nothing.
    Ref<GameObject> _press;
    Ref<GameObject> _click;
    Ref<GameObject> _drag;
    Vector2 _pressPosition{0.0f};
    // True from press to release even if the press hit nothing.
    bool _pressing = false;
    bool _warned = false;
};

}  // namespace

EventSystem* EventSystem::current() {
    auto& list = LiveEventSystems();
    // Expired entries go first, so the loop can dereference each one untested.
    list.erase(std::remove_if(list.begin(), list.end(), [](const Ref<EventSystem>& e) { return !e; }),
               list.end());
    for (const auto& e : list) {
        if (!e->isActiveAndEnabled()) continue;
        StandaloneInputModule* module = e->_module.get();
        // Empty before the first search and after the cached module is destroyed; both cases
        // search again.
        if (!module) {
            module = e->GetComponent<StandaloneInputModule>();
            e->_module = Ref<StandaloneInputModule>(module);
        }
        if (module && module->enabled()) return e.get();
    }
    return nullptr;
}

std::vector<RaycastResult> EventSystem::RaycastAll(const Vector2& screenPoint) {
    std::vector<RaycastResult> out;
    auto canvases = Canvas::RootCanvasesInDrawOrder();
    // Both loops run against draw order. If canvas A draws before B, and B draws g1 then g2, the
    // hits come out as g2, g1, then those of A.
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        Canvas* canvas = *it;
        if (!CanvasTakesPointer(*canvas)) continue;
        auto graphics = canvas->gameObject()->GetComponentsInChildren<Graphic>();
        for (auto g = graphics.rbegin(); g != graphics.rend(); ++g)
            if ((*g)->IsRaycastHit(screenPoint)) out.push_back({*g, (*g)->gameObject(), canvas});
    }
    return out;
}

// Does a full hit test per call and does not consult current().
bool EventSystem::IsPointerOverGameObject() { return !RaycastAll(Input::pointerPosition()).empty(); }

void EventSystem::OnBecameLive() { LiveEventSystems().emplace_back(this); }

void EventSystem::OnStoppedLive() {
    auto& list = LiveEventSystems();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [this](const Ref<EventSystem>& e) { return !e || e.get() == this; }),
               list.end());
}

void RegisterEventSystemService() {
    // A second registration would give each new world two services, and so every event twice.
    static bool done = false;
    if (done) return;
    done = true;
    World::RegisterServiceFactory(
        [](World& world) { world.AddService(ServicePhase::Input, std::make_unique<EventSystemService>()); });
}

}  // namespace engine
