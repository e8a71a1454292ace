// The autopilot of headless runs: presses Start, steers the runner along the route its
// planner picks (route_planner.h), taps about seven times a second in the King fight and
// presses Continue or Retry three seconds (or as asked) after the run is decided; a full-screen ad is closed
// with its close mark after two seconds. It acts only through the player's controls (pointer presses and the
// touch pad's axis); it reads the scene but never changes the game's state, and it never creates a singleton
// by asking for one.
#pragma once

#include <random>

#include "app/route_planner.h"
#include "app/sim_options.h"
#include "engine/core/object.h"

class Player;
namespace KORVEN {
class GameController;
}

namespace crownrun {

/// How well the autopilot plays. At skill 1 it follows its route exactly; below it makes
/// a person's mistakes, drawn from its own generator seeded here (the game's random draws
/// stay untouched): it reacts late to each new target of the route, aims beside it, and
/// now and then jerks the wrong way. Their size grows as the skill falls: at 0.5 a
/// reaction takes 0.15-0.25 s, the aim lands anywhere within 0.6-1.0 units of the
/// target and a jerk (0.15 s of full steer the wrong way) comes about once every ten
/// seconds; at 0 all of it doubles.
struct BotSkill {
    double skill = 1.0;
    unsigned long long seed = 1;
    // Seconds the outcome's panel is looked at before Continue or Retry is pressed.
    double resultLookSeconds = kDefaultBotLook;
};

class Bot {
public:
    explicit Bot(BotSkill skill = {});

    /// Called once a frame before the world steps.
    void Frame(double simulatedSeconds);

private:
    void Steer(Player& player, double now);
    // The x the runner heads for with this skill's mistakes, from the route's own.
    float Aim(float routeX, double now);
    // Full steer against `steer` while a jerk lasts; `steer` otherwise.
    float Jerk(float steer, double now);
    double Uniform(double lo, double hi);

    double _mistakes = 0.0;  // 0: none; 1 at skill 0.5
    double _resultLook = kDefaultBotLook;
    std::mt19937_64 _random;
    float _routeX = 0.0f;    // the route's target last seen
    float _aimedX = 0.0f;    // what the runner heads for
    float _pendingX = 0.0f;  // a new target not reacted to yet
    double _reactAt = -1.0;  // when it will be
    double _nextJerk = -1.0;
    double _jerkUntil = -1.0;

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
    bool _wasStopped = false;
};

/// Presses (down, then up in the next frame) the UI object of that name at its centre;
/// false when there is no such active object with a screen rectangle.
bool ClickObject(const char* name);

}  // namespace crownrun
