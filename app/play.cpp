/*
 * Runs the game in a desktop window, or hands the same options to the headless simulation when no
 * window or renderer can be had. PlayCommand parses the arguments, then checks the content and any
 * script before a window opens, so bad input ends with an exit status and no window. RunWindow
 * then installs the stores, seed and audio around one World and loops: window events become input,
 * the real clock decides how many fixed steps are due, and one picture is drawn. A recorder, a
 * trace and a timeline player can hook into that loop, and all are keyed to the count of steps the
 * world really took.
 */
#include "app/play.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/bot.h"
#include "app/input_script.h"
#include "app/replay_session.h"
#include "app/sim.h"
#include "app/sim_options.h"
#include "app/trace.h"
#include "app/window_input.h"
#include "engine/audio/audio_backend.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/world.h"
#include "engine/platform/analytics.h"
#include "engine/platform/touch_pad.h"
#include "engine/platform/url_opener.h"
#include "engine/prefs/prefs.h"
#include "engine/render/renderer.h"
#include "engine/render/surface.h"
#include "engine/ui/screen.h"
#include "foundation/register_types.h"

namespace crownrun {
namespace {

constexpr double kStepsPerSecond = 60.0;
constexpr double kStep = 1.0 / kStepsPerSecond;  // seconds of game time a world step
constexpr int kMostStepsPerFrame = 4;            // a slow frame catches up this far, then time slips
// Bounds for each side of --size, both inclusive; ParseSize enforces them, and the option's error
// message and help text spell out their own numbers.
constexpr int kSmallestSide = 16;
constexpr int kLargestSide = 8192;

using Clock = std::chrono::steady_clock;

// Rewrites the play options as sim's command line. Exactly one of --bot and --input is passed,
// since a run without a window needs something to play it. Empty or zero options are left out, so
// sim's own defaults apply.
std::vector<std::string> HeadlessArguments(const PlayOptions& o) {
    std::vector<std::string> args = {"--content", o.content};
    if (o.scriptFile.empty())
        args.push_back("--bot");
    else
        args.insert(args.end(), {"--input", o.scriptFile});
    if (o.fresh) args.push_back("--fresh");
    if (!o.prefsPath.empty()) args.insert(args.end(), {"--prefs", o.prefsPath});
    if (o.seconds > 0.0) args.insert(args.end(), {"--seconds", std::to_string(o.seconds)});
    if (!o.traceFile.empty()) args.insert(args.end(), {"--trace", o.traceFile});
    if (!o.recordFile.empty()) args.insert(args.end(), {"--record", o.recordFile});
    return args;
}

// Returns the process's exit status. The renderer must already be initialized on this window's
// context, and an empty `script` means the player alone steers.
int RunWindow(const PlayOptions& o, Timeline script, engine::Window& window, engine::Renderer& renderer) {
    KORVEN::RegisterGameTypes();
    engine::Resources::SetContentRoot(o.content);
    // The world first: the settings, the queue, the seed and the observers below are its own.
    engine::World world;
    // A fresh run keeps both settings and analytics in memory, so the stores on disk are neither
    // read nor changed.
    if (o.fresh) {
        engine::PlayerPrefs::Install(engine::CreateMemoryPrefsStore());
        engine::Analytics::InstallQueue(engine::CreateMemoryAnalyticsQueue());
    } else {
        const std::string prefs = o.prefsPath.empty() ? engine::DefaultPrefsPath() : o.prefsPath;
        engine::PlayerPrefs::Install(engine::OpenSqlitePrefsStore(prefs));
        engine::Analytics::InstallQueue(engine::OpenSqliteAnalyticsQueue(engine::AnalyticsPathBeside(prefs)));
    }
    engine::InstallPlatformUrlOpener();
    engine::AudioOutput::Install(engine::OpenDeviceAudioBackend());
    // A replay starts where it was recorded: its seed and stored settings (in memory).
    const bool replay = script.isReplay;
    // Without a replay the seed comes from the clock, so each start differs. The value is kept
    // because the recorder's header needs it too.
    const unsigned long long seed =
        replay ? script.header.seed
               : static_cast<unsigned long long>(Clock::now().time_since_epoch().count());
    engine::Random::InitState(seed);
    if (replay) StartAsRecorded(script.header);
    // Only a replay made by the autopilot is steered by it here; a plain timeline leaves the rest
    // of the steering to the player. The bot gets the run's seed so that it can repeat its
    // recorded choices.
    const bool botPlays = replay && script.header.autopilot;
    Bot bot(BotSkill{script.header.autopilotSkill, seed, script.header.autopilotLook});
    // The game is laid out for the reference phone; a taller window shows more of the
    // world (Screen::FittedTo), a wider one shows it with bars.
    engine::Screen::SetSize(engine::Screen::kDefaultWidth, engine::Screen::kDefaultHeight);

    // Stays null without --record, which is why each later use tests it first.
    std::unique_ptr<ReplayRecorder> recorder;
    if (!o.recordFile.empty()) {
        std::string error;
        recorder = ReplayRecorder::ToFile(o.recordFile, error);
        if (!recorder) {
            std::fprintf(stderr, "crownrun play: %s\n", error.c_str());
            return 2;
        }
        // Captured once the seed and settings are in place but before the scene loads or a step
        // runs, so the header describes the true starting point. The autopilot fields are carried
        // over, so recording a replay again keeps who played it.
        ReplayHeader header = CaptureReplayHeader(o.content, seed, kStepsPerSecond);
        header.autopilot = botPlays;
        header.autopilotSkill = script.header.autopilotSkill;
        header.autopilotLook = script.header.autopilotLook;
        recorder->Begin(header);
    }

    Trace trace;
    if (!o.traceFile.empty()) {
        std::string error;
        if (!trace.Open(o.traceFile, error)) {
            std::fprintf(stderr, "crownrun play: %s\n", error.c_str());
            return 2;
        }
        trace.SetWatch(o.watch);
    }

    // Attached before the scene is requested, so that events raised by the load can reach the
    // trace.
    if (trace.isOpen()) trace.Attach(world);
    auto load = engine::SceneManager::LoadScene("Main");

    WindowInput input;
    long long worldSteps = 0;  // the steps the world took (the clock's count below lets time go)
    // The lambda reads worldSteps by reference at the moment of input. Events are fed between
    // steps, so a command is stored under the step about to run, the one it will affect.
    if (recorder) input.SetRecorder([&](const InputCommand& c) { recorder->Input(worldSteps, c); });
    // `script` is moved from here on; anything needed from its header must be read above this
    // line.
    TimelinePlayer player(std::move(script));
    std::vector<engine::WindowEvent> events;
    long long steps = 0;
    bool loadChecked = false;
    int status = 0;
    const Clock::time_point start = Clock::now();
    Clock::time_point frameStart = start;
    bool open = true;
    while (open && !window.shouldClose()) {
        window.MakeCurrent();
        const int width = window.width(), height = window.height();
        // A replay lays the game out on the Screen it was recorded with, in bars if need be.
        if (!replay) {
            const engine::Vector2 fitted = engine::Screen::FittedTo(width, height);
            engine::Screen::SetSize(static_cast<int>(fitted.x), static_cast<int>(fitted.y));
        }
        // Worked out after the Screen size is set and before the events are fed, because the input
        // maps window points through this same viewport.
        const engine::Viewport viewport = engine::LetterboxViewport(width, height, engine::Screen::size());
        events.clear();
        window.PollEvents(events);
        // False asks to close: no more steps run, but this pass still draws once before the loop
        // ends.
        open = input.Feed(events, viewport, height);

        // Fixed steps, as many as the real clock asks for (a few at most).
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        // The steps the real clock calls for so far, less those already counted. At 1.01 s the
        // clock calls for 60; with 55 counted, 5 are due. The limit of 4 moves the count to 56 and
        // runs 4, ending level at 60 with one step of game time dropped. On a fast screen this can
        // be 0, and the frame only draws.
        long long due = static_cast<long long>(elapsed / kStep) - steps;
        if (due > kMostStepsPerFrame) {
            steps += due - kMostStepsPerFrame;  // too far behind: let that time go
            due = kMostStepsPerFrame;
        }
        for (long long i = 0; i < due && open; ++i) {
            if (recorder) recorder->BeforeStep(worldSteps, world);
            // Applies the timeline's commands for this step and, for a replay, checks the state;
            // an empty string means all is well. It has to come before the step, because commands
            // take effect at the step they name.
            if (std::string diverged = player.BeforeStep(worldSteps, world, recorder.get());
                !diverged.empty()) {
                std::fprintf(stderr, "crownrun play: %s\n", diverged.c_str());
                status = kReplayDiverged;
                open = false;
                break;
            }
            // Asked after the check above, so a divergence found at the very last step is still
            // reported as one. A plain timeline never closes the window by ending; the player can
            // go on.
            if (replay && player.Ended(worldSteps)) {
                std::printf("crownrun play: the replay played to its end (%lld steps)\n", worldSteps);
                open = false;
                break;
            }
            if (botPlays) bot.Frame(world.time().realtimeSinceStartup);
            world.Step(static_cast<float>(kStep));
            ++steps;
            ++worldSteps;
            trace.WatchFrame();
            // The load finishes during some later step, so it is looked at after each one until
            // done, and then no more.
            if (!loadChecked && load->isDone()) {
                loadChecked = true;
                if (!load->succeeded()) {
                    std::fprintf(stderr,
                                 "crownrun play: the scene 'Main' did not load (see the log above)\n");
                    status = 3;
                    open = false;
                }
            }
            // Counts game time, not real time, so slipped time does not shorten the run. The
            // tolerance keeps a sum of steps that rounds just under the limit from costing one
            // extra step.
            if (o.seconds > 0.0 && world.time().realtimeSinceStartup >= o.seconds - 1e-9) open = false;
        }

        window.BindFramebuffer();
        renderer.Draw(world, width, height);
        window.Present();
        ++world.time().drawnFrames;  // what the frame-rate label counts

        // Without vertical sync (a virtual display) the loop would spin: rest until the
        // next frame is due.
        frameStart += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kStep));
        const Clock::time_point now = Clock::now();
        // Deadlines advance from the previous deadline, so small oversleeps even out. After a long
        // stall they would lie far in the past and the loop would run without rest until they
        // caught up, so beyond 250 ms the schedule starts again from now.
        if (frameStart < now - std::chrono::milliseconds(250)) frameStart = now;
        std::this_thread::sleep_until(frameStart);
    }
    if (recorder) {
        // Ended before asking ok(), so a failure in the final write counts too. An earlier status,
        // such as a divergence, is kept over the write error.
        recorder->End(worldSteps, world);
        if (!recorder->ok()) {
            std::fprintf(stderr, "crownrun play: %s\n", recorder->error().c_str());
            if (status == 0) status = 4;
        }
    }
    // Quit precedes Save, so settings changed while the game shuts down are still written; the
    // trace is detached last and can still see that shutdown.
    world.Quit();
    engine::PlayerPrefs::Save();
    engine::TouchPad::ClearAxisOverrides();
    trace.Detach();
    return status;
}

}  // namespace

// Reads "540x960" into 540 and 960. On failure both outputs keep their old values, since the sides
// are parsed into locals first.
bool ParseSize(const std::string& text, int& width, int& height) {
    const auto x = text.find('x');
    if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return false;
    auto side = [](const std::string& digits, int& out) {
        // Five digits at most keeps std::stoi within int; 99999 parses and is then refused by the
        // range. A second 'x', as in "1x2x3", fails the digit test.
        if (digits.empty() || digits.size() > 5) return false;
        for (char c : digits)
            if (c < '0' || c > '9') return false;
        out = std::stoi(digits);
        return out >= kSmallestSide && out <= kLargestSide;
    };
    int w = 0, h = 0;
    if (!side(text.substr(0, x), w) || !side(text.substr(x + 1), h)) return false;
    width = w;
    height = h;
    return true;
}

// Stops at the first bad argument and returns with `error` set; empty means the options are
// usable.
PlayParseResult ParsePlayOptions(const std::vector<std::string>& args) {
    PlayParseResult r;
    PlayOptions& o = r.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // The options shared with other commands are tried first. True means the argument was one
        // of them, even if its value was bad, so the error must be looked at before moving on.
        if (ParseSessionOption(args, i, o, r.error)) {
            if (!r.error.empty()) return r;
            continue;
        }
        const std::string& a = args[i];
        auto value = [&](std::string& out) { return TakeValue(args, i, out, r.error); };
        std::string v;
        if (a == "--size") {
            if (!value(v)) return r;
            // The comma expression sets the error and then returns the whole result.
            if (!ParseSize(v, o.width, o.height))
                return r.error = "--size needs WIDTHxHEIGHT in pixels, each from 16 to 8192, not '" + v + "'",
                       r;
        } else if (a == "--script") {
            if (!value(o.scriptFile)) return r;
            if (o.scriptFile.empty()) return r.error = "--script needs a file", r;
        } else {
            return r.error = "unknown option '" + a + "'", r;
        }
    }
    // Checked only after the whole line is read, so the order of the options does not matter.
    r.error = SessionOptionsConflict(o);
    return r;
}

// The defaults, size limits and exit statuses are written out as text here and have to be changed
// together with the code that uses them.
std::string PlayHelp() {
    return "Usage: crownrun play [OPTIONS]\n"
           "\n"
           "Plays the game in a window. Drag with the mouse (or hold the arrow keys) to steer;\n"
           "click or press Space to tap and to press buttons.\n"
           "\n"
           "  --content DIR      content folder (default: content)\n"
           "  --size WxH         the window's size in pixels (default: 540x960); the game keeps\n"
           "                     its portrait shape inside it, with bars where it does not fit\n"
           "  --prefs PATH       stored settings file (default: the user's store)\n"
           "  --fresh            start from an empty temporary store instead\n"
           "  --script FILE      also play this input timeline or replay (as sim --input);\n"
           "                     a replay is checked as it plays and stops where it diverges\n"
           "  --record FILE      write what is played as a replay, line by line (docs/replay.md)\n"
           "  --seconds S        close the window after S seconds of game time\n"
           "  --trace FILE       write every observable event as JSON lines (- for stdout)\n"
           "  --watch A[,B]      add the positions of these objects to the trace every frame\n"
           "  --help             show this help\n"
           "\n"
           "Without a display it plays a run headless with the autopilot instead (or the\n"
           "script), like crownrun sim --bot.\n"
           "\n"
           "Exit status: 0 when the window closed, 2 for bad arguments or input, 3 when the\n"
           "content does not load, 4 when the replay could not be written, 6 when a replay\n"
           "diverged, 7 when a replay was made with other content.\n";
}

int PlayCommand(const std::vector<std::string>& args) {
    PlayParseResult parsed = ParsePlayOptions(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "crownrun play: %s (try --help)\n", parsed.error.c_str());
        return 2;
    }
    const PlayOptions& o = parsed.options;
    if (o.help) {
        std::printf("%s", PlayHelp().c_str());
        return 0;
    }
    std::error_code ec;
    // The error_code overload makes an unreadable path count as absent instead of throwing.
    if (!std::filesystem::is_regular_file(o.content + "/scenes/Main.json", ec)) {
        std::printf("crownrun %s: the engine is in place; the playable levels are not built yet.\n",
                    CROWNRUN_VERSION);
        return 0;
    }
    Timeline script;
    if (!o.scriptFile.empty()) {
        script = LoadTimeline(o.scriptFile, kStepsPerSecond);
        if (!script.error.empty()) {
            std::fprintf(stderr, "crownrun play: %s\n", script.error.c_str());
            return 2;
        }
        if (script.isReplay) {
            if (std::string why = CheckReplayContent(script.header, o.content); !why.empty()) {
                std::fprintf(stderr, "crownrun play: %s: %s\n", o.scriptFile.c_str(), why.c_str());
                return kReplayOtherContent;
            }
            // Replays name steps, not times, so at another rate the same step numbers would mean
            // different moments.
            if (script.header.stepsPerSecond != kStepsPerSecond) {
                std::fprintf(stderr, "crownrun play: %s: the window plays 60 steps a second, the replay %g\n",
                             o.scriptFile.c_str(), script.header.stepsPerSecond);
                return 2;
            }
        }
    }

    std::string why;
    // A null window is the single sign that the game can't be shown, with `why` giving the reason;
    // no display, a failed open and a failed renderer all end in the headless run below.
    std::unique_ptr<engine::Window> window;
    if (engine::DisplayAvailable()) {
        engine::WindowOptions options;
        options.width = o.width;
        options.height = o.height;
        window = engine::OpenWindow(options, why);
    } else {
        why = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    }
    engine::Renderer renderer;
    if (window && !renderer.Initialize()) {
        why = "the renderer does not start on this GPU (see the log above)";
        window.reset();
    }
    if (!window) {
        std::printf("crownrun play: %s; playing a run headless with the %s.\n", why.c_str(),
                    o.scriptFile.empty() ? "autopilot" : "script");
        // Flushed so that the reason appears ahead of whatever the simulation prints, even through
        // a pipe.
        std::fflush(stdout);
        return SimCommand(HeadlessArguments(o));
    }
    std::printf("crownrun play: a %dx%d window, %s\n", window->width(), window->height(),
                window->description().c_str());
    std::fflush(stdout);
    const int status = RunWindow(o, std::move(script), *window, renderer);
    // The renderer was declared after the window, so it is destroyed first on return; its context
    // is made current for that.
    window->MakeCurrent();
    return status;
}

}  // namespace crownrun
