// `crownrun sim`: the whole game headless, deterministic for a seed. Sets up the stored
// settings, the analytics queue and the link opener, loads the first scene, and steps
// frames of 1/fps simulated seconds, applying the input timeline or the autopilot, until
// the runs are done or the time is up. Prints one line per run.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/input_script.h"
#include "app/sim_options.h"

namespace engine {
class World;
}

namespace crownrun {

struct RunReport {
    std::string level;     // the level scene of the run
    std::string outcome;   // "won", "lost" or "unfinished"
    double seconds = 0.0;  // simulated seconds the run took
    float count = 0.0f;    // the runner's count when the outcome was decided
};

struct SimResult {
    // 0 runs finished (or a replay played to its end), 1 out of time, 2 bad input, 3
    // content does not load, 4 the trace or the replay could not be written, 6 a replay
    // diverged, 7 a replay of other content
    int exitCode = 0;
    std::vector<RunReport> runs;  // every run's report, unless the options said not to keep them
    int runsDone = 0;             // the runs reported, kept or not
    double simulatedSeconds = 0.0;
    long long steps = 0;        // world steps taken
    std::string replayProblem;  // why a replay diverged or was refused ("" when it was not)
};

/// Called after each step of the session's world; returning false ends the session there
/// (exit status 0, with the runs reported so far). `crownrun shot` draws from it.
using FrameHook = std::function<bool(engine::World& world)>;

/// Runs a session; progress and reports go to `out` (nullptr: silent).
SimResult RunSimulation(const SimOptions& options, std::FILE* out, const FrameHook& afterFrame = {});

/// Feeds one command of an input timeline to the engine, as `sim --input` does.
void ApplyInputCommand(const InputCommand& command);

/// `crownrun sim` with its arguments; returns the exit status.
int SimCommand(const std::vector<std::string>& args);

}  // namespace crownrun
