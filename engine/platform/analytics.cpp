#include "engine/platform/analytics.h"

#include <chrono>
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

class MemoryQueue final : public AnalyticsQueue {
public:
    void Append(const AnalyticsEvent& event) override { _events.push_back(event); }
    std::vector<AnalyticsEvent> Events() const override { return _events; }
    void Clear() override { _events.clear(); }

private:
    std::vector<AnalyticsEvent> _events;
};

std::int64_t SystemMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

struct AnalyticsState {
    std::shared_ptr<AnalyticsQueue> queue = std::make_shared<MemoryQueue>();
    bool initialized = false;
    GameAnalytics::Clock clock;
    GameAnalytics::Observer observer;
};

AnalyticsState& State() {
    static WorldLocal<AnalyticsState> state;
    return *state;
}

std::int64_t Now() { return State().clock ? State().clock() : SystemMilliseconds(); }

void Notify(const char* kind, const char* status, const std::string& name) {
    if (State().observer) State().observer(GameAnalytics::Event{kind, status, name});
}

}  // namespace

const char* ProgressionStatusName(ProgressionStatus status) {
    switch (status) {
        case ProgressionStatus::Start: return "start";
        case ProgressionStatus::Complete: return "complete";
        case ProgressionStatus::Fail: return "fail";
        default: return "";
    }
}

std::unique_ptr<AnalyticsQueue> CreateMemoryAnalyticsQueue() { return std::make_unique<MemoryQueue>(); }

std::string AnalyticsPathBeside(const std::string& prefsPath) {
    return (std::filesystem::path(prefsPath).parent_path() / kFileName).string();
}

std::string DefaultAnalyticsPath() { return AnalyticsPathBeside(DefaultPrefsPath()); }

void GameAnalytics::Initialize() {
    State().initialized = true;
    Notify("init", "", "");
}

bool GameAnalytics::initialized() { return State().initialized; }

void GameAnalytics::AddProgressionEvent(ProgressionStatus status, std::string progression01) {
    const char* statusName = ProgressionStatusName(status);
    if (statusName[0] == '\0') {
        Log::Warning(
            "Analytics: a progression event needs the status start, complete or fail; event dropped");
        return;
    }
    State().queue->Append(AnalyticsEvent{kProgression, status, progression01, Now()});
    Notify(kProgression, statusName, progression01);
}

void GameAnalytics::AddDesignEvent(std::string eventName) {
    State().queue->Append(AnalyticsEvent{kDesign, ProgressionStatus::Undefined, eventName, Now()});
    Notify(kDesign, "", eventName);
}

void GameAnalytics::InstallQueue(std::unique_ptr<AnalyticsQueue> queue) {
    State().queue = queue ? std::move(queue) : std::make_unique<MemoryQueue>();
}

AnalyticsQueue& GameAnalytics::queue() { return *State().queue; }

std::string AnalyticsEventJson(const AnalyticsEvent& event) {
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

std::string GameAnalytics::ExportJsonLines() {
    std::string out;
    for (const auto& event : State().queue->Events()) {
        out += AnalyticsEventJson(event);
        out += '\n';
    }
    return out;
}

bool GameAnalytics::ExportJsonLines(const std::string& file) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (out) out << ExportJsonLines();
    if (!out) {
        Log::Error("Analytics: cannot write the export to '" + file + "'");
        return false;
    }
    return true;
}

void GameAnalytics::SetClock(Clock clock) { State().clock = std::move(clock); }

void GameAnalytics::SetObserver(Observer observer) { State().observer = std::move(observer); }

void GameAnalytics::Reset() {
    State().initialized = false;
    State().queue = std::make_unique<MemoryQueue>();
}

}  // namespace engine
