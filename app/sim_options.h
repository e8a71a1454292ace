// Command-line options of `crownrun sim` (and the other headless commands that share
// them). Parsing never exits: it returns the options or one error line for the user.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace crownrun {

/// What every command that plays a session reads the same way (sim and play).
struct SessionOptions {
    std::string content = "content";
    std::string prefsPath;  // empty: the user's store
    bool fresh = false;
    double seconds = 0.0;    // 0: no limit of game time (each command says what ends it)
    std::string traceFile;   // "-" for standard output
    std::string recordFile;  // the session written as a replay
    std::vector<std::string> watch;
    bool help = false;
};

// Seconds the autopilot looks at an outcome's panel before it presses Continue or Retry.
inline constexpr double kDefaultBotLook = 3.0;

struct SimOptions : SessionOptions {
    std::string scene = "Main";
    unsigned long long seed = 1;
    double fps = 60.0;
    int level = 0;   // 0: leave "LevelIndex" as stored
    int levels = 1;  // a session of `seconds` 0 ends when they are done, at most 600 s a run
    bool bot = false;
    double botSkill = 1.0;             // 1: the autopilot makes no mistakes (--bot-skill)
    double botLook = kDefaultBotLook;  // --bot-look
    std::string inputFile;
    // RunSimulation returns every run's report (tests read them); the command prints each
    // line instead, so a session of thousands of runs keeps nothing per run.
    bool keepReports = true;
    // The command's process ends with the session: a world whose stores are in memory is
    // left for the exit to take back instead of taken apart object by object.
    bool endsProcess = false;
};

struct ParseResult {
    SimOptions options;
    std::string error;  // empty when the arguments were good
};

/// A whole number within [lo, hi]; false when the text is not one.
[[nodiscard]] bool ParseWholeNumber(const std::string& text, long long lo, long long hi, long long& out);
/// A finite number within [lo, hi]; false when the text is not one.
[[nodiscard]] bool ParseNumber(const std::string& text, double lo, double hi, double& out);
/// The non-empty names of a comma-separated list, appended to `out`.
void SplitNames(const std::string& text, std::vector<std::string>& out);

/// The value after the option at args[i] (moving i to it); false, with `error` set, when
/// the arguments end first.
bool TakeValue(const std::vector<std::string>& args, std::size_t& i, std::string& out, std::string& error);
/// Reads the session option at args[i] (moving i past its value): true when it was one,
/// with `error` set when its value is bad; false when args[i] is no session option.
bool ParseSessionOption(const std::vector<std::string>& args, std::size_t& i, SessionOptions& o,
                        std::string& error);
/// What the session options say against each other ("" when nothing).
[[nodiscard]] std::string SessionOptionsConflict(const SessionOptions& o);

/// Parses the arguments after the command name.
[[nodiscard]] ParseResult ParseSimOptions(const std::vector<std::string>& args);

/// The text of `crownrun sim --help`.
[[nodiscard]] std::string SimHelp();

}  // namespace crownrun
