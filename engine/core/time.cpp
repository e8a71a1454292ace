/*
 * Reads and writes the current world's TimeState through one accessor, so each call sees the
 * clocks of whichever world is current at that moment.
 */
#include "engine/core/time.h"

#include "engine/core/world.h"

namespace engine {
namespace {
TimeState& State() {
    // Shared by all callers while no world is current: a scale set then is kept here and does not
    // carry over to a world that becomes current later.
    static TimeState fallback;
    World* w = World::Current();
    return w ? w->time() : fallback;
}
}  // namespace

float Time::timeScale() { return State().timeScale; }
void Time::SetTimeScale(float scale) { State().timeScale = scale < 0.0f ? 0.0f : scale; }
float Time::fixedDeltaTime() { return State().fixedDeltaTime; }
void Time::SetFixedDeltaTime(float seconds) {
    // A step of zero would stop physics for good; keep a floor.
    State().fixedDeltaTime = seconds < 1e-4f ? 1e-4f : seconds;
}
float Time::deltaTime() {
    const TimeState& t = State();
    return t.inFixedStep ? t.fixedDeltaTime : t.deltaTime;
}
float Time::unscaledDeltaTime() { return State().unscaledDeltaTime; }
// The clocks add up in double; only the returned value is narrowed to float.
float Time::time() { return static_cast<float>(State().inFixedStep ? State().fixedTime : State().time); }
float Time::unscaledTime() { return static_cast<float>(State().unscaledTime); }
float Time::realtimeSinceStartup() { return static_cast<float>(State().realtimeSinceStartup); }
long long Time::frameCount() { return State().frameCount; }
long long Time::drawnFrameCount() { return State().drawnFrames; }

}  // namespace engine
