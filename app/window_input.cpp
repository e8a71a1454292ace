/*
 * Feed walks a frame's window events in order, maps each position to Screen points and passes the
 * input on, with Pointer and Tap doing the work for presses. Whatever reaches engine::Input is
 * also given to Record as a command, so a recording follows the order in which the engine was fed.
 * The mouse button and Space share one engine pointer; `_mouseDown` and `_spaceDown` say who is
 * pressing, and they last from one Feed call to the next.
 */
#include "app/window_input.h"

#include <optional>

#include "engine/platform/ads.h"
#include "engine/platform/input.h"
#include "engine/render/house_ad_layout.h"
#include "engine/ui/screen.h"

namespace crownrun {
namespace {

// Keys outside this list give nullopt, and Feed then neither feeds nor records them.
std::optional<engine::Key> EngineKey(engine::WindowEvent::KeyCode key) {
    using K = engine::WindowEvent::KeyCode;
    switch (key) {
        case K::Left: return engine::Key::Left;
        case K::Right: return engine::Key::Right;
        case K::Space: return engine::Key::Space;
        case K::Escape: return engine::Key::Escape;
        case K::Enter: return engine::Key::Enter;
        case K::Backspace: return engine::Key::Backspace;
        case K::A: return engine::Key::A;
        case K::D: return engine::Key::D;
        default: return std::nullopt;
    }
}

// The timeline's name of a key (input_script.h).
const char* KeyWord(engine::Key key) {
    using engine::Key;
    switch (key) {
        case Key::Left: return "Left";
        case Key::Right: return "Right";
        case Key::Space: return "Space";
        case Key::Escape: return "Escape";
        case Key::Enter: return "Enter";
        case Key::A: return "A";
        case Key::D: return "D";
        case Key::Backspace: return "Backspace";
    }
    // EngineKey yields just the eight keys named above, so Feed's calls return from the switch.
    return "Space";
}

}  // namespace

bool WindowInput::Feed(const std::vector<engine::WindowEvent>& events, const engine::Viewport& viewport,
                       int framebufferHeight) {
    using Kind = engine::WindowEvent::Kind;
    const engine::Vector2 screen = engine::Screen::size();
    bool open = true;
    for (const engine::WindowEvent& e : events) {
        engine::Vector2 point;
        const bool inside =
            engine::FramebufferToScreen(viewport, framebufferHeight, screen, {e.x, e.y}, point);
        // A drag that leaves the screen sticks to its edge: x = -40 becomes 0. `inside` was worked
        // out before the clamp, so a press on a bar is still refused.
        point = glm::clamp(point, engine::Vector2(0.0f), screen);
        switch (e.kind) {
            case Kind::PointerDown:
                // A second button down during a press is dropped, so the engine doesn't get two
                // Downs in a row.
                if (!inside || _mouseDown) break;
                if (engine::HouseAdLayout::InterstitialShowing()) {
                    // A full-screen ad takes every press; only its close mark does anything.
                    if (engine::HouseAdLayout::InterstitialClose(screen).Contains(point)) {
                        engine::HouseAds::CloseInterstitials();
                        // Recorded as CloseAd and not as a press, since the engine's pointer was
                        // never touched.
                        Record(InputCommand::Of(InputCommand::Kind::CloseAd));
                    }
                    // `_mouseDown` stays false here, so the button's release is ignored too and
                    // the engine gets no Up without a Down.
                    break;
                }
                _mouseDown = true;
                _pointer = point;
                // When Space already holds the pointer down, the engine has its Down; another
                // would count one press twice.
                if (!_spaceDown) {
                    Pointer(InputCommand::Kind::Down, point);
                    ++_presses;
                }
                break;
            case Kind::PointerMove:
                _pointer = point;
                _pointerKnown = true;
                // Moves are passed on with or without a button held, and recorded as Drag in both
                // cases.
                Pointer(InputCommand::Kind::Drag, point);
                break;
            case Kind::PointerUp:
                if (!_mouseDown) break;
                _mouseDown = false;
                if (!_spaceDown) Pointer(InputCommand::Kind::Up, point);
                break;
            case Kind::KeyDown:
            case Kind::KeyUp: {
                const bool down = e.kind == Kind::KeyDown;
                if (auto key = EngineKey(e.key)) {
                    if (down)
                        engine::Input::FeedKeyDown(*key);
                    else
                        engine::Input::FeedKeyUp(*key);
                    InputCommand c =
                        InputCommand::Of(down ? InputCommand::Kind::KeyDown : InputCommand::Kind::KeyUp);
                    c.name = KeyWord(*key);
                    Record(c);
                }
                // Space is both a key and a tap. The key goes first, so a recording holds KeyDown
                // and then Down.
                if (e.key == engine::WindowEvent::KeyCode::Space) Tap(down, screen);
                break;
            }
            case Kind::Text: {
                engine::Input::FeedText(e.text);
                InputCommand c = InputCommand::Of(InputCommand::Kind::Text);
                c.name = e.text;
                Record(c);
                break;
            }
            case Kind::Resized: break;  // the size is read every frame
            // The loop goes on after a close request, so the rest of the frame's events still
            // reach the engine.
            case Kind::Close: open = false; break;
            case Kind::ContextLost:
            case Kind::ContextRestored: break;  // the renderer's owner handles them
        }
    }
    return open;
}

// Space is a tap where the pointer is (the middle of the screen before it moved).
void WindowInput::Tap(bool down, const engine::Vector2& screen) {
    // Auto-repeat sends further key downs while Space is held; they match `_spaceDown` and end
    // here, so holding the key is one press.
    if (down == _spaceDown || _mouseDown) return;
    _spaceDown = down;
    // Until a PointerMove has arrived the tap lands in the middle: (540, 960) on a 1080 x 1920
    // screen.
    const engine::Vector2 at = _pointerKnown ? _pointer : screen * 0.5f;
    if (down) {
        if (engine::HouseAdLayout::InterstitialShowing()) {
            // Taken back so that the coming key up equals `_spaceDown` and returns at the top,
            // sending no Up for a Down that was never fed.
            _spaceDown = false;
            return;
        }
        Pointer(InputCommand::Kind::Down, at);
        ++_presses;
    } else {
        Pointer(InputCommand::Kind::Up, at);
    }
}

// Feeds and records in one place, so the two can't drift apart. Any kind other than Down and Drag
// is treated as Up.
void WindowInput::Pointer(InputCommand::Kind kind, const engine::Vector2& point) {
    using Kind = InputCommand::Kind;
    if (kind == Kind::Down)
        engine::Input::FeedPointerDown(point.x, point.y);
    else if (kind == Kind::Drag)
        engine::Input::FeedPointerMove(point.x, point.y);
    else
        engine::Input::FeedPointerUp(point.x, point.y);
    InputCommand c = InputCommand::Of(kind);
    c.x = point.x;
    c.y = point.y;
    // x and y are filled in for all three kinds, but just an Up is marked as having a point.
    c.hasPoint = kind == Kind::Up;
    Record(c);
}

void WindowInput::Record(InputCommand command) {
    // Empty text has nothing to replay, so it is left out of the recording although Feed has
    // passed it to the engine.
    if (command.kind == InputCommand::Kind::Text && command.name.empty()) return;
    if (_recorder) _recorder(command);
}

}  // namespace crownrun
