// The autopilot of headless runs: presses Start, steers the runner along the route its
// planner picks (route_planner.h), taps about seven times a second in the King fight and
// presses Continue or Retry three seconds after the run is decided; a full-screen ad is closed with its
// close mark after two seconds. It acts only through the player's
// controls (pointer presses and the touch pad's axis); it reads the scene but never
// changes the game's state, and it never creates a singleton by asking for one.
#pragma once

#include "app/route_planner.h"
#include "engine/core/object.h"

class Player;
namespace KORVEN {
class GameController;
}

namespace crownrun {

class Bot {
public:
    /// Called once a frame before the world steps.
    void Frame(double simulatedSeconds);

private:
    void Steer(Player& player);

    engine::Ref<KORVEN::GameController> _gc;
    engine::Ref<Player> _player;
    RoutePlanner _planner;
    engine::Ref<Player> _surveyed;  // the runner whose level the planner read
    double _nextTap = 0.0;
    double _startPressedAt = -1.0;
    double _endPressedAt = -1.0;
    double _adSeenAt = -1.0;
    double _decidedAt = -1.0;  // when the run's outcome was first seen
    double _nextPlan = 0.0;    // game time
    float _plannedCount = 0.0f;
    float _targetX = 0.0f;
    bool _wasStopped = false;
};

/// Presses (down, then up in the next frame) the UI object of that name at its centre;
/// false when there is no such active object with a screen rectangle.
bool ClickObject(const char* name);

}  // namespace crownrun
