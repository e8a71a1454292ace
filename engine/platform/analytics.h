// Analytics: the game analytics interface the game talks to, kept as a local queue.
//
// Events (progression with a status and one name; design with a name) are appended to
// the installed queue in call order; no transport sends them anywhere, and they can be
// exported as JSON lines: {"kind": "progression"|"design", "status": "start"|"complete"|
// "fail" (null for design events), "name": ..., "time": milliseconds since the Unix
// epoch}. With no queue installed an in-memory one is used (tests, --fresh runs). The
// SQLite queue commits each event before the call returns, so an event survives the
// process being killed right after; a queue file that is corrupt or of another shape is
// moved aside with a warning (the stored settings' policy) and a fresh one is started;
// when no file can be used at all, events are kept in memory with an error logged.
// Events before Initialize are kept too. Nothing here throws.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class ProgressionStatus { Undefined = 0, Start = 1, Complete = 2, Fail = 3 };

/// "start", "complete", "fail" ("" for any other value).
[[nodiscard]] const char* ProgressionStatusName(ProgressionStatus status);

struct AnalyticsEvent {
    std::string kind;  // "progression" or "design"
    ProgressionStatus status = ProgressionStatus::Undefined;
    std::string name;
    std::int64_t time = 0;  // milliseconds since the Unix epoch
};

class AnalyticsQueue {
public:
    virtual ~AnalyticsQueue() = default;
    virtual void Append(const AnalyticsEvent& event) = 0;
    /// Every queued event, oldest first.
    [[nodiscard]] virtual std::vector<AnalyticsEvent> Events() const = 0;
    virtual void Clear() = 0;
};

std::unique_ptr<AnalyticsQueue> CreateMemoryAnalyticsQueue();
/// The SQLite queue at `path` (its folder made when needed). In the browser, an
/// in-memory queue: the page keeps its events for as long as it is open.
std::unique_ptr<AnalyticsQueue> OpenSqliteAnalyticsQueue(const std::string& path);
/// "analytics.sqlite" in the folder of the given stored settings file.
[[nodiscard]] std::string AnalyticsPathBeside(const std::string& prefsPath);
/// Beside the default stored settings: $XDG_DATA_HOME/crownrun/analytics.sqlite, else
/// ~/.local/share/crownrun/analytics.sqlite.
[[nodiscard]] std::string DefaultAnalyticsPath();

class Analytics {
public:
    static void Initialize();
    [[nodiscard]] static bool initialized();
    /// Queues a progression event; a status other than start, complete or fail is
    /// dropped with a warning.
    static void AddProgressionEvent(ProgressionStatus status, std::string progression01);
    static void AddDesignEvent(std::string eventName);

    static void InstallQueue(std::unique_ptr<AnalyticsQueue> queue);
    [[nodiscard]] static AnalyticsQueue& queue();

    /// The queue as JSON lines, one event a line, each ending in a newline.
    [[nodiscard]] static std::string ExportJsonLines();
    /// Writes them to `file`; false (with an error logged) when it can't.
    static bool ExportJsonLines(const std::string& file);

    /// Milliseconds since the Unix epoch stamped on each event (the system clock unless
    /// set; the simulator sets its own so runs repeat exactly). nullptr restores it.
    using Clock = std::function<std::int64_t()>;
    static void SetClock(Clock clock);

    /// Told of each call that took effect: kind "init", "progression" or "design";
    /// status "start"/"complete"/"fail" for progression events, else "".
    struct Event {
        std::string kind;
        std::string status;
        std::string name;
    };
    using Observer = std::function<void(const Event&)>;
    static void SetObserver(Observer observer);

    /// Forgets the initialisation and goes back to an in-memory queue (tests).
    static void Reset();
};

/// One event as its JSON line (without the newline).
[[nodiscard]] std::string AnalyticsEventJson(const AnalyticsEvent& event);

}  // namespace engine
