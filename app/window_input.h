// The window's events as the engine's input, for every build that has a window (the
// desktop's and the browser's): window pixels become Screen points through the
// letterbox, a press on a bar does nothing, the interstitial takes every press (only its
// close mark acts), and Space taps where the pointer is. One press of the window is one
// press of the engine, however the window's events came. A recorder hears every input
// handed to the engine, as the command that hands it over again.
#pragma once

#include <functional>
#include <vector>

#include "app/input_script.h"
#include "engine/math/math.h"
#include "engine/render/renderer.h"
#include "engine/render/surface.h"

namespace crownrun {

class WindowInput {
public:
    /// Feeds one frame's events; false when the window asked to close.
    bool Feed(const std::vector<engine::WindowEvent>& events, const engine::Viewport& viewport,
              int framebufferHeight);

    /// Hears each input handed to the engine from now on.
    using Recorder = std::function<void(const InputCommand& command)>;
    void SetRecorder(Recorder recorder) { _recorder = std::move(recorder); }

    /// Presses handed to the engine so far (pointer and Space).
    [[nodiscard]] long long presses() const { return _presses; }

private:
    void Tap(bool down, const engine::Vector2& screen);
    void Pointer(InputCommand::Kind kind, const engine::Vector2& point);
    void Record(InputCommand command);

    Recorder _recorder;
    bool _mouseDown = false;
    bool _spaceDown = false;
    bool _pointerKnown = false;
    engine::Vector2 _pointer{0.0f};
    long long _presses = 0;
};

}  // namespace crownrun
