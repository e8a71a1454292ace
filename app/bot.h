// The autopilot of headless runs: presses Start, steers the runner, taps in the King
// fight and presses Continue or Retry when the run is decided. It acts only through the
// player's controls (pointer and the touch pad's axis), never on the game's state.
#pragma once

namespace crownrun {

class Bot {
public:
    /// Called once a frame before the world steps.
    void Frame(double simulatedSeconds);

private:
    double _nextTap = 0.0;
    bool _pointerDown = false;
    double _startPressedAt = -1.0;
    double _endPressedAt = -1.0;
};

/// Presses (down and up within one frame pair) the UI object of that name at its centre;
/// false when there is no such active object with a screen rectangle.
bool ClickObject(const char* name);

}  // namespace crownrun
