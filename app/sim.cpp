/*
 * Runs the game without a display in fixed time steps, fed by a script, a recorded replay or the
 * bot, and reports how each run went. RunSimulation settles where the inputs, settings and seed
 * come from, builds the world, hangs observers on the game and then steps it until the runs, the
 * time, the replay or the caller's hook end the loop. The observers write into one Session that
 * the loop reads and renews. They refer to locals of that function, so they are installed after
 * its last early return and removed before it ends.
 */
#include "app/sim.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "app/bot.h"
#include "app/input_script.h"
#include "app/replay_session.h"
#include "app/trace.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/world.h"
#include "engine/platform/ads.h"
#include "engine/platform/analytics.h"
#include "engine/platform/input.h"
#include "engine/platform/touch_pad.h"
#include "engine/platform/url_opener.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/screen.h"
#include "flow/game_controller.h"
#include "flow/level_controller.h"
#include "flow/level_manager.h"
#include "foundation/register_types.h"
#include "runner/player.h"

namespace crownrun {
namespace {

constexpr double kDefaultRunLimit = 600.0;  // simulated seconds a run may take at most
// Used for a recording that failed as well as for a trace. It replaces status 0 or 1 but leaves
// more telling ones alone.
constexpr int kTraceNotWritten = 4;         // exit status

// What is known of the run under way. The observers fill it in during a step, and the loop swaps
// in a fresh one when the run is over.
struct Session {
    RunReport current;
    // On the world's clock, which runs on across levels; the length of a run is the difference.
    double runStart = 0.0;
    // Set when the result is known, while the run still waits for its restart.
    bool decided = false;
    // Set by a restart after the result; this is what makes the loop count the run as done.
    bool pressed = false;
    // The level controller of the run before; until the reload replaces it, it still
    // names the old level.
    engine::Ref<KORVEN::LevelController> previous;
};

// A null file silences the report.
void Print(std::FILE* out, const std::string& line) {
    if (out) std::fprintf(out, "%s\n", line.c_str());
}

// The level of the run under way, or "" while the controller of the run before is still
// there. Looked up, never asked for: asking the singleton would make one when none exists.
std::string CurrentLevel(const Session& s) {
    auto* levels = engine::FindObjectOfType<KORVEN::LevelController>();
    // The first run has no previous controller, so whichever one is found counts.
    if (!levels || levels == s.previous.get()) return {};
    return levels->LevelName();
}

// Matches the exact spelling, case included; other names give no key, and ApplyInputCommand then
// does nothing with them.
std::optional<engine::Key> KeyNamed(const std::string& name) {
    using engine::Key;
    static const std::pair<const char*, Key> kKeys[] = {
        {"Left", Key::Left},   {"Right", Key::Right}, {"Space", Key::Space}, {"Escape", Key::Escape},
        {"Enter", Key::Enter}, {"A", Key::A},         {"D", Key::D},         {"Backspace", Key::Backspace}};
    for (const auto& [text, key] : kKeys)
        if (name == text) return key;
    return std::nullopt;
}

std::string ReportLine(const RunReport& r) {
    // The time is rounded to tenths before formatting: 12.34 becomes 123.4, then 123, then 12.3.
    return r.level + "  " + r.outcome + "  " +
           engine::Format("{0}", static_cast<float>(std::round(r.seconds * 10.0) / 10.0)) + " s  count " +
           engine::FormatFloat(r.count);
}

}  // namespace

void ApplyInputCommand(const InputCommand& c) {
    using Kind = InputCommand::Kind;
    // A full-screen ad takes every press: only its close mark does anything.
    const bool press = c.kind == Kind::Tap || c.kind == Kind::Down || c.kind == Kind::Click;
    if (press && engine::HouseAds::InterstitialShowing()) {
        engine::Log::Warning("input line " + std::to_string(c.line) +
                             ": the full-screen ad takes the press (close it with close-ad)");
        return;
    }
    switch (c.kind) {
        case Kind::Axis: engine::TouchPad::SetAxisOverride(c.name, c.value); break;
        case Kind::Tap:
            // Press and release are fed back to back, with no step of the world between them.
            engine::Input::FeedPointerDown(c.x, c.y);
            engine::Input::FeedPointerUp(c.x, c.y);
            break;
        case Kind::Down: engine::Input::FeedPointerDown(c.x, c.y); break;
        case Kind::Drag: engine::Input::FeedPointerMove(c.x, c.y); break;
        case Kind::Up:
            // A release without a point happens where the pointer already is, so it adds no
            // movement.
            if (c.hasPoint)
                engine::Input::FeedPointerUp(c.x, c.y);
            else
                engine::Input::FeedPointerUp(engine::Input::pointerPosition().x,
                                             engine::Input::pointerPosition().y);
            break;
        case Kind::KeyDown:
        case Kind::KeyUp:
            if (auto key = KeyNamed(c.name)) {
                if (c.kind == Kind::KeyDown)
                    engine::Input::FeedKeyDown(*key);
                else
                    engine::Input::FeedKeyUp(*key);
            }
            break;
        case Kind::Text: engine::Input::FeedText(c.name); break;
        case Kind::Screen:
            engine::Screen::SetSize(static_cast<int>(c.box[0]), static_cast<int>(c.box[1]));
            break;
        case Kind::Insets: engine::Screen::SetSafeInsets({c.box[0], c.box[1], c.box[2], c.box[3]}); break;
        case Kind::Click:
            if (!ClickObject(c.name.c_str()))
                engine::Log::Warning("input line " + std::to_string(c.line) +
                                     ": no active UI object named '" + c.name + "' to click");
            break;
        case Kind::CloseAd:
            if (engine::HouseAds::InterstitialShowing())
                engine::HouseAds::CloseInterstitials();
            else
                engine::Log::Warning("input line " + std::to_string(c.line) + ": no full-screen ad to close");
            break;
        case Kind::Call:
            if (engine::GameObject* o = engine::FindGameObject(c.name))
                o->SendMessage(c.method);
            else
                engine::Log::Warning("input line " + std::to_string(c.line) + ": no active object named '" +
                                     c.name + "'");
            break;
    }
}

// Returns 0 when the wanted runs are done, the replay is played out or the hook stopped the
// session, and 1 when time ran out. Bad input, content that does not load, a diverged or foreign
// replay and unwritten output have their own statuses. Once the loop starts, every end is a break,
// so that the cleanup after it is reached.
SimResult RunSimulation(const SimOptions& o, std::FILE* out, const FrameHook& afterFrame) {
    SimResult result;
    KORVEN::RegisterGameTypes();
    std::error_code ec;
    // With the error code given, a path that can't be examined counts as missing and does not
    // throw.
    if (!std::filesystem::is_directory(o.content, ec)) {
        Print(stderr, "crownrun sim: the content folder '" + o.content + "' does not exist");
        result.exitCode = 3;
        return result;
    }
    engine::Resources::SetContentRoot(o.content);

    Timeline timeline;
    if (!o.inputFile.empty()) {
        timeline = LoadTimeline(o.inputFile, o.fps);
        if (!timeline.error.empty()) {
            Print(stderr, "crownrun sim: " + timeline.error);
            result.exitCode = 2;
            return result;
        }
        if (timeline.isReplay) {
            // Checked before the world is built, so a replay of other content is turned away under
            // its own status and not run until it diverges.
            if (std::string why = CheckReplayContent(timeline.header, o.content); !why.empty()) {
                result.replayProblem = o.inputFile + ": " + why;
                Print(stderr, "crownrun sim: " + result.replayProblem);
                result.exitCode = kReplayOtherContent;
                return result;
            }
        }
    }
    // A replay brings its own seed, rate, level, stored settings and autopilot.
    const bool replay = timeline.isReplay;
    const ReplayHeader& recorded = timeline.header;
    // For a replay the caller's rate, seed and bot options are ignored in favour of the recorded
    // ones.
    const double fps = replay ? recorded.stepsPerSecond : o.fps;
    const unsigned long long seed = replay ? recorded.seed : o.seed;
    const bool botPlays = replay ? recorded.autopilot : o.bot;
    const double botSkill = replay ? recorded.autopilotSkill : o.botSkill;
    const double botLook = replay ? recorded.autopilotLook : o.botLook;
    long long replayEnd = timeline.endStep;
    // Without a recorded end the last command or check marks it: commands at steps 10 and 40 and a
    // check at 60 give 60. With neither, the value stays negative and the loop stops before its
    // first step.
    if (replay && replayEnd < 0) {  // cut short: as far as it goes
        for (const InputCommand& c : timeline.commands) replayEnd = std::max(replayEnd, c.step);
        for (const StateCheck& c : timeline.checks) replayEnd = std::max(replayEnd, c.step);
    }

    // The world first: the settings, the queue, the seed and the observers below are its own.
    auto ownedWorld = std::make_unique<engine::World>();
    engine::World& world = *ownedWorld;

    // Stored settings and the analytics queue: the user's, a given file, or memory.
    if (o.fresh || replay) {
        engine::PlayerPrefs::Install(engine::CreateMemoryPrefsStore());
        engine::Analytics::InstallQueue(engine::CreateMemoryAnalyticsQueue());
    } else {
        std::string prefs = o.prefsPath.empty() ? engine::DefaultPrefsPath() : o.prefsPath;
        engine::PlayerPrefs::Install(engine::OpenSqlitePrefsStore(prefs));
        engine::Analytics::InstallQueue(engine::OpenSqliteAnalyticsQueue(engine::AnalyticsPathBeside(prefs)));
    }
    engine::InstallRecordingUrlOpener();
    // Seeded before the scene loads, so random draws made during loading repeat as well.
    engine::Random::InitState(seed);
    if (replay)
        StartAsRecorded(recorded);
    else if (o.level > 0)
        engine::PlayerPrefs::SetInt("LevelIndex", o.level - 1);

    std::unique_ptr<ReplayRecorder> recorder;
    if (!o.recordFile.empty()) {
        std::string error;
        recorder = ReplayRecorder::ToFile(o.recordFile, error);
        if (!recorder) {
            Print(stderr, "crownrun sim: " + error);
            result.exitCode = 2;
            return result;
        }
        // Captured after the store, seed and starting level are in place and before the scene
        // loads. The autopilot fields take the values in force, so recording a replay again keeps
        // the replay's own.
        ReplayHeader header = CaptureReplayHeader(o.content, seed, fps);
        header.autopilot = botPlays;
        header.autopilotSkill = botSkill;
        header.autopilotLook = botLook;
        recorder->Begin(header);
    }

    Trace trace;
    if (!o.traceFile.empty()) {
        std::string error;
        if (!trace.Open(o.traceFile, error)) {
            Print(stderr, "crownrun sim: " + error);
            result.exitCode = 2;
            return result;
        }
        trace.SetWatch(o.watch);
    }

    // Attached before the first scene is loaded, so that loading falls within the trace.
    if (trace.isOpen()) {
        trace.Attach(world);
        engine::Application::SetUrlOpener([&trace](const std::string& url) {
            trace.Emit("url", {{"url", url}});
        });
    }
    Session s;
    KORVEN::GameController::SetResultObserver([&](bool win) {
        s.decided = true;
        s.current.outcome = win ? "won" : "lost";
        // The time is taken at the result, so waiting for the restart afterwards does not lengthen
        // the run.
        s.current.seconds = world.time().realtimeSinceStartup - s.runStart;
        if (Player* p = engine::FindObjectOfType<Player>(true)) s.current.count = p->_healthCounts;
        if (trace.isOpen()) trace.Emit("result", {{"win", win}});
    });
    KORVEN::LevelManager::SetRestartObserver([&] {
        // A restart before a result does not finish the run; it goes on under the same report.
        if (s.decided) s.pressed = true;
    });
    // Any scene that fails to load (the first, or a level the game loads later) ends the
    // session: the game would wait for it for ever.
    std::string failedScene;
    engine::SceneManager::SetFailureObserver([&](const std::string& name) {
        // Keeps the first name, as later failures may merely follow from it.
        if (failedScene.empty()) failedScene = name;
    });

    (void)engine::SceneManager::LoadScene(o.scene);
    const double dt = 1.0 / fps;
    // A replay ends where it was recorded to, whatever runs it holds.
    const bool untilReplayEnds = replay && o.seconds <= 0.0;
    // A given time covers the whole session. Without one, 3 levels may take 3 * 600 = 1800 seconds
    // together, with 600 for each run checked separately in the loop. For a replay the huge number
    // means no limit.
    const double limit = o.seconds > 0.0 ? o.seconds : untilReplayEnds ? 1e15 : kDefaultRunLimit * o.levels;
    const int levels = untilReplayEnds ? std::numeric_limits<int>::max() : o.levels;
    Bot bot(BotSkill{botSkill, seed, botLook});
    // The timeline is moved from here on, and recorded refers into it, so neither may be read
    // below. The values the loop needs were copied out above.
    TimelinePlayer player(std::move(timeline));
    // The number of steps completed, which is also the index of the one about to run.
    long long step = 0;
    bool replayPlayed = false;
    while (true) {
        double now = world.time().realtimeSinceStartup;
        if (recorder) recorder->BeforeStep(step, world);
        // Feeds this step's input and compares the recorded state; a text in return means the two
        // differ. The recorder is passed along and is null when nothing is being recorded.
        if (std::string diverged = player.BeforeStep(step, world, recorder.get()); !diverged.empty()) {
            Print(stderr, "crownrun sim: " + diverged);
            result.replayProblem = diverged;
            result.exitCode = kReplayDiverged;
            break;
        }
        // Comes after the player's turn, so a check recorded for the very last step is still made.
        if (untilReplayEnds && step >= replayEnd) {
            replayPlayed = true;
            break;
        }
        // The bot acts after the timeline's input and before the step, so its steering counts in
        // the same step.
        if (botPlays) bot.Frame(now);
        world.Step(static_cast<float>(dt));
        ++step;
        trace.WatchFrame();
        // Looked at before the hook, so the caller is not shown a world whose scene failed to
        // load.
        if (!failedScene.empty()) {
            Print(stderr, "crownrun sim: the scene '" + failedScene + "' did not load (see the log above)");
            result.exitCode = 3;
            break;
        }
        // A hook that says stop leaves the status at 0 and the run under way unreported.
        if (afterFrame && !afterFrame(world)) break;
        // Tried again after each step until the new level's controller exists; then the name is
        // kept for the report.
        if (s.current.level.empty()) s.current.level = CurrentLevel(s);
        if (s.pressed) {
            if (o.keepReports) result.runs.push_back(s.current);
            ++result.runsDone;
            Print(out, ReportLine(s.current));
            Session next;
            next.runStart = world.time().realtimeSinceStartup;
            // Right after the restart the old controller can still be in place; remembering it
            // keeps its level from being taken for the new one.
            next.previous =
                engine::Ref<KORVEN::LevelController>(engine::FindObjectOfType<KORVEN::LevelController>());
            // Assigned into the same object, because the observers hold a reference to it.
            s = std::move(next);
            if (result.runsDone >= levels) break;
            continue;
        }
        // The limit for one run applies when no total time was given and the session is not
        // following a replay to its end.
        bool perRunOut = o.seconds <= 0.0 && !untilReplayEnds &&
                         world.time().realtimeSinceStartup - s.runStart > kDefaultRunLimit;
        if (world.time().realtimeSinceStartup >= limit || perRunOut) {
            if (result.runsDone < levels) {
                RunReport unfinished = s.current;
                // A run that was decided but not yet restarted keeps its result and time; one
                // still being played is closed with the time and count so far.
                if (!s.decided) {
                    unfinished.outcome = "unfinished";
                    unfinished.seconds = world.time().realtimeSinceStartup - s.runStart;
                    if (Player* p = engine::FindObjectOfType<Player>(true))
                        unfinished.count = p->_healthCounts;
                }
                if (o.keepReports) result.runs.push_back(unfinished);
                ++result.runsDone;
                Print(out, ReportLine(unfinished));
            }
            result.exitCode = 1;
            break;
        }
    }
    if (replayPlayed) {
        // Skips the report when the replay stopped between runs, before a new level had a name or
        // a result.
        if (!s.current.level.empty() || s.decided) {
            RunReport unfinished = s.current;
            if (!s.decided) {
                unfinished.outcome = "unfinished";
                unfinished.seconds = world.time().realtimeSinceStartup - s.runStart;
                if (Player* p = engine::FindObjectOfType<Player>(true)) unfinished.count = p->_healthCounts;
            }
            if (o.keepReports) result.runs.push_back(unfinished);
            ++result.runsDone;
            Print(out, ReportLine(unfinished));
        }
        Print(out, "replay played to its end: " + std::to_string(step) + " steps, " +
                       std::to_string(player.checksPassed()) + " state hashes matched");
    }
    result.steps = step;
    if (recorder) {
        recorder->End(step, world);
        if (!recorder->ok()) {
            Print(stderr, "crownrun sim: " + recorder->error());
            // Statuses 2, 3 and those of a replay tell more than a failed write, so they stay.
            if (result.exitCode == 0 || result.exitCode == 1) result.exitCode = kTraceNotWritten;
        }
    }
    result.simulatedSeconds = world.time().realtimeSinceStartup;
    // The observers capture locals of this function by reference, so leaving them installed would
    // let a later session call into variables that are gone.
    KORVEN::GameController::SetResultObserver(nullptr);
    KORVEN::LevelManager::SetRestartObserver(nullptr);
    engine::SceneManager::SetFailureObserver(nullptr);
    // A script may end with the axis held; clearing it keeps that from steering the next session
    // in this process.
    engine::TouchPad::SetAxisOverride("Horizontal", 0.0f);
    trace.Detach();
    engine::Application::SetUrlOpener(nullptr);
    // The last chance for changes a full disk or a lock held back; a session that leaves
    // any unsaved says so, whatever its status.
    engine::PlayerPrefs::Save();
    if (std::string failure = engine::PlayerPrefs::WriteFailure(); !failure.empty() && !o.fresh)
        Print(stderr, "crownrun sim: warning: settings did not reach the store (" + failure + ")");
    // Closing can bring up a write that failed late, so it is checked like the recording.
    if (std::string error; !trace.Close(error)) {
        Print(stderr, "crownrun sim: " + error);
        if (result.exitCode == 0 || result.exitCode == 1) result.exitCode = kTraceNotWritten;
    }
    // Nothing of a world on memory stores outlives the process, and taking its scenes
    // apart was some 3 % of a short run. Held by a global, so a leak checker sees it kept.
    if (o.endsProcess && (o.fresh || replay)) {
        // Meant for the last session of a process, since a second call would overwrite the
        // pointer. In other cases the world is destroyed on return, after the trace and recorder,
        // which were declared later.
        static engine::World* leftForExit = nullptr;
        leftForExit = ownedWorld.release();
    }
    return result;
}

int SimCommand(const std::vector<std::string>& args) {
    ParseResult parsed = ParseSimOptions(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "crownrun sim: %s (try --help)\n", parsed.error.c_str());
        return 2;
    }
    if (parsed.options.help) {
        std::printf("%s", SimHelp().c_str());
        return 0;
    }
    // A trace on standard output keeps the report off it.
    std::FILE* out = parsed.options.traceFile == "-" ? stderr : stdout;
    // The reports are printed as the runs end and nobody reads the list here, so a long session
    // need not store them.
    parsed.options.keepReports = false;
    parsed.options.endsProcess = true;
    return RunSimulation(parsed.options, out).exitCode;
}

}  // namespace crownrun
