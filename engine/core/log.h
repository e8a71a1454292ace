// Log: the engine's one place for messages at information, warning and error level.
// Every line goes to each installed sink in order; with no sink installed lines go to
// standard error. A capture sink lets tests read what was logged instead of printing it.
// Logging never throws and never stops the frame loop.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

[[nodiscard]] const char* LogLevelName(LogLevel level);

struct LogLine {
    LogLevel level;
    std::string message;
};

class Log {
public:
    using Sink = std::function<void(LogLevel, const std::string&)>;

    static void Info(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
    static void Write(LogLevel level, std::string_view message);

    /// Adds a sink; returns its id for RemoveSink.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);
    /// While false, lines go only to the installed sinks (never to standard error).
    static void SetEchoToStandardError(bool echo);
};

/// Captures every line logged while it lives; nothing reaches standard error meanwhile.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    [[nodiscard]] const std::vector<LogLine>& lines() const { return _lines; }
    /// True when a line of that level holds `text` (a substring).
    [[nodiscard]] bool Contains(LogLevel level, std::string_view text) const;
    /// Number of lines of that level.
    [[nodiscard]] int Count(LogLevel level) const;
    void Clear() { _lines.clear(); }

private:
    std::vector<LogLine> _lines;
    int _sink = 0;
    bool _previousEcho = true;
};

}  // namespace engine
