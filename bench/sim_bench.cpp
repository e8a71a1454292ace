// The headless game at full speed, as `crownrun sim` runs it with the autopilot.
// Goals: the heaviest level runs at least 1,000 simulated seconds per real second
// (counter "sim_seconds_per_second"), and a nine-run session peaks under 64 MiB of
// resident memory (counter "peak_MiB", measured in a child process of its own so the
// benchmark's other work does not count).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/sim.h"

namespace {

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
// On a shared machine other work slows some iterations a lot; "best_sim_seconds_per_second"
// is the rate of the fastest one, what the code can do when left alone.
void BM_LevelWithAutopilot(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    double simulated = 0.0, real = 0.0, best = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        crownrun::SimResult r = crownrun::RunSimulation(Autopilot(level, 1), nullptr);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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

// VmHWM of this process, in KiB; 0 when /proc says nothing.
long PeakResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

void BM_NineRunSessionPeakMemory(benchmark::State& state) {
    double peakMiB = 0.0;
    for (auto _ : state) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        pid_t child = fork();
        if (child == 0) {
            close(pipeEnds[0]);
            crownrun::SimResult r = crownrun::RunSimulation(Autopilot(0, 9), nullptr);
            long kib = r.runs.size() == 9 ? PeakResidentKiB() : -1;
            ssize_t written = write(pipeEnds[1], &kib, sizeof kib);
            _exit(written == sizeof kib ? 0 : 1);
        }
        close(pipeEnds[1]);
        long kib = 0;
        ssize_t got = child > 0 ? read(pipeEnds[0], &kib, sizeof kib) : 0;
        close(pipeEnds[0]);
        if (child > 0) waitpid(child, nullptr, 0);
        if (got != sizeof kib || kib <= 0) {
            state.SkipWithError("the session in the child process did not finish");
            return;
        }
        peakMiB = static_cast<double>(kib) / 1024.0;
    }
    state.counters["peak_MiB"] = peakMiB;
}
BENCHMARK(BM_NineRunSessionPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
