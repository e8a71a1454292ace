// Replays in a session: what every command that steps a world (sim, shot, play, the page)
// does before each step to play a timeline or replay, check it and record one.
//
// A recorder writes the header, every input a step gets (as the engine got it), the
// world's digest every second and at the end, each through its sink as soon as it is
// known (a file flushed line by line, or the page's storage), so a run cut short keeps
// what was played. A player applies a timeline's input before the step it names and, at
// each digest the replay carries, compares it with the world's: the first mismatch ends
// the session with a message naming the step, the time and where the runner is.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "app/replay_file.h"

namespace engine {
class World;
}

namespace crownrun {

/// Exit statuses shared by the commands that play replays.
constexpr int kReplayDiverged = 6;
constexpr int kReplayOtherContent = 7;

class ReplayRecorder {
public:
    /// Takes each piece of text as it is made; false when it could not be kept.
    using Sink = std::function<bool(const std::string& text)>;
    explicit ReplayRecorder(Sink sink) : _sink(std::move(sink)) {}

    /// Opens `path` for a recorder that flushes every line; nullptr (with `error`) when
    /// it can't be made.
    static std::unique_ptr<ReplayRecorder> ToFile(const std::string& path, std::string& error);
    ~ReplayRecorder();

    void Begin(const ReplayHeader& header);
    /// An input fed before step `step`.
    void Input(long long step, const InputCommand& command);
    /// Before step `step`: a digest when a whole second of steps has passed, and the
    /// Screen's size and safe insets when they changed (a window or page sets them).
    void BeforeStep(long long step, const engine::World& world);
    /// After the last step (`steps` done): the digest and the end.
    void End(long long steps, const engine::World& world);

    /// False once a piece could not be kept (a full disk); `error` says so.
    [[nodiscard]] bool ok() const { return _ok; }
    [[nodiscard]] const std::string& error() const { return _error; }

private:
    void Put(const std::string& text);

    Sink _sink;
    double _stepsPerSecond = 60.0;
    float _screen[2] = {-1.0f, -1.0f};  // as last written
    float _insets[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    long long _lastDigest = -1;
    bool _ended = false;
    bool _ok = true;
    std::string _error;
    std::FILE* _file = nullptr;
    std::string _path;
};

class TimelinePlayer {
public:
    TimelinePlayer() = default;
    explicit TimelinePlayer(Timeline timeline) : _timeline(std::move(timeline)) {}

    /// Before step `step` (steps done so far): checks the digest the replay carries for it,
    /// then applies the input of that step, handing each command to `recorder` too. Returns
    /// "" or, at the first mismatch, what diverged (and applies nothing).
    std::string BeforeStep(long long step, const engine::World& world, ReplayRecorder* recorder);

    [[nodiscard]] const Timeline& timeline() const { return _timeline; }
    /// The replay's last step has been played.
    [[nodiscard]] bool Ended(long long step) const {
        return _timeline.endStep >= 0 && step >= _timeline.endStep;
    }
    [[nodiscard]] std::size_t checksPassed() const { return _nextCheck; }

private:
    Timeline _timeline;
    std::size_t _nextCommand = 0;
    std::size_t _nextCheck = 0;
};

/// The header of a run about to start in the current world: the content under `content`,
/// the seed and rate, and the stored settings installed now.
[[nodiscard]] ReplayHeader CaptureReplayHeader(const std::string& content, unsigned long long seed,
                                               double stepsPerSecond);
/// Makes the current world start as the replay did: its stored settings (in memory, so
/// nothing of the user's is touched), its level and its seed.
void StartAsRecorded(const ReplayHeader& header);
/// Content of a replay against `content`: "" when it is the same, else a message naming
/// the difference.
[[nodiscard]] std::string CheckReplayContent(const ReplayHeader& header, const std::string& content);

/// The message for a digest that does not match the recorded one.
[[nodiscard]] std::string DivergenceMessage(long long step, double stepsPerSecond, const WorldDigest& here,
                                            const WorldDigest& recorded);

}  // namespace crownrun
