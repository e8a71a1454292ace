/*
 * Stamps game events with a time and appends them to whichever queue is installed, then tells the
 * observer. The shared state starts with a memory queue and goes back to one when given null or
 * reset, so there is a queue to write to at any time, before Initialize too. The export reads the
 * queue's events back in order and writes one JSON object a line, leaving the queue as it was.
 */
#include "engine/platform/analytics.h"

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/world_local.h"
#include "engine/prefs/prefs.h"

namespace engine {
namespace {

constexpr const char* kProgression = "progression";
constexpr const char* kDesign = "design";
constexpr const char* kFileName = "analytics.sqlite";

// Nothing sends the events anywhere, so a memory queue keeps the most recent ones only:
// a session of thousands of runs must not grow without end.
constexpr std::size_t kMaxMemoryEvents = 1000;

class MemoryQueue final : public AnalyticsQueue {
public:
    void Append(const AnalyticsEvent& event) override {
        // Makes room before adding: with 1000 events held, the next one pushes out the oldest and
        // the count stays at 1000. The warning comes once per queue, and Clear does not bring it
        // back.
        if (_events.size() >= kMaxMemoryEvents) {
            _events.pop_front();
            if (!_warned)
                Log::Warning("Analytics: the in-memory queue keeps its " + std::to_string(kMaxMemoryEvents) +
                             " most recent events; older ones are dropped");
            _warned = true;
        }
        _events.push_back(event);
    }
    std::vector<AnalyticsEvent> Events() const override { return {_events.begin(), _events.end()}; }
    void Clear() override { _events.clear(); }

private:
    std::deque<AnalyticsEvent> _events;
    bool _warned = false;
};

std::int64_t SystemMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

struct AnalyticsState {
    std::shared_ptr<AnalyticsQueue> queue = std::make_shared<MemoryQueue>();
    bool initialized = false;
    Analytics::Clock clock;
    Analytics::Observer observer;
};

AnalyticsState& State() {
    static WorldLocal<AnalyticsState> state;
    return *state;
}

// An empty clock means system time, which is how passing nullptr to SetClock restores it.
std::int64_t Now() { return State().clock ? State().clock() : SystemMilliseconds(); }

void Notify(const char* kind, const char* status, const std::string& name) {
    if (State().observer) State().observer(Analytics::Event{kind, status, name});
}

}  // namespace

const char* ProgressionStatusName(ProgressionStatus status) {
    switch (status) {
        case ProgressionStatus::Start: return "start";
        case ProgressionStatus::Complete: return "complete";
        case ProgressionStatus::Fail: return "fail";
        // The empty name doubles as the mark of an invalid status: progression events with it are
        // dropped, and the JSON writes null.
        default: return "";
    }
}

std::unique_ptr<AnalyticsQueue> CreateMemoryAnalyticsQueue() { return std::make_unique<MemoryQueue>(); }

std::string AnalyticsPathBeside(const std::string& prefsPath) {
    // For "data/prefs.db" this gives "data/analytics.sqlite"; a bare file name has an empty
    // parent, which leaves just "analytics.sqlite".
    return (std::filesystem::path(prefsPath).parent_path() / kFileName).string();
}

std::string DefaultAnalyticsPath() { return AnalyticsPathBeside(DefaultPrefsPath()); }

void Analytics::Initialize() {
    State().initialized = true;
    Notify("init", "", "");
}

bool Analytics::initialized() { return State().initialized; }

void Analytics::AddProgressionEvent(ProgressionStatus status, std::string progression01) {
    const char* statusName = ProgressionStatusName(status);
    if (statusName[0] == '\0') {
        Log::Warning(
            "Analytics: a progression event needs the status start, complete or fail; event dropped");
        return;
    }
    // Appended before the observer is told, so an observer that reads the queue finds the event
    // there.
    State().queue->Append(AnalyticsEvent{kProgression, status, progression01, Now()});
    Notify(kProgression, statusName, progression01);
}

void Analytics::AddDesignEvent(std::string eventName) {
    State().queue->Append(AnalyticsEvent{kDesign, ProgressionStatus::Undefined, eventName, Now()});
    Notify(kDesign, "", eventName);
}

void Analytics::InstallQueue(std::unique_ptr<AnalyticsQueue> queue) {
    // Events in the queue being replaced are not carried over. Null falls back to a memory queue,
    // which keeps the dereference in queue() valid. A reference obtained from queue() earlier
    // should not be used after this.
    State().queue = queue ? std::move(queue) : std::make_unique<MemoryQueue>();
}

AnalyticsQueue& Analytics::queue() { return *State().queue; }

std::string AnalyticsEventJson(const AnalyticsEvent& event) {
    // The ordered type writes keys as inserted; the plain json type would sort them by name. A
    // design event "jump" at time 1000 gives
    // {"kind":"design","status":null,"name":"jump","time":1000}.
    nlohmann::ordered_json line;
    line["kind"] = event.kind;
    const char* status = ProgressionStatusName(event.status);
    if (status[0] != '\0')
        line["status"] = status;
    else
        line["status"] = nullptr;
    line["name"] = event.name;
    line["time"] = event.time;
    // Names come from the game; bytes that are not UTF-8 must not stop an export.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string Analytics::ExportJsonLines() {
    std::string out;
    for (const auto& event : State().queue->Events()) {
        out += AnalyticsEventJson(event);
        out += '\n';
    }
    return out;
}

bool Analytics::ExportJsonLines(const std::string& file) {
    // Binary mode keeps "\n" as it is on every platform, and an earlier export in the same file is
    // replaced.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (out) out << ExportJsonLines();
    if (!out) {
        Log::Error("Analytics: cannot write the export to '" + file + "'");
        return false;
    }
    return true;
}

void Analytics::SetClock(Clock clock) { State().clock = std::move(clock); }

void Analytics::SetObserver(Observer observer) { State().observer = std::move(observer); }

// The clock and the observer stay installed; a caller that set them has to clear them itself.
void Analytics::Reset() {
    State().initialized = false;
    State().queue = std::make_unique<MemoryQueue>();
}

}  // namespace engine
