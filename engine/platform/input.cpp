/*
 * Turns input events into per-frame state. The Feed calls only queue events; LatchFrame, run by a
 * world service in the input phase, drains the queue into the held flags, the one-frame down and
 * up flags, the position and the typed text that the getters read. A second change of the same key
 * or of the pointer within one latch waits for the next, so a quick tap is still seen as a press
 * and then a release. Axes bypass the queue: GetAxis asks the registered providers directly.
 */
#include "engine/platform/input.h"

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/core/world_local.h"

namespace engine {
namespace {

// Sizes the key arrays by the value of Backspace. A key with a higher value falls outside them:
// its events are dropped and it reads as not pressed.
constexpr std::size_t kKeyCount = static_cast<std::size_t>(Key::Backspace) + 1;

struct Event {
    enum Kind { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp, Text } kind = PointerMove;
    Vector2 position{0.0f};
    Key key = Key::Left;
    std::string text;
};

struct State {
    std::deque<Event> queue;
    bool pointerHeld = false;
    bool pointerDown = false;
    bool pointerUp = false;
    Vector2 position{0.0f};
    Vector2 previousPosition{0.0f};
    std::array<bool, kKeyCount> keyHeld{};
    std::array<bool, kKeyCount> keyDown{};
    std::array<bool, kKeyCount> keyUp{};
    std::string text;
};

State& S() {
    static WorldLocal<State> state;
    return *state;
}

struct Providers {
    std::map<int, Input::AxisProvider> list;
    int nextId = 1;
    // Axis names already reported, so GetAxis logs each one once until Reset clears the set.
    std::set<std::string, std::less<>> warned;
};

Providers& P() {
    // Registered once per process; each provider reads the current world.
    static Providers providers;
    return providers;
}

// Gives kKeyCount for a key outside the arrays. A negative value is caught too, since the cast
// turns it into a huge unsigned number.
std::size_t IndexOf(Key key) {
    auto i = static_cast<std::size_t>(key);
    return i < kKeyCount ? i : kKeyCount;
}

void Push(Event::Kind kind, Vector2 position = Vector2(0.0f), Key key = Key::Left, std::string text = {}) {
    Event e;
    e.kind = kind;
    e.position = position;
    e.key = key;
    e.text = std::move(text);
    S().queue.push_back(std::move(e));
}

class InputService final : public WorldService {
public:
    InputService() { Input::Reset(); }
    void Run(float) override { Input::LatchFrame(); }
};

}  // namespace

bool Input::GetPointerDown() { return S().pointerDown; }
bool Input::GetPointer() { return S().pointerHeld; }
bool Input::GetPointerUp() { return S().pointerUp; }
Vector2 Input::pointerPosition() { return S().position; }
// Spans the whole last latch: from x = 10, queued moves to 14 and 20 give a delta of 10.
Vector2 Input::pointerDelta() { return S().position - S().previousPosition; }

bool Input::GetKeyDown(Key key) {
    std::size_t i = IndexOf(key);
    return i < kKeyCount && S().keyDown[i];
}
bool Input::GetKey(Key key) {
    std::size_t i = IndexOf(key);
    return i < kKeyCount && S().keyHeld[i];
}
bool Input::GetKeyUp(Key key) {
    std::size_t i = IndexOf(key);
    return i < kKeyCount && S().keyUp[i];
}
const std::string& Input::typedText() { return S().text; }

float Input::GetAxis(std::string_view name) {
    // By id, each provider copied before its call: a provider may add or remove providers.
    auto& list = P().list;
    for (auto it = list.begin(); it != list.end();) {
        const int id = it->first;
        Input::AxisProvider provider = it->second;
        float value = 0.0f;
        // Providers are asked in id order and the first to return true decides the value.
        if (provider && provider(name, value)) return value;
        // Looks up the next id afresh, as the call may have erased entries. If provider 1 removes
        // provider 2, the search goes on at 3.
        it = list.upper_bound(id);
    }
    if (P().warned.insert(std::string(name)).second)
        Log::Warning("Input axis '" + std::string(name) + "' is not set up; it reads 0.");
    return 0.0f;
}

int Input::AddAxisProvider(AxisProvider provider) {
    // Ids are not reused, so a stale id passed to RemoveAxisProvider can't remove a later
    // provider.
    int id = P().nextId++;
    P().list.emplace(id, std::move(provider));
    return id;
}

void Input::RemoveAxisProvider(int id) { P().list.erase(id); }

void Input::FeedPointerDown(float x, float y) { Push(Event::PointerDown, {x, y}); }
void Input::FeedPointerMove(float x, float y) { Push(Event::PointerMove, {x, y}); }
void Input::FeedPointerUp(float x, float y) { Push(Event::PointerUp, {x, y}); }
void Input::FeedKeyDown(Key key) { Push(Event::KeyDown, Vector2(0.0f), key); }
void Input::FeedKeyUp(Key key) { Push(Event::KeyUp, Vector2(0.0f), key); }
void Input::FeedText(std::string utf8) { Push(Event::Text, Vector2(0.0f), Key::Left, std::move(utf8)); }

void Input::LatchFrame() {
    State& s = S();
    s.pointerDown = s.pointerUp = false;
    s.keyDown.fill(false);
    s.keyUp.fill(false);
    s.text.clear();
    // Must be copied before the queue is drained, or the delta would lose this frame's movement.
    s.previousPosition = s.position;

    bool pointerChanged = false;
    std::array<bool, kKeyCount> keyChanged{};
    while (!s.queue.empty()) {
        const Event& e = s.queue.front();
        bool holdBack = false;
        switch (e.kind) {
            case Event::PointerDown:
            case Event::PointerUp: {
                bool down = e.kind == Event::PointerDown;
                if (s.pointerHeld == down) {  // no change of state: only the place counts
                    s.position = e.position;
                    break;
                }
                // Down, up, down queued together take three latches, one change each.
                if (pointerChanged) {
                    holdBack = true;
                    break;
                }
                pointerChanged = true;
                s.pointerHeld = down;
                (down ? s.pointerDown : s.pointerUp) = true;
                s.position = e.position;
                break;
            }
            case Event::PointerMove:
                s.position = e.position;
                break;
            case Event::KeyDown:
            case Event::KeyUp: {
                std::size_t i = IndexOf(e.key);
                // Leaves holdBack false, so the unknown key's event is popped and can't block the
                // queue.
                if (i >= kKeyCount) break;
                bool down = e.kind == Event::KeyDown;
                // A repeated down for a held key is dropped and raises no new down flag.
                if (s.keyHeld[i] == down) break;
                if (keyChanged[i]) {
                    holdBack = true;
                    break;
                }
                keyChanged[i] = true;
                s.keyHeld[i] = down;
                (down ? s.keyDown[i] : s.keyUp[i]) = true;
                break;
            }
            case Event::Text:
                s.text += e.text;
                break;
        }
        // The held event stays at the front and everything behind it waits too, even text and
        // moves, which keeps the order in which events were fed.
        if (holdBack) break;
        s.queue.pop_front();
    }
}

// Also drops events still queued and held keys, but leaves the axis providers registered.
void Input::Reset() {
    S() = State{};
    P().warned.clear();
}

void RegisterInputService() {
    static bool done = false;
    if (done) return;
    done = true;
    World::RegisterServiceFactory(
        [](World& world) { world.AddService(ServicePhase::Input, std::make_unique<InputService>()); });
}

}  // namespace engine
