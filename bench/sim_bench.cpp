// The headless game at full speed, as `crownrun sim` runs it with the autopilot.
// Goals:
// - a nine-run session, the whole `crownrun sim` process from its start to its exit, runs
//   at least 3,000 simulated seconds per real second ("sim_seconds_per_second") and peaks
//   at no more than 12 MiB of resident memory ("peak_MiB");
// - a frame of the heaviest level's run (game logic and physics, World::Step alone) takes
//   at most 6 microseconds ("us_per_frame");
// - the process reaches the level's first frame within 10 ms ("ms_to_first_frame").
// Whole-process figures come from child processes of their own, so nothing this program
// has built counts. On a shared machine other work slows some iterations a lot; the
// "best_" counters are the fastest iteration, what the code can do when left alone.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/bot.h"
#include "app/sim.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "engine/core/world.h"
#include "engine/platform/analytics.h"
#include "engine/platform/touch_pad.h"
#include "engine/prefs/prefs.h"
#include "flow/game_controller.h"
#include "foundation/register_types.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kHeaviestLevel = 7;  // Level_07: the most figures, bosses and obstacles
constexpr int kSessionRuns = 9;

// Hundreds of runs would each print the game's information lines; only warnings and errors
// say something about a figure, so only they reach the standard error.
const bool kQuietInformation = [] {
    engine::Log::SetEchoToStandardError(false);
    engine::Log::AddSink([](engine::LogLevel level, const std::string& message) {
        if (level != engine::LogLevel::Info)
            std::fprintf(stderr, "[%s] %s\n", engine::LogLevelName(level), message.c_str());
    });
    return true;
}();

crownrun::SimOptions Autopilot(int level, int levels) {
    crownrun::SimOptions o;
    o.content = CROWNRUN_CONTENT_DIR;
    o.fresh = true;
    o.bot = true;
    o.level = level;
    o.levels = levels;
    return o;
}

// One whole run of a level per iteration (loading the main scene and the level included).
void BM_LevelWithAutopilot(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    double simulated = 0.0, real = 0.0, best = 0.0;
    for (auto _ : state) {
        auto start = Clock::now();
        crownrun::SimResult r = crownrun::RunSimulation(Autopilot(level, 1), nullptr);
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        real += seconds;
        simulated += r.simulatedSeconds;
        if (seconds > 0.0) best = std::max(best, r.simulatedSeconds / seconds);
        if (r.runs.empty() || r.runs[0].outcome != "won")
            state.SkipWithError("the autopilot did not win the level");
    }
    state.counters["sim_seconds_per_second"] = real > 0.0 ? simulated / real : 0.0;
    state.counters["best_sim_seconds_per_second"] = best;
    state.counters["sim_seconds_per_run"] = simulated / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LevelWithAutopilot)->DenseRange(1, 7)->Unit(benchmark::kMillisecond);

// What one `crownrun` process took: wall seconds, peak resident memory, exit status.
struct ChildRun {
    double seconds = 0.0;
    double peakMiB = 0.0;
    int status = -1;
};

ChildRun RunAndMeasure(std::vector<std::string> args) {
    std::string program = CROWNRUN_BINARY;
    std::vector<char*> argv{program.data()};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ChildRun run;
    auto start = Clock::now();
    pid_t child = fork();
    if (child == 0) {
        int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    if (child < 0) return run;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return run;
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A child's peak memory counts the pages of the process it was forked from, so the
// children are started by a small launcher forked before any benchmark has built
// anything; it takes argument lists over one pipe and answers over another.
class Launcher {
public:
    Launcher() {
        int requests[2], answers[2];
        if (pipe(requests) != 0) return;
        if (pipe(answers) != 0) {
            close(requests[0]);
            close(requests[1]);
            return;
        }
        _pid = fork();
        if (_pid == 0) {
            close(requests[1]);
            close(answers[0]);
            Serve(requests[0], answers[1]);
            _exit(0);
        }
        close(requests[0]);
        close(answers[1]);
        if (_pid < 0) {
            close(requests[1]);
            close(answers[0]);
            return;
        }
        _requests = requests[1];
        _answers = answers[0];
    }
    ~Launcher() {
        if (_pid <= 0) return;
        close(_requests);
        close(_answers);
        waitpid(_pid, nullptr, 0);
    }

    ChildRun Run(const std::vector<std::string>& args) {
        std::string message;
        for (const std::string& a : args) message += a + '\0';
        const std::uint32_t length = static_cast<std::uint32_t>(message.size());
        ChildRun run;
        if (_pid <= 0 || !WriteAll(_requests, &length, sizeof length) ||
            !WriteAll(_requests, message.data(), length) || !ReadAll(_answers, &run, sizeof run))
            return ChildRun{};
        return run;
    }

private:
    static bool WriteAll(int fd, const void* data, std::size_t size) {
        const char* p = static_cast<const char*>(data);
        while (size > 0) {
            ssize_t n = write(fd, p, size);
            if (n <= 0) return false;
            p += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }
    static bool ReadAll(int fd, void* data, std::size_t size) {
        char* p = static_cast<char*>(data);
        while (size > 0) {
            ssize_t n = read(fd, p, size);
            if (n <= 0) return false;
            p += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }
    static void Serve(int requests, int answers) {
        for (std::uint32_t length = 0; ReadAll(requests, &length, sizeof length);) {
            std::string message(length, '\0');
            if (!ReadAll(requests, message.data(), length)) return;
            std::vector<std::string> args;
            for (std::size_t at = 0; at < message.size();) {
                std::size_t end = message.find('\0', at);
                args.push_back(message.substr(at, end - at));
                at = end + 1;
            }
            ChildRun run = RunAndMeasure(std::move(args));
            if (!WriteAll(answers, &run, sizeof run)) return;
        }
    }

    pid_t _pid = -1;
    int _requests = -1;
    int _answers = -1;
};

Launcher g_launcher;

ChildRun RunCrownrun(const std::vector<std::string>& args) { return g_launcher.Run(args); }

// The nine-run session as a user starts it: `crownrun sim --fresh --bot --levels 9`.
void BM_NineRunSessionWholeProcess(benchmark::State& state) {
    // The session is deterministic: its simulated length, once, in this process.
    const double simulated = crownrun::RunSimulation(Autopilot(0, kSessionRuns), nullptr).simulatedSeconds;
    const std::vector<std::string> args = {"sim",   "--content", CROWNRUN_CONTENT_DIR,        "--fresh",
                                           "--bot", "--levels",  std::to_string(kSessionRuns)};
    double real = 0.0, best = 0.0, peak = 0.0;
    for (auto _ : state) {
        ChildRun run = RunCrownrun(args);
        if (run.status != 0) {
            state.SkipWithError("the session did not finish its nine runs");
            return;
        }
        real += run.seconds;
        best = best == 0.0 ? run.seconds : std::min(best, run.seconds);
        peak = std::max(peak, run.peakMiB);
    }
    state.counters["sim_seconds"] = simulated;
    state.counters["sim_seconds_per_second"] = simulated * static_cast<double>(state.iterations()) / real;
    state.counters["best_sim_seconds_per_second"] = simulated / best;
    state.counters["peak_MiB"] = peak;
}
BENCHMARK(BM_NineRunSessionWholeProcess)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// From the process's start to the end of the frame that shows the first level (the main
// scene loads in frame 1, the level in frame 2), then its exit.
void BM_ColdStartToFirstFrame(benchmark::State& state) {
    const std::vector<std::string> args = {"sim",     "--content", CROWNRUN_CONTENT_DIR,
                                           "--fresh", "--seconds", "0.03"};
    double real = 0.0, best = 0.0;
    for (auto _ : state) {
        ChildRun run = RunCrownrun(args);
        if (run.status != 1) {  // 1: stopped by --seconds, as asked
            state.SkipWithError("crownrun sim did not start");
            return;
        }
        real += run.seconds;
        best = best == 0.0 ? run.seconds : std::min(best, run.seconds);
    }
    state.counters["ms_to_first_frame"] = 1000.0 * real / static_cast<double>(state.iterations());
    state.counters["best_ms_to_first_frame"] = 1000.0 * best;
}
BENCHMARK(BM_ColdStartToFirstFrame)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

bool g_runStarted = false;
void MarkRunStarted() { g_runStarted = true; }

// The heaviest level's run with the autopilot, one World::Step timed per frame from the
// start press to the outcome; the autopilot's own work between frames is not counted.
void BM_FrameOfHeaviestLevel(benchmark::State& state) {
    KORVEN::RegisterGameTypes();
    engine::SceneManager::ClearBuilders();
    engine::Resources::SetContentRoot(CROWNRUN_CONTENT_DIR);
    const float step = 1.0f / 60.0f;
    double stepping = 0.0, best = 0.0;
    long frames = 0;
    for (auto _ : state) {
        engine::World world;
        engine::PlayerPrefs::Install(engine::CreateMemoryPrefsStore());
        engine::Analytics::InstallQueue(engine::CreateMemoryAnalyticsQueue());
        engine::Random::InitState(1);
        engine::PlayerPrefs::SetInt("LevelIndex", kHeaviestLevel - 1);
        g_runStarted = false;
        KORVEN::GameController::OnGameStart.Subscribe(&MarkRunStarted);
        bool decided = false;
        KORVEN::GameController::SetResultObserver([&](bool) { decided = true; });
        engine::SceneManager::LoadScene("Main");
        crownrun::Bot bot;
        double runStepping = 0.0;
        long runFrames = 0;
        while (!decided && world.time().realtimeSinceStartup < 300.0) {
            bot.Frame(world.time().realtimeSinceStartup);
            const bool timed = g_runStarted;
            auto start = Clock::now();
            world.Step(step);
            if (timed) {
                runStepping += std::chrono::duration<double>(Clock::now() - start).count();
                ++runFrames;
            }
        }
        engine::TouchPad::ClearAxisOverrides();
        if (!decided || runFrames == 0) {
            state.SkipWithError("the run of the heaviest level was not decided");
            return;
        }
        stepping += runStepping;
        frames += runFrames;
        const double perFrame = runStepping / static_cast<double>(runFrames);
        best = best == 0.0 ? perFrame : std::min(best, perFrame);
    }
    state.counters["us_per_frame"] = 1e6 * stepping / static_cast<double>(frames);
    state.counters["best_us_per_frame"] = 1e6 * best;
    state.counters["frames_per_run"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FrameOfHeaviestLevel)->Unit(benchmark::kMillisecond);

}  // namespace
