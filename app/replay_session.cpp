/*
 * Records a run as replay lines and plays a timeline back while comparing the world with the
 * recorded digests. A recording is Begin, then BeforeStep and Input as the run goes on, then End,
 * with all text going through one sink. Playback restores the recorded settings and seed with
 * StartAsRecorded, then TimelinePlayer checks the digest for a step before applying that step's
 * input. A recorder can be passed to the player, so a played timeline can be recorded again.
 */
#include "app/replay_session.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "app/sim.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/screen.h"

namespace crownrun {
namespace {

// The stored index counts from 0 and the header's level from 1, hence the + 1 and - 1 below.
constexpr const char* kLevelIndexKey = "LevelIndex";

// Nine significant digits tell any two different floats apart, so a divergence in the last bit
// still shows in the message.
std::string Point(const WorldDigest& d) {
    if (!d.hasPlayer) return "no Player";
    char text[160];
    std::snprintf(text, sizeof text, "Player at (%.9g, %.9g, %.9g) count %.9g",
                  static_cast<double>(d.player.x), static_cast<double>(d.player.y),
                  static_cast<double>(d.player.z), static_cast<double>(d.count));
    return text;
}

}  // namespace

// Returns null with error set when the file can't be opened; an existing file is overwritten. The
// recorder owns the FILE and closes it in its destructor, while the sink just borrows the pointer.
std::unique_ptr<ReplayRecorder> ReplayRecorder::ToFile(const std::string& path, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "can't write the replay " + path + " (" + std::strerror(errno) + ")";
        return nullptr;
    }
    auto recorder = std::make_unique<ReplayRecorder>(nullptr);
    recorder->_file = file;
    recorder->_path = path;
    // Flushed line by line: a crash or a closed window keeps what was played.
    recorder->_sink = [file](const std::string& text) {
        return std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
    };
    return recorder;
}

ReplayRecorder::~ReplayRecorder() {
    if (_file) std::fclose(_file);
}

// The first failure is final: later text is dropped, so the sink gets no lines after a gap. An
// empty _path means the recorder was not made by ToFile, and the message then names no file.
void ReplayRecorder::Put(const std::string& text) {
    if (!_ok || !_sink) return;
    if (!_sink(text)) {
        _ok = false;
        _error = _path.empty()
                     ? std::string("the replay could not be kept")
                     : "the replay " + _path + " could not be written (" + std::strerror(errno) + ")";
    }
}

// Has to come before the first BeforeStep, which takes its digest interval from the rate stored
// here.
void ReplayRecorder::Begin(const ReplayHeader& header) {
    _stepsPerSecond = header.stepsPerSecond;
    Put(FormatReplayHeader(header));
}

void ReplayRecorder::Input(long long step, const InputCommand& command) {
    if (_ended) return;
    // Remembers the layout a command sets, so that BeforeStep doesn't write the same size or
    // insets a second time.
    if (command.kind == InputCommand::Kind::Screen) std::copy(command.box, command.box + 2, _screen);
    if (command.kind == InputCommand::Kind::Insets) std::copy(command.box, command.box + 4, _insets);
    Put(FormatInputLine(step, command));
}

// Writes layout changes first, then the digest when one is due. Their order within a step doesn't
// matter to playback, which keeps checks and commands in separate lists and looks at the check
// first.
void ReplayRecorder::BeforeStep(long long step, const engine::World& world) {
    if (_ended) return;
    // What the game lays its UI out in, and so where a press lands, as the window had it.
    const engine::Vector2 size = engine::Screen::size();
    if (size.x != _screen[0] || size.y != _screen[1]) {
        InputCommand c = InputCommand::Of(InputCommand::Kind::Screen);
        c.box[0] = size.x;
        c.box[1] = size.y;
        Input(step, c);
    }
    const engine::Screen::Insets insets = engine::Screen::safeInsets();
    const float now[4] = {insets.left, insets.right, insets.top, insets.bottom};
    if (!std::equal(now, now + 4, _insets)) {
        InputCommand c = InputCommand::Of(InputCommand::Kind::Insets);
        std::copy(now, now + 4, c.box);
        Input(step, c);
    }
    // Step 0 gets no digest, and _lastDigest prevents a second one when the same step comes round
    // again.
    if (step <= 0 || step == _lastDigest) return;
    // The rate is rounded to whole steps: at 60 the digests fall on steps 60, 120, 180. The test
    // for zero guards the modulo.
    const auto perSecond = static_cast<long long>(std::llround(_stepsPerSecond));
    if (perSecond <= 0 || step % perSecond != 0) return;
    _lastDigest = step;
    Put(FormatStateLine(step, DigestWorld(world)));
}

void ReplayRecorder::End(long long steps, const engine::World& world) {
    if (_ended) return;
    // A run that stops on a digest step, such as 120 at 60 per second, already has this line.
    if (steps != _lastDigest) Put(FormatStateLine(steps, DigestWorld(world)));
    std::string end = "@";
    end += std::to_string(steps);
    end += " end\n";
    Put(end);
    _ended = true;
}

// Returns an empty string to go on, or the divergence message, in which case this step's input is
// not applied. The check must come first, because a digest describes the world before the step's
// input.
std::string TimelinePlayer::BeforeStep(long long step, const engine::World& world, ReplayRecorder* recorder) {
    const auto& checks = _timeline.checks;
    while (_nextCheck < checks.size() && checks[_nextCheck].step < step) ++_nextCheck;  // passed unchecked
    if (_nextCheck < checks.size() && checks[_nextCheck].step == step) {
        const WorldDigest here = DigestWorld(world);
        const StateCheck& recorded = checks[_nextCheck];
        if (here.combined() != recorded.hash)
            return DivergenceMessage(step, _timeline.header.stepsPerSecond, here, recorded.digest);
        ++_nextCheck;
    }
    const auto& commands = _timeline.commands;
    // Also takes commands from earlier steps that have not been applied yet. They are recorded
    // under the step at which they take effect, so the new replay matches what happened.
    while (_nextCommand < commands.size() && commands[_nextCommand].step <= step) {
        const InputCommand& c = commands[_nextCommand++];
        ApplyInputCommand(c);
        if (recorder) recorder->Input(step, c);
    }
    return {};
}

std::string DivergenceMessage(long long step, double stepsPerSecond, const WorldDigest& here,
                              const WorldDigest& recorded) {
    char when[64];
    std::snprintf(when, sizeof when, "%.2f s", static_cast<double>(step) / stepsPerSecond);
    std::string message =
        "replay diverged at step " + std::to_string(step) + ", " + when + ": " + Point(here);
    // The recorded position is added when it differs; otherwise the difference lies in the parts
    // listed at the end.
    if (here.hasPlayer != recorded.hasPlayer || here.player != recorded.player ||
        here.count != recorded.count)
        message += ", recorded " + Point(recorded);
    else
        message += " as recorded";
    return message + "; " + here.DifferingParts(recorded) + " differ";
}

// Reads the settings store as it is now, so it belongs before the game starts changing it. A key
// that reads neither as an int nor as a string is left out. A failure to read the content folder
// stays in content.error.
ReplayHeader CaptureReplayHeader(const std::string& content, unsigned long long seed, double stepsPerSecond) {
    ReplayHeader h;
    h.content = SummarizeContent(content);
    h.seed = seed;
    h.stepsPerSecond = stepsPerSecond;
    engine::PrefsStore& store = engine::PlayerPrefs::Store();
    for (const std::string& key : store.Keys()) {
        ReplaySetting s;
        s.key = key;
        if (auto v = store.GetInt(key)) {
            s.isInt = true;
            s.intValue = *v;
        } else if (auto t = store.GetString(key)) {
            s.text = *t;
        } else {
            continue;
        }
        h.settings.push_back(s);
    }
    h.level = engine::PlayerPrefs::GetInt(kLevelIndexKey, 0) + 1;
#ifdef __EMSCRIPTEN__
    h.madeBy = "web";
#else
    h.madeBy = "native";
#endif
    return h;
}

// Installs an empty in-memory store first, so the recorded settings don't mix with those already
// stored.
void StartAsRecorded(const ReplayHeader& header) {
    engine::PlayerPrefs::Install(engine::CreateMemoryPrefsStore());
    for (const ReplaySetting& s : header.settings) {
        if (s.isInt)
            engine::PlayerPrefs::SetInt(s.key, s.intValue);
        else
            engine::PlayerPrefs::SetString(s.key, s.text);
    }
    // The level line wins over a differing LevelIndex setting: level 3 stores 2. When they agree
    // nothing is written, so a key absent from the recording stays absent at level 1.
    if (engine::PlayerPrefs::GetInt(kLevelIndexKey, 0) + 1 != header.level)
        engine::PlayerPrefs::SetInt(kLevelIndexKey, header.level - 1);
    engine::Random::InitState(header.seed);
}

std::string CheckReplayContent(const ReplayHeader& header, const std::string& content) {
    const ContentSummary here = SummarizeContent(content);
    // A folder that can't be read is reported as such; comparing its partial summary would blame
    // the replay's files instead.
    if (!here.error.empty()) return here.error;
    const std::string why = ContentDifference(header.content, here);
    if (why.empty()) return {};
    return "the replay was made with other content (" + why + ")";
}

}  // namespace crownrun
