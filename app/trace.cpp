/*
 * Each callback installed by Attach packs what it was told into a small JSON object and hands it
 * to Emit, which adds the clock fields and writes one line to `_out`. Until Open has succeeded
 * `_out` is null and Emit drops what it gets. The first write error is kept in `_writeError` while
 * tracing goes on, and Close turns it into a message. The callbacks hold a bare `this` and Emit
 * reads the attached world's clock, so both the Trace and that world must stay alive until Detach.
 */
#include "app/trace.h"

#include <cerrno>
#include <cstring>

#include "engine/anim/animator.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/platform/ads.h"
#include "engine/platform/analytics.h"
#include "engine/platform/camera_shake.h"
#include "engine/platform/haptics.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/label.h"
#include "flow/game_controller.h"

namespace crownrun {

using nlohmann::json;

// Detach comes first so that no observer can reach Emit once the file is closed. A caller that
// wants to hear of write errors has to call Close before this.
Trace::~Trace() {
    Detach();
    if (_out && _ownsFile) std::fclose(_out);
}

bool Trace::Open(const std::string& path, std::string& error) {
    if (path == "-") {
        _path = path;
        _out = stdout;
        // Standard output belongs to the process, so Close flushes it without closing it.
        _ownsFile = false;
        return true;
    }
    _path = path;
    _out = std::fopen(path.c_str(), "w");
    if (!_out) {
        error = "can't write the trace file " + path;
        return false;
    }
    _ownsFile = true;
    return true;
}

// A field named "t", "f" or "ev" would replace the stamp set here, because `fields` is copied in
// last. Before Attach and after Detach there is no world, and events are stamped with time 0 and
// frame 0.
void Trace::Emit(const char* event, json fields) {
    if (!_out) return;
    json line = json::object();
    line["t"] = _world ? _world->time().realtimeSinceStartup : 0.0;
    line["f"] = _world ? _world->time().frameCount : 0;
    line["ev"] = event;
    for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
    // An indent of -1 keeps the object on one line. With `replace`, bytes that are not valid UTF-8
    // become U+FFFD; the default handler would throw from inside an engine callback.
    std::string text = line.dump(-1, ' ', false, json::error_handler_t::replace);
    text += '\n';
    // Only the first error is kept, since later ones tend to follow from it. EIO stands in when
    // errno is 0, because 0 in `_writeError` means that nothing failed.
    if (std::fwrite(text.data(), 1, text.size(), _out) != text.size() && _writeError == 0)
        _writeError = errno ? errno : EIO;
}

bool Trace::Close(std::string& error) {
    if (!_out) return true;
    // stdio buffers the lines, so a full disk may show up only at this flush or at the fclose
    // below, after every fwrite has succeeded.
    if (std::fflush(_out) != 0 && _writeError == 0) _writeError = errno ? errno : EIO;
    if (_ownsFile && std::fclose(_out) != 0 && _writeError == 0) _writeError = errno ? errno : EIO;
    // Cleared whatever the outcome, so the destructor does not close the same FILE twice.
    _out = nullptr;
    if (_writeError == 0) return true;
    error = (_path == "-" ? std::string("can't write the trace to standard output")
                          : "can't write the trace file " + _path) +
            ": " + std::strerror(_writeError);
    return false;
}

void Trace::Attach(engine::World& world) {
    using namespace engine;
    // Set before any observer is installed: the log sink compares the current world with it, and
    // Emit takes the time and frame from it.
    _world = &world;
    _logSink = Log::AddSink([this](LogLevel level, const std::string& message) {
        // The log is the process's; the trace takes the lines of its own world only.
        if (World::Current() != _world) return;
        Emit("log", {{"level", LogLevelName(level)}, {"msg", message}});
    });
    // A save concerns no single key, so its event has no "key" or "value"; a refused save carries
    // just "failed" beside the stamps.
    PlayerPrefs::SetObserver([this](std::string_view key, std::string_view value, bool isSave) {
        // A write the store refused is shown as such: the trace only claims what it holds.
        json fields =
            isSave ? json::object() : json{{"key", std::string(key)}, {"value", std::string(value)}};
        if (std::string failure = PlayerPrefs::WriteFailure(); !failure.empty()) {
            fields["failed"] = failure;
            // Counted here and not in Emit, so refused writes add up even when no trace file is
            // open.
            ++_failedWrites;
        }
        Emit(isSave ? "prefs.save" : "prefs", std::move(fields));
        // A setting the trace shows is one the store holds, even if the process is killed next.
        if (_out) std::fflush(_out);
    });
    SceneManager::SetObserver([this](bool load, const std::string& name, LoadSceneMode mode) {
        if (load)
            Emit("scene.load",
                 {{"name", name}, {"mode", mode == LoadSceneMode::Single ? "single" : "additive"}});
        else
            Emit("scene.unload", {{"name", name}});
    });
    Label::SetObserver([this](const Label& label, const std::string& text) {
        // Template objects are skipped; a label with no game object is still traced, with an empty
        // "object".
        if (label.gameObject() && label.gameObject()->IsTemplate()) return;
        Emit("text", {{"object", label.gameObject() ? label.gameObject()->name() : ""}, {"text", text}});
    });
    GameObject::SetActiveObserver([this](const GameObject& object, bool value) {
        Emit("active", {{"object", object.name()}, {"value", value}});
    });
    Animator::Observer anim;
    anim.triggerSet = [this](const GameObject& object, std::int32_t hash, const std::string& name) {
        // A trigger known only by its hash is shown as that number in decimal: hash -42 without a
        // name gives "trigger":"-42".
        Emit("anim", {{"object", object.name()}, {"trigger", name.empty() ? std::to_string(hash) : name}});
    };
    anim.stateEntered = [this](const GameObject& object, const std::string& state) {
        Emit("anim", {{"object", object.name()}, {"state", state}});
    };
    Animator::SetObserver(anim);
    Haptics::Observer haptics;
    haptics.played = [this](HapticPreset preset) { Emit("haptic", {{"preset", HapticPresetName(preset)}}); };
    haptics.switched = [this](bool enabled) { Emit("haptics", {{"enabled", enabled}}); };
    Haptics::SetObserver(haptics);
    CameraShaker::SetObserver([this](const CameraShakeRequest& r) {
        Emit("shake", {{"magnitude", r.magnitude},
                       {"roughness", r.roughness},
                       {"fadeIn", r.fadeInTime},
                       {"fadeOut", r.fadeOutTime}});
    });
    AudioSource::SetObserver(
        [this](const AudioSource& source, const std::string& clip, std::string_view action) {
            Emit("audio", {{"object", source.gameObject() ? source.gameObject()->name() : ""},
                           {"clip", clip},
                           {"action", std::string(action)}});
        });
    AudioListener::SetObserver([this](bool paused) { Emit("audio.pause", {{"paused", paused}}); });
    Analytics::SetObserver([this](const Analytics::Event& e) {
        json fields = {{"kind", e.kind}, {"name", e.name}};
        if (e.kind == "progression") fields["status"] = e.status;
        Emit("analytics", fields);
    });
    HouseAds::SetObserver([this](const HouseAds::Event& e) {
        Emit("ads", {{"call", e.call}, {"unit", e.unit}});
    });
    KORVEN::GameController::SetResultObserver([this](bool isWin) { Emit("result", {{"win", isWin}}); });
}

// The early return makes a second call harmless, and keeps a Trace that was never attached from
// clearing observers installed by another. `_failedWrites` is left alone, so the count can still
// be read afterwards.
void Trace::Detach() {
    using namespace engine;
    if (!_world) return;
    Log::RemoveSink(_logSink);
    PlayerPrefs::SetObserver(nullptr);
    SceneManager::SetObserver(nullptr);
    Label::SetObserver(nullptr);
    GameObject::SetActiveObserver(nullptr);
    Animator::SetObserver({});
    Haptics::SetObserver({});
    CameraShaker::SetObserver(nullptr);
    AudioSource::SetObserver(nullptr);
    AudioListener::SetObserver(nullptr);
    Analytics::SetObserver(nullptr);
    HouseAds::SetObserver(nullptr);
    KORVEN::GameController::SetResultObserver(nullptr);
    _world = nullptr;
}

void Trace::WatchFrame() {
    for (const auto& name : _watch) {
        // Objects are looked up by name on every call and no pointer is kept between frames. A
        // name that finds nothing gives no "pos" line for that frame.
        if (engine::GameObject* o = engine::FindGameObject(name)) {
            engine::Vector3 p = o->transform()->position();
            Emit("pos", {{"object", name}, {"x", p.x}, {"y", p.y}, {"z", p.z}});
        }
    }
}

}  // namespace crownrun
