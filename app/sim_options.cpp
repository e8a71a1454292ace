/*
 * Turns the argument list of a headless command into an options struct, or into an error line for
 * the user. ParseSimOptions walks the list once, offers each argument to ParseSessionOption first
 * and then tries its own options. Both fetch values through TakeValue, which advances the index
 * they share, so the loop's own increment lands on the next option. The number parsers write their
 * output only on success. Checks of options against each other wait until the whole list is read,
 * so they don't depend on the order of the arguments.
 */
#include "app/sim_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "engine/platform/analytics.h"

namespace crownrun {

// strtoll stops at the first character it can't use, so `end` has to reach the terminator: "12x"
// leaves it on 'x' and "abc" on 'a', and both fail. Leading spaces and a sign get through, since
// strtoll takes them.
bool ParseWholeNumber(const std::string& text, long long lo, long long hi, long long& out) {
    if (text.empty()) return false;
    // strtoll reports overflow through errno and doesn't clear it on success, so a value left by
    // an earlier call would reject good text.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool ParseNumber(const std::string& text, double lo, double hi, double& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // strtod reads "nan" and "inf" as numbers. NaN compares false with both bounds, so without
    // isfinite it would pass the range test.
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Names are kept as written, spaces included; "A,,B" adds A and B. What `out` already holds stays,
// so a repeated option adds to its list.
void SplitNames(const std::string& text, std::vector<std::string>& out) {
    std::stringstream names(text);
    std::string name;
    while (std::getline(names, name, ','))
        if (!name.empty()) out.push_back(name);
}

// The next argument is taken whatever it looks like: --trace has to accept a lone "-", and
// "--scene --bot" makes "--bot" the scene name. `i` moves only on success.
bool TakeValue(const std::vector<std::string>& args, std::size_t& i, std::string& out, std::string& error) {
    if (i + 1 >= args.size()) {
        error = args[i] + " needs a value";
        return false;
    }
    out = args[++i];
    return true;
}

namespace {
// Compares the paths as text without touching the disk, so neither file has to exist. Normalizing
// first makes "a/./b" and "a/b" equal.
bool IsAnalyticsFile(const std::string& prefsPath) {
    namespace fs = std::filesystem;
    return fs::path(prefsPath).lexically_normal() ==
           fs::path(engine::AnalyticsPathBeside(prefsPath)).lexically_normal();
}
}  // namespace

// True means the option was recognized, not that its value was good, so the caller has to look at
// `error` next. Nothing here clears `error`, so it must be empty on entry.
bool ParseSessionOption(const std::vector<std::string>& args, std::size_t& i, SessionOptions& o,
                        std::string& error) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) { return TakeValue(args, i, out, error); };
    std::string v;
    if (a == "--help" || a == "-h") {
        // Parsing goes on after --help, so a bad argument later in the list still ends in an
        // error.
        o.help = true;
    } else if (a == "--content") {
        value(o.content);
    } else if (a == "--prefs") {
        if (value(o.prefsPath) && o.prefsPath.empty()) error = "--prefs needs a path";
        // The two stores would each take the other's file for a damaged one of their own.
        else if (!o.prefsPath.empty() && IsAnalyticsFile(o.prefsPath))
            error = "--prefs can't name '" + o.prefsPath +
                    "': that is where the analytics queue beside the settings is kept";
    } else if (a == "--fresh") {
        o.fresh = true;
    } else if (a == "--seconds") {
        // ParseNumber's range includes its lower bound, so 0 needs a test of its own: in
        // SessionOptions it stands for no limit.
        if (value(v) && (!ParseNumber(v, 0.0, 1e9, o.seconds) || o.seconds <= 0.0))
            error = "--seconds needs a number of seconds above 0, not '" + v + "'";
    } else if (a == "--trace") {
        if (value(o.traceFile) && o.traceFile.empty()) error = "--trace needs a file or -";
    } else if (a == "--record") {
        if (value(o.recordFile) && o.recordFile.empty()) error = "--record needs a file";
    } else if (a == "--watch") {
        if (value(v)) {
            // A value of "," splits into no names, which leaves a fresh list empty and gives the
            // error.
            SplitNames(v, o.watch);
            if (o.watch.empty()) error = "--watch needs object names separated by commas";
        }
    } else {
        return false;
    }
    return true;
}

std::string SessionOptionsConflict(const SessionOptions& o) {
    if (!o.prefsPath.empty() && o.fresh) return "--prefs and --fresh can't be used together";
    return {};
}

// Stops at the first bad argument; the options read before it stay in the result. With {"--seed",
// "7"}, TakeValue moves `i` from 0 to 1 and the loop moves it to 2, which ends the parse.
ParseResult ParseSimOptions(const std::vector<std::string>& args) {
    ParseResult r;
    SimOptions& o = r.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (ParseSessionOption(args, i, o, r.error)) {
            if (!r.error.empty()) return r;
            continue;
        }
        const std::string& a = args[i];
        auto value = [&](std::string& out) { return TakeValue(args, i, out, r.error); };
        std::string v;
        if (a == "--scene") {
            if (!value(o.scene)) return r;
            // The comma operator sets the error first and then returns `r`; the range checks below
            // use the same form.
            if (o.scene.empty()) return r.error = "--scene needs a scene name", r;
        } else if (a == "--seed") {
            long long n;
            if (!value(v)) return r;
            // The upper bound is the largest signed 64-bit value, so the cast to unsigned keeps
            // the number as it is.
            if (!ParseWholeNumber(v, 0, 0x7fffffffffffffffLL, n))
                return r.error = "--seed needs a whole number of 0 or more, not '" + v + "'", r;
            o.seed = static_cast<unsigned long long>(n);
        } else if (a == "--fps") {
            if (!value(v)) return r;
            if (!ParseNumber(v, 1.0, 10000.0, o.fps))
                return r.error = "--fps needs a number from 1 to 10000, not '" + v + "'", r;
        } else if (a == "--level") {
            long long n;
            if (!value(v)) return r;
            // The range starts at 1 because a level of 0 means the stored one is left alone, and
            // its top fits an int, so the cast loses nothing.
            if (!ParseWholeNumber(v, 1, 1000000, n))
                return r.error = "--level needs a level number of 1 or more, not '" + v + "'", r;
            o.level = static_cast<int>(n);
        } else if (a == "--levels") {
            long long n;
            if (!value(v)) return r;
            if (!ParseWholeNumber(v, 1, 100000, n))
                return r.error = "--levels needs a count of 1 or more, not '" + v + "'", r;
            o.levels = static_cast<int>(n);
        } else if (a == "--bot") {
            o.bot = true;
        } else if (a == "--bot-skill") {
            if (!value(v)) return r;
            if (!ParseNumber(v, 0.0, 1.0, o.botSkill))
                return r.error = "--bot-skill needs a number from 0 to 1, not '" + v + "'", r;
            // Tuning the autopilot also switches it on, so --bot-skill with --input meets the
            // conflict check below even without --bot.
            o.bot = true;
        } else if (a == "--bot-look") {
            if (!value(v)) return r;
            if (!ParseNumber(v, 0.0, 60.0, o.botLook))
                return r.error = "--bot-look needs seconds from 0 to 60, not '" + v + "'", r;
            o.bot = true;
        } else if (a == "--input") {
            if (!value(o.inputFile)) return r;
            if (o.inputFile.empty()) return r.error = "--input needs a file", r;
        } else {
            r.error = "unknown option '" + a + "'";
            return r;
        }
    }
    // The second check runs only when the first found nothing, so the user gets one message even
    // if both conflicts are present.
    r.error = SessionOptionsConflict(o);
    if (r.error.empty() && o.bot && !o.inputFile.empty())
        r.error = "--bot and --input can't be used together";
    return r;
}

// The defaults, ranges and exit statuses are written out by hand, so a change to SimOptions,
// kDefaultBotLook or SimResult::exitCode needs the same change in this text.
std::string SimHelp() {
    return "Usage: crownrun sim [OPTIONS]\n"
           "\n"
           "Plays the game headless, deterministic for a seed, far faster than real time.\n"
           "\n"
           "  --content DIR      content folder (default: content)\n"
           "  --scene NAME       first scene to load (default: Main)\n"
           "  --prefs PATH       stored settings file (default: the user's store)\n"
           "  --fresh            start from an empty temporary store instead\n"
           "  --seed N           random seed (default: 1)\n"
           "  --fps F            frames per simulated second (default: 60)\n"
           "  --level N          start at level N (writes LevelIndex = N - 1 first)\n"
           "  --levels N         play N runs in a row (default: 1); a run ends when Continue\n"
           "                     is pressed after a win or Retry after a loss\n"
           "  --seconds S        stop after S simulated seconds (default: when the runs are\n"
           "                     done, at most 600 s a run)\n"
           "  --bot              an autopilot presses Start, steers and taps\n"
           "  --bot-skill S      the autopilot with a person's mistakes, seeded by --seed:\n"
           "                     1 none, 0.5 a typical player, 0 the clumsiest\n"
           "  --bot-look S       the autopilot presses Continue or Retry S seconds after the\n"
           "                     outcome (default 3; 0.1 is a player who does not wait)\n"
           "  --input FILE       a timeline of input, one command a line (see docs/sim.md):\n"
           "                       T axis NAME VALUE | T tap [X Y] | T down X Y | T drag X Y |\n"
           "                       T up [X Y] | T click NAME | T call NAME METHOD | T close-ad |\n"
           "                       T key-down KEY | T key-up KEY | T text TEXT\n"
           "                     or a replay (docs/replay.md): played with its own seed, rate,\n"
           "                     level and stored settings, checked against its state hashes\n"
           "  --record FILE      write the session as a replay (docs/replay.md)\n"
           "  --trace FILE       write every observable event as JSON lines (- for stdout)\n"
           "  --watch A[,B]      add the positions of these objects to the trace every frame\n"
           "  --help             show this help\n"
           "\n"
           "Exit status: 0 when the runs finished (or a replay played to its end), 1 when the\n"
           "time ran out first, 2 for bad arguments or input, 3 when the content does not\n"
           "load, 4 when the trace or the replay could not be written, 6 when a replay\n"
           "diverged, 7 when a replay was made with other content.\n";
}

}  // namespace crownrun
