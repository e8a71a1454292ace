// Frame pacing for a display that calls the game once a frame (the browser's animation
// frames): how many fixed steps of game time a frame owes, so game time keeps its steps
// a second whatever the screen's rate (30, 60, 120 Hz or an uneven one). Time short of a
// step is carried to the next frame. A frame later than `mostStepsPerFrame` steps (a
// stall, a frame after a pause) owes that many steps and no more: the rest is let go,
// never replayed.
#pragma once

namespace crownrun {

class FramePacer {
public:
    explicit FramePacer(double stepSeconds = 1.0 / 60.0, int mostStepsPerFrame = 4);

    /// The steps due for a frame shown at `nowSeconds` (a clock that goes forward). The
    /// first frame, and the first after Restart, owes none: it only starts the clock.
    [[nodiscard]] int StepsFor(double nowSeconds);
    /// Forgets the last frame, so time spent paused is not owed.
    void Restart();

    [[nodiscard]] double stepSeconds() const { return _step; }

private:
    double _step;
    int _most;
    double _owed = 0.0;  // seconds not yet stepped
    double _last = 0.0;
    bool _started = false;
};

}  // namespace crownrun
