// The game in a browser page (crownrun.html): the window's game, paced by the browser's
// animation frames. Each frame owes the fixed 1/60 s steps of game time that passed
// (frame_pacer.h), so the game keeps its pace on a 30, 60 or 120 Hz screen, and a stall
// is clamped, never replayed.
//
// The page passes its query as arguments: `?bot` lets the autopilot play (as `crownrun
// sim --bot`, from seed 1 unless `?seed=N`), `?fresh` clears the page's stored settings
// first, `?replay=URL` plays the replay the page fetched (its settings in memory, checked
// at every state hash, stopped with a message where it diverges). Every other visit is
// recorded as a replay, handed to the page as it is made (crownrun.html keeps it). Stored
// settings live in the page's local storage and are written as they change,
// so a reload or a closed tab keeps them. A hidden page (another tab, a locked phone)
// stops game time and sound and goes on where it was when shown; a lost WebGL context
// stops game time too, and a new renderer (every GPU object made again) draws once the
// context is back. Sound is Web Audio through the OpenAL backend: browsers hold it
// until the first touch, click or key, so the page resumes it then, and the music starts.
// What the player must know (no WebGL 2, content that does not load, a crash) shows as
// a message on the page; that progress is not being saved (a full storage, which is
// still read) shows once as a notice that leaves the game playing.
//
// For tests and the benchmark the page offers a small read-only hook,
// crownrun.state() (game time, steps, frames drawn, presses, the runner's position, the
// level, the last run's outcome and how many were decided, the labels shown, sound, pause
// and context state, whether the full-screen ad shows, the replay's state) and
// crownrun.rect(name) (where a UI object, or "InterstitialClose", the ad's close button,
// lies on the page, in CSS pixels), both built on the two exported functions below.
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <emscripten.h>
#include <emscripten/html5.h>
#include <nlohmann/json.hpp>

#include "app/bot.h"
#include "app/frame_pacer.h"
#include "app/replay_session.h"
#include "app/sim_options.h"
#include "app/window_input.h"
#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_listener.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/world.h"
#include "engine/platform/analytics.h"
#include "engine/platform/url_opener.h"
#include "engine/prefs/prefs.h"
#include "engine/render/house_ad_layout.h"
#include "engine/render/renderer.h"
#include "engine/render/surface.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"
#include "flow/game_controller.h"
#include "flow/level_controller.h"
#include "foundation/register_types.h"
#include "runner/player.h"

// clang-format off
// A message over the page (the page's own element; the console is no place for it).
EM_JS(void, crownrun_show_message, (const char* text), {
    var message = UTF8ToString(text);
    if (typeof crownrunPage !== "undefined" && crownrunPage.showMessage) crownrunPage.showMessage(message);
    else console.error(message);
});

// A notice that leaves the game playing (settings that can't be saved).
EM_JS(void, crownrun_show_notice, (const char* text), {
    var notice = UTF8ToString(text);
    if (typeof crownrunPage !== "undefined" && crownrunPage.showNotice) crownrunPage.showNotice(notice);
    else console.warn(notice);
});

// Web Audio starts suspended until the user acts on the page. Every touch, click or key
// tries to resume the page's audio contexts until they run; a hidden page holds them.
EM_JS(void, crownrun_watch_audio_and_lifecycle, (), {
    var audio = {
        hidden: false,
        contexts: function() {
            var list = [];
            if (typeof AL !== "undefined" && AL.contexts)
                for (var id in AL.contexts) {
                    var c = AL.contexts[id];
                    if (c && c.audioCtx) list.push(c.audioCtx);
                }
            return list;
        },
        state: function() {
            var list = audio.contexts();
            return list.length ? list[0].state : "none";
        },
        wake: function() {
            if (audio.hidden) return;
            audio.contexts().forEach(function(c) { if (c.state === "suspended") c.resume(); });
        },
        hold: function() {
            audio.contexts().forEach(function(c) { if (c.state === "running") c.suspend(); });
        }
    };
    Module.crownrunAudio = audio;
    ["touchend", "pointerup", "mouseup", "click", "keydown"].forEach(function(type) {
        window.addEventListener(type, audio.wake, true);
    });
    // Settings are written as they change; the page only saves once more and stops.
    function hide(hidden) {
        audio.hidden = hidden;
        if (hidden) audio.hold();
        else audio.wake();
        Module._crownrun_page_hidden(hidden ? 1 : 0);
    }
    document.addEventListener("visibilitychange", function() { hide(document.visibilityState === "hidden"); });
    window.addEventListener("pagehide", function() { hide(true); });
    window.addEventListener("pageshow", function() { hide(document.visibilityState === "hidden"); });
    if (document.visibilityState === "hidden") hide(true);  // opened in a background tab
});

// The replay of this visit goes to the page, which keeps it and the last few in local
// storage and gives them out (crownrun.html); text of a replay is plain ASCII.
EM_JS(void, crownrun_replay_append, (const char* text, int length), {
    var part = "";
    for (var i = 0; i < length; ++i) part += String.fromCharCode(HEAPU8[text + i]);
    if (typeof crownrunReplays !== "undefined") crownrunReplays.append(part);
});

// The replay the page fetched for ?replay=URL: its length, and the text into out when it fits.
EM_JS(int, crownrun_replay_fetched, (char* out, int capacity), {
    var text = typeof crownrunPage !== "undefined" && crownrunPage.replayText ? crownrunPage.replayText : "";
    if (text.length <= capacity)
        for (var i = 0; i < text.length; ++i) HEAPU8[out + i] = text.charCodeAt(i) & 255;
    return text.length;
});

EM_JS(void, crownrun_frame_drawn, (int frames), {
    if (frames === 1 && typeof performance !== "undefined" && performance.mark) performance.mark("crownrun-first-frame");
});

// The safe area's inset on one side (0 left, 1 right, 2 top, 3 bottom) in CSS pixels.
EM_JS(double, crownrun_safe_inset, (int side), {
    return typeof crownrunPage !== "undefined" && crownrunPage.safe ? +crownrunPage.safe[side] || 0 : 0;
});

// 0: no audio context, 1: suspended, 2: running, 3: closed.
EM_JS(int, crownrun_audio_state, (), {
    var state = Module.crownrunAudio ? Module.crownrunAudio.state() : "none";
    return ["none", "suspended", "running", "closed"].indexOf(state) >>> 0;
});
// clang-format on

namespace crownrun {
namespace {

constexpr double kStepsPerSecond = 60.0;
constexpr double kStepSeconds = 1.0 / kStepsPerSecond;
constexpr int kMostStepsPerFrame = 4;  // a slow frame catches up this far; the rest is let go
constexpr unsigned long long kBotSeed = 1;
// crownrun.rect's name for the full-screen ad's close button.
constexpr const char* kInterstitialCloseName = "InterstitialClose";

struct PageOptions {
    bool bot = false;
    bool fresh = false;
    bool seedGiven = false;
    bool replay = false;  // play the replay the page fetched
    unsigned long long seed = kBotSeed;
};

std::string FetchedReplay() {
    std::string text(1 << 16, '\0');
    for (;;) {
        const int length = crownrun_replay_fetched(text.data(), static_cast<int>(text.size()));
        const bool fits = length <= static_cast<int>(text.size());
        text.resize(static_cast<std::size_t>(length));
        if (fits) return text;
    }
}

class Page {
public:
    // Sets everything up; false (with the message shown) when the game can't run here.
    bool Start(const PageOptions& options);
    // One animation frame; false once the page has stopped for good.
    bool Frame(double milliseconds);
    void SetHidden(bool hidden);

    void SetSafeInsets(const engine::Viewport& viewport, int width, int height);
    [[nodiscard]] nlohmann::json State() const;
    [[nodiscard]] nlohmann::json RectOf(const std::string& name) const;
    // A rectangle of the Screen in the page's CSS pixels, from the top left.
    [[nodiscard]] nlohmann::json ToPage(const engine::Rect& r) const;

private:
    void Stop(const std::string& message);
    void HandleContext(const std::vector<engine::WindowEvent>& events);
    // Before each step: the replay's check and input, and this visit's recording.
    bool BeforeStep();

    PageOptions _options;
    std::unique_ptr<engine::Window> _window;
    std::unique_ptr<engine::Renderer> _renderer;
    std::unique_ptr<engine::World> _world;
    std::shared_ptr<engine::AsyncOperation> _load;
    WindowInput _input;
    FramePacer _pacer{kStepSeconds, kMostStepsPerFrame};
    Bot _bot;
    bool _botPlays = false;
    TimelinePlayer _replay;
    bool _replaying = false;
    bool _replayEnded = false;
    std::string _replayProblem;
    std::unique_ptr<ReplayRecorder> _recorder;
    std::vector<engine::WindowEvent> _events;
    long long _steps = 0;
    long long _frames = 0;
    int _renderersMade = 0;
    int _contextsLost = 0;
    bool _loadChecked = false;
    bool _hidden = false;
    bool _contextLost = false;
    bool _stopped = false;
    bool _toldUnsaved = false;  // the player knows settings are not being saved
    std::string _result;        // the last decided run's outcome: "won" or "lost"
    int _results = 0;           // runs decided
};

Page* gPage = nullptr;

bool Page::Start(const PageOptions& options) {
    _options = options;
    KORVEN::RegisterGameTypes();
    engine::Resources::SetContentRoot("content");
    Timeline replay;
    if (options.replay) {
        const std::string text = FetchedReplay();
        replay = ParseTimeline(text, kStepsPerSecond);
        std::string why = replay.error;
        if (text.size() > kMaxInputFileBytes) why = "it is larger than a replay may be (8 MiB)";
        if (why.empty() && !replay.isReplay) why = "it is a timeline, not a replay";
        if (why.empty() && replay.header.stepsPerSecond != kStepsPerSecond)
            why = "the page plays 60 steps a second";
        if (why.empty()) why = CheckReplayContent(replay.header, "content");
        if (!why.empty()) {
            Stop("Crown Run can't play this replay: " + why + ".");
            return false;
        }
    }
    // The world first: the settings, the queue and the seed below are its own.
    _world = std::make_unique<engine::World>();
    if (!options.replay) {
        engine::PlayerPrefs::Install(engine::OpenSqlitePrefsStore(engine::DefaultPrefsPath()));
        if (options.fresh) engine::PlayerPrefs::DeleteAll();
    }
    engine::Analytics::InstallQueue(engine::CreateMemoryAnalyticsQueue());
    engine::InstallPlatformUrlOpener();
    engine::AudioOutput::Install(engine::OpenDeviceAudioBackend());
    const bool fixedSeed = options.bot || options.seedGiven;
    const unsigned long long seed =
        fixedSeed
            ? options.seed
            : static_cast<unsigned long long>(std::chrono::system_clock::now().time_since_epoch().count());
    engine::Random::InitState(seed);
    if (options.replay) {
        // The player's own settings stay as they are: the replay's live in memory.
        StartAsRecorded(replay.header);
        _botPlays = replay.header.autopilot;
        _bot = Bot(BotSkill{replay.header.autopilotSkill, replay.header.seed, replay.header.autopilotLook});
        _replaying = true;
        _replay = TimelinePlayer(std::move(replay));
    } else {
        _botPlays = options.bot;
        _recorder = std::make_unique<ReplayRecorder>([](const std::string& text) {
            crownrun_replay_append(text.data(), static_cast<int>(text.size()));
            return true;
        });
        ReplayHeader header = CaptureReplayHeader("content", seed, kStepsPerSecond);
        header.autopilot = options.bot;
        _recorder->Begin(header);
        _input.SetRecorder([this](const InputCommand& c) { _recorder->Input(_steps, c); });
    }
    engine::Screen::SetSize(engine::Screen::kDefaultWidth, engine::Screen::kDefaultHeight);

    std::string why;
    engine::WindowOptions windowOptions;
    _window = engine::OpenWindow(windowOptions, why);
    if (!_window) {
        Stop("Crown Run needs WebGL 2, which this browser does not offer (" + why + ").");
        return false;
    }
    _renderer = std::make_unique<engine::Renderer>();
    if (!_renderer->Initialize()) {
        Stop("Crown Run can't draw with this browser's WebGL 2.");
        return false;
    }
    _renderersMade = 1;
    std::printf("crownrun: %s\n", _window->description().c_str());

    KORVEN::GameController::SetResultObserver([this](bool win) {
        _result = win ? "won" : "lost";
        ++_results;
    });
    _load = engine::SceneManager::LoadScene("Main");
    crownrun_watch_audio_and_lifecycle();
    return true;
}

void Page::Stop(const std::string& message) {
    _stopped = true;
    engine::Log::Error(message);
    crownrun_show_message(message.c_str());
}

void Page::HandleContext(const std::vector<engine::WindowEvent>& events) {
    for (const engine::WindowEvent& e : events) {
        if (e.kind == engine::WindowEvent::Kind::ContextLost) {
            // Its GPU objects are gone with the context; nothing is drawn until it is back.
            _renderer.reset();
            _contextLost = true;
            ++_contextsLost;
        } else if (e.kind == engine::WindowEvent::Kind::ContextRestored) {
            _window->MakeCurrent();
            auto renderer = std::make_unique<engine::Renderer>();
            if (!renderer->Initialize()) {
                Stop("Crown Run can't draw again after the browser restored its WebGL 2 context.");
                return;
            }
            _renderer = std::move(renderer);
            ++_renderersMade;
            _contextLost = false;
            _pacer.Restart();
        }
    }
}

bool Page::Frame(double milliseconds) {
    if (_stopped) return false;
    try {
        _window->MakeCurrent();
        _events.clear();
        _window->PollEvents(_events);
        HandleContext(_events);
        if (_stopped) return false;
        const int width = _window->width(), height = _window->height();
        // A replay lays the game out on the Screen it was recorded with, in bars if need be.
        if (!_replaying) {
            const engine::Vector2 fitted = engine::Screen::FittedTo(width, height);
            engine::Screen::SetSize(static_cast<int>(fitted.x), static_cast<int>(fitted.y));
        }
        const engine::Viewport viewport = engine::LetterboxViewport(width, height, engine::Screen::size());
        if (!_replaying) SetSafeInsets(viewport, width, height);
        _input.Feed(_events, viewport, height);

        // Hidden or without a context the game holds still; the pacer restarts on return.
        const int due = _hidden || _contextLost ? 0 : _pacer.StepsFor(milliseconds / 1000.0);
        for (int i = 0; i < due && !_replayEnded; ++i) {
            if (!BeforeStep()) return !_stopped;
            if (_botPlays) _bot.Frame(_world->time().realtimeSinceStartup);
            _world->Step(static_cast<float>(kStepSeconds));
            ++_steps;
            if (!_loadChecked && _load->isDone()) {
                _loadChecked = true;
                if (!_load->succeeded()) {
                    Stop("Crown Run's content did not load. Reload the page to try again.");
                    return false;
                }
            }
        }
        if (!_toldUnsaved && !engine::PlayerPrefs::WriteFailure().empty()) {
            _toldUnsaved = true;
            crownrun_show_notice(
                "This browser's storage is full: your progress from now on lasts only until the page is "
                "closed.");
        }
        if (_renderer && !_hidden) {
            _window->BindFramebuffer();
            _renderer->Draw(*_world, width, height);
            ++_world->time().drawnFrames;  // what the frame-rate label counts
            ++_frames;
            crownrun_frame_drawn(static_cast<int>(_frames < 2 ? _frames : 2));
        }
    } catch (const std::exception& e) {
        Stop(std::string("Crown Run stopped after an error: ") + e.what() +
             ". Reload the page to play again.");
        return false;
    }
    return true;
}

bool Page::BeforeStep() {
    if (_recorder) _recorder->BeforeStep(_steps, *_world);
    if (!_replaying) return true;
    _replayProblem = _replay.BeforeStep(_steps, *_world, nullptr);
    if (!_replayProblem.empty()) {
        Stop("The " + _replayProblem + ".");
        return false;
    }
    if (_replay.Ended(_steps)) {
        _replayEnded = true;
        const std::string done = "The replay played to its end: " + std::to_string(_steps) + " steps, " +
                                 std::to_string(_replay.checksPassed()) + " state hashes matched.";
        engine::Log::Info(done);
        crownrun_show_message(done.c_str());
        return false;
    }
    return true;
}

void Page::SetHidden(bool hidden) {
    if (hidden == _hidden) return;
    _hidden = hidden;
    if (hidden) {
        engine::PlayerPrefs::Save();
    } else {
        _pacer.Restart();
    }
}

void Page::SetSafeInsets(const engine::Viewport& viewport, int width, int height) {
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight);
    if (cssWidth <= 0 || cssHeight <= 0 || viewport.width <= 0 || viewport.height <= 0) return;
    // CSS pixels to canvas pixels, less what the bars already keep clear, to Screen pixels.
    const double toCanvasX = width / cssWidth, toCanvasY = height / cssHeight;
    const double toScreen = engine::Screen::width() / static_cast<double>(viewport.width);
    const double barX = viewport.x, barY = (height - viewport.height) / 2.0;
    auto inset = [&](int side, double toCanvas, double bar) {
        return static_cast<float>(std::max(0.0, crownrun_safe_inset(side) * toCanvas - bar) * toScreen);
    };
    engine::Screen::SetSafeInsets({inset(0, toCanvasX, barX), inset(1, toCanvasX, barX),
                                   inset(2, toCanvasY, barY), inset(3, toCanvasY, barY)});
}

nlohmann::json Page::State() const {
    nlohmann::json s;
    s["gameTime"] = _world ? _world->time().realtimeSinceStartup : 0.0;
    s["steps"] = _steps;
    s["frames"] = _frames;
    s["presses"] = _input.presses();
    s["hidden"] = _hidden;
    s["contextLost"] = _contextLost;
    s["interstitial"] = engine::HouseAdLayout::InterstitialShowing();
    s["contextsLost"] = _contextsLost;
    s["renderersMade"] = _renderersMade;
    s["stopped"] = _stopped;
    s["replay"] = {{"recording", _recorder != nullptr},
                   {"playing", _replaying},
                   {"ended", _replayEnded},
                   {"checked", _replay.checksPassed()},
                   {"problem", _replayProblem}};
    s["result"] = _result;
    s["results"] = _results;
    s["loaded"] = _loadChecked;
    s["muted"] = engine::AudioListener::pause();
    static const char* const kAudioStates[] = {"none", "suspended", "running", "closed"};
    const int audio = crownrun_audio_state();
    s["audio"] = kAudioStates[audio >= 0 && audio < 4 ? audio : 0];
    s["canvas"] = {{"width", _window ? _window->width() : 0}, {"height", _window ? _window->height() : 0}};
    if (_window) {
        // Where the picture lies on the canvas: the whole of it but for any bars.
        const engine::Viewport v =
            engine::LetterboxViewport(_window->width(), _window->height(), engine::Screen::size());
        s["picture"] = {{"x", v.x}, {"y", v.y}, {"width", v.width}, {"height", v.height}};
    }
    s["runner"] = nullptr;
    s["playing"] = false;
    s["fighting"] = false;
    if (Player* p = engine::FindObjectOfType<Player>(true)) {
        const engine::Vector3 at = p->transform()->position();
        s["runner"] = {{"x", at.x}, {"y", at.y}, {"z", at.z}};
        s["playing"] = p->enabled();
        s["fighting"] = p->_isFighting;
    }
    s["level"] = "";
    if (auto* levels = engine::FindObjectOfType<KORVEN::LevelController>()) s["level"] = levels->LevelName();
    nlohmann::json labels = nlohmann::json::array();
    for (engine::Label* label : engine::FindObjectsOfType<engine::Label>())
        if (label->enabled() && !label->text().empty()) labels.push_back(label->text());
    s["labels"] = std::move(labels);
    return s;
}

nlohmann::json Page::RectOf(const std::string& name) const {
    if (!_window) return nullptr;
    // The full-screen ad is drawn by the renderer, not the scene: its close button has a
    // name of its own.
    if (name == kInterstitialCloseName) {
        if (!engine::HouseAdLayout::InterstitialShowing()) return nullptr;
        return ToPage(engine::HouseAdLayout::InterstitialClose(engine::Screen::size()));
    }
    engine::GameObject* object = engine::FindGameObject(name);
    if (!object || !object->activeInHierarchy()) return nullptr;
    auto* rect = dynamic_cast<engine::RectTransform*>(object->transform());
    if (!rect) return nullptr;
    return ToPage(rect->ScreenRectangle());
}

nlohmann::json Page::ToPage(const engine::Rect& r) const {
    const engine::Vector2 screen = engine::Screen::size();
    const int width = _window->width(), height = _window->height();
    const engine::Viewport v = engine::LetterboxViewport(width, height, screen);
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight);
    const double toCssX = width > 0 ? cssWidth / width : 1.0, toCssY = height > 0 ? cssHeight / height : 1.0;
    // Screen points count from the bottom left; the page counts from the top left.
    const double left = v.x + r.xMin() / screen.x * v.width;
    const double right = v.x + r.xMax() / screen.x * v.width;
    const double top = height - (v.y + r.yMax() / screen.y * v.height);
    const double bottom = height - (v.y + r.yMin() / screen.y * v.height);
    return {{"x", left * toCssX},
            {"y", top * toCssY},
            {"width", (right - left) * toCssX},
            {"height", (bottom - top) * toCssY}};
}

EM_BOOL OnAnimationFrame(double milliseconds, void*) {
    return gPage && gPage->Frame(milliseconds) ? EM_TRUE : EM_FALSE;
}

PageOptions ParsePageArguments(const std::vector<std::string>& args) {
    PageOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--bot") {
            o.bot = true;
        } else if (a == "--fresh") {
            o.fresh = true;
        } else if (a == "--replay") {
            o.replay = true;
        } else if (a == "--seed" && i + 1 < args.size()) {
            long long seed = 0;
            if (ParseWholeNumber(args[++i], 0, 1LL << 62, seed)) {
                o.seed = static_cast<unsigned long long>(seed);
                o.seedGiven = true;
            } else {
                engine::Log::Warning("The page's seed '" + args[i] +
                                     "' is not a whole number; it is ignored");
            }
        } else {
            engine::Log::Warning("The page ignores '" + a + "'");
        }
    }
    return o;
}

std::string gStateText;

}  // namespace
}  // namespace crownrun

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* crownrun_state_json() {
    using crownrun::gPage;
    crownrun::gStateText = gPage ? gPage->State().dump() : std::string("null");
    return crownrun::gStateText.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* crownrun_rect_json(const char* name) {
    using crownrun::gPage;
    crownrun::gStateText = gPage && name ? gPage->RectOf(name).dump() : std::string("null");
    return crownrun::gStateText.c_str();
}

EMSCRIPTEN_KEEPALIVE void crownrun_page_hidden(int hidden) {
    if (crownrun::gPage) crownrun::gPage->SetHidden(hidden != 0);
}

}  // extern "C"

int main(int argc, char** argv) {
    using namespace crownrun;
    static Page page;
    const PageOptions options = ParsePageArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!page.Start(options)) return 1;
    gPage = &page;
    emscripten_request_animation_frame_loop(&OnAnimationFrame, nullptr);
    return 0;
}
