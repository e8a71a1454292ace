/*
 * Passes each message to the registered sinks in the order they were added, then to standard error
 * while echo is on. Sinks, ids and the echo flag share one state, built on first use. LogCapture
 * is a sink that also holds echo off while it lives.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <utility>

namespace engine {
namespace {

struct SinkEntry {
    int id;
    Log::Sink sink;
};

struct LogState {
    std::vector<SinkEntry> sinks;
    int nextId = 1;
    bool echo = true;
};

LogState& State() {
    static LogState state;
    return state;
}

}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    // Reached only by a value outside the enumerators.
    return "info";
}

void Log::Info(std::string_view message) { Write(LogLevel::Info, message); }
void Log::Warning(std::string_view message) { Write(LogLevel::Warning, message); }
void Log::Error(std::string_view message) { Write(LogLevel::Error, message); }

void Log::Write(LogLevel level, std::string_view message) {
    LogState& state = State();
    std::string text(message);
    // Copy: a sink may add or remove sinks.
    std::vector<SinkEntry> sinks = state.sinks;
    // Walking the copy means a sink removed during this message may still receive it, and one
    // added starts with the next.
    for (auto& entry : sinks) entry.sink(level, text);
    if (state.echo) std::fprintf(stderr, "[%s] %s\n", LogLevelName(level), text.c_str());
}

// Ids count up and are not handed out again after removal, so an old id matches nothing in
// RemoveSink.
int Log::AddSink(Sink sink) {
    LogState& state = State();
    int id = state.nextId++;
    state.sinks.push_back({id, std::move(sink)});
    return id;
}

void Log::RemoveSink(int id) {
    auto& sinks = State().sinks;
    for (auto it = sinks.begin(); it != sinks.end(); ++it) {
        if (it->id == id) {
            sinks.erase(it);
            return;
        }
    }
}

void Log::SetEchoToStandardError(bool echo) { State().echo = echo; }

LogCapture::LogCapture() {
    _previousEcho = State().echo;
    State().echo = false;
    _sink = Log::AddSink([this](LogLevel level, const std::string& message) {
        _lines.push_back({level, message});
    });
}

// Nested captures must end in reverse order: the inner one saved echo as false, and restoring that
// last would leave echo off.
LogCapture::~LogCapture() {
    Log::RemoveSink(_sink);
    State().echo = _previousEcho;
}

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
    for (const auto& line : _lines)
        if (line.level == level && line.message.find(text) != std::string::npos) return true;
    return false;
}

int LogCapture::Count(LogLevel level) const {
    int n = 0;
    for (const auto& line : _lines)
        if (line.level == level) ++n;
    return n;
}

}  // namespace engine
