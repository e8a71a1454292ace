// Input: the primary pointer (a touch or the left mouse button), a few keys, typed text
// and named axes, as the game reads them.
//
// A backend (the window's event callbacks, or a simulated timeline) feeds events at any
// time; they queue up. At the start of each frame's input phase the input service
// latches the queue: the "this frame" answers (went down, went up, typed text) are
// computed then and stay the same for the rest of the frame, so every reader of one
// frame sees the same thing. A pointer (or a key) changes state at most once per frame:
// a press and a release fed between two frames give one frame in which it went down and,
// in the next frame, one in which it went up; the events after the one held back wait
// for that next frame, in order. Fixed steps run before the input phase, so they see the
// state latched in the previous frame. A new world starts with nothing held.
//
// Screen coordinates are pixels with the origin at the bottom left and y up.
// Axes come from registered providers (the on-screen touch pad); Input owns no axis.
// Never blocks, never reads a device itself.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/math/math.h"

namespace engine {

enum class Key { Left, Right, Space, Escape, Enter, A, D, Backspace };

class Input {
public:
    /// The primary pointer went down in this frame.
    [[nodiscard]] static bool GetPointerDown();
    /// The primary pointer is held.
    [[nodiscard]] static bool GetPointer();
    /// The primary pointer was released in this frame.
    [[nodiscard]] static bool GetPointerUp();
    /// Where the pointer is (or was last), in screen pixels.
    [[nodiscard]] static Vector2 pointerPosition();
    /// How far the pointer moved since the previous frame, in screen pixels.
    [[nodiscard]] static Vector2 pointerDelta();

    [[nodiscard]] static bool GetKeyDown(Key key);
    [[nodiscard]] static bool GetKey(Key key);
    [[nodiscard]] static bool GetKeyUp(Key key);
    /// Text typed in this frame (UTF-8).
    [[nodiscard]] static const std::string& typedText();

    /// The value of a named axis from the first provider that knows it; 0 when none does
    /// (a warning names the axis the first time in a world).
    [[nodiscard]] static float GetAxis(std::string_view name);
    /// Sets `value` and returns true when the provider knows the axis `name`.
    using AxisProvider = std::function<bool(std::string_view name, float& value)>;
    /// Returns an id for RemoveAxisProvider.
    static int AddAxisProvider(AxisProvider provider);
    static void RemoveAxisProvider(int id);

    // ---- the backend's side ----
    static void FeedPointerDown(float x, float y);
    static void FeedPointerMove(float x, float y);
    static void FeedPointerUp(float x, float y);
    static void FeedKeyDown(Key key);
    static void FeedKeyUp(Key key);
    static void FeedText(std::string utf8);

    /// Latches the queued events into this frame's state; the input service calls it.
    static void LatchFrame();
    /// Forgets queued events, held state and the warnings given (a new world calls it).
    static void Reset();
};

/// Has every new world latch input at the start of its input phase.
void RegisterInputService();

}  // namespace engine
