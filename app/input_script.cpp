/*
 * Turns the text of an input timeline into commands sorted by time, and writes a command back as
 * words that the same parser reads. LoadInputScript reads a file and hands its text to
 * ParseInputScript, which splits each line into words, takes the first as the time and leaves the
 * rest to ParseInputWords. FormatInputWords goes the other way, with FloatWord and EncodeWord
 * keeping numbers and typed text intact. Failures come back as message strings, where an empty
 * string means success. StepOfTime turns a time in seconds into a whole number of game steps.
 */
#include "app/input_script.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/core/content_file.h"

namespace crownrun {
namespace {

// The whole word must be a number: "1.5x" stops at the x and fails, and "inf", "nan" or an
// overflow such as "1e999" fails the finite test. On failure `out` keeps its old value.
bool Number(const std::string& text, double& out) {
    if (text.empty()) return false;
    // An empty word would leave `end` on the terminator and pass as 0, so it is turned away first.
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// A number that a float holds (beyond that it would turn into infinity).
bool FloatNumber(const std::string& text, float& out) {
    double v = 0.0;
    if (!Number(text, v) || std::fabs(v) > std::numeric_limits<float>::max()) return false;
    out = static_cast<float>(v);
    return true;
}

const char* const kKeyNames[] = {"Left", "Right", "Space", "Escape", "Enter", "A", "D", "Backspace"};

// Case counts: "Left" is a key, "left" is not.
bool KnownKey(const std::string& name) {
    for (const char* k : kKeyNames)
        if (name == k) return true;
    return false;
}

}  // namespace

// Bytes that would end a word or start a comment, and every byte outside printable ASCII.
std::string EncodeWord(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that a byte of 0x80 or more gives a table index from 8 to 15 below, not a
    // negative one.
    for (unsigned char b : text) {
        // '%' is escaped too, or DecodeWord would take a plain percent sign for the start of an
        // escape. "a b" becomes "a%20b".
        if (b <= ' ' || b >= 0x7f || b == '%' || b == '#') {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}

// Undoes EncodeWord and also takes lowercase hex digits. On false, `out` holds what was decoded
// before the bad escape.
bool DecodeWord(const std::string& word, std::string& out) {
    out.clear();
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (word[i] != '%') {
            out += word[i];
            continue;
        }
        // An escape cut off by the end of the word, such as "%4", gets -1 for the absent digit and
        // fails without reading past the end. "%41" gives 4 * 16 + 1 = 65, the letter A.
        const int hi = i + 1 < word.size() ? digit(word[i + 1]) : -1;
        const int lo = i + 2 < word.size() ? digit(word[i + 2]) : -1;
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// Nine significant digits bring a float back to the same bits.
std::string FloatWord(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    return text;
}

bool ReadNumber(const std::string& text, double& out) { return Number(text, out); }

// `first` is the index of the command word: 1 after a time, 0 for words straight from
// FormatInputWords. Returns an empty string on success. Fields are filled in as the checks go, so
// after an error `c` may be half written and should be dropped.
std::string ParseInputWords(const std::vector<std::string>& w, std::size_t first, InputCommand& c) {
    if (w.size() <= first) return "expected a command after the time";
    const std::size_t n = w.size() - first;  // the command and its arguments
    const std::string& cmd = w[first];
    // Reads two words without checking that they exist, so each caller tests `n` first.
    auto point = [&](std::size_t at) {
        return FloatNumber(w[first + at], c.x) && FloatNumber(w[first + at + 1], c.y);
    };
    if (cmd == "axis") {
        if (n != 3 || !FloatNumber(w[first + 2], c.value)) return "expected: T axis NAME VALUE";
        c.kind = InputCommand::Kind::Axis;
        c.name = w[first + 1];
    } else if (cmd == "tap") {
        // With no point given, x and y stay as the caller set them, and FormatInputWords writes
        // them out as a point.
        c.kind = InputCommand::Kind::Tap;
        if (n == 3) {
            if (!point(1)) return "expected: T tap [X Y]";
        } else if (n != 1) {
            return "expected: T tap [X Y]";
        }
    } else if (cmd == "down" || cmd == "drag") {
        c.kind = cmd == "down" ? InputCommand::Kind::Down : InputCommand::Kind::Drag;
        if (n != 3 || !point(1)) return "expected: T " + cmd + " X Y";
    } else if (cmd == "up") {
        c.kind = InputCommand::Kind::Up;
        if (n == 3) {
            if (!point(1)) return "expected: T up [X Y]";
            // Tells "up" with a point from a bare "up", so that formatting gives back the same
            // form.
            c.hasPoint = true;
        } else if (n != 1) {
            return "expected: T up [X Y]";
        }
    } else if (cmd == "click") {
        if (n != 2) return "expected: T click NAME";
        c.kind = InputCommand::Kind::Click;
        c.name = w[first + 1];
    } else if (cmd == "close-ad") {
        if (n != 1) return "expected: T close-ad";
        c.kind = InputCommand::Kind::CloseAd;
    } else if (cmd == "call") {
        if (n != 3) return "expected: T call NAME METHOD";
        c.kind = InputCommand::Kind::Call;
        c.name = w[first + 1];
        c.method = w[first + 2];
    } else if (cmd == "key-down" || cmd == "key-up") {
        if (n != 2 || !KnownKey(w[first + 1]))
            return "expected: T " + cmd + " KEY (Left, Right, Space, Escape, Enter, A, D or Backspace)";
        c.kind = cmd == "key-down" ? InputCommand::Kind::KeyDown : InputCommand::Kind::KeyUp;
        c.name = w[first + 1];
    } else if (cmd == "screen") {
        if (n != 3 || !FloatNumber(w[first + 1], c.box[0]) || !FloatNumber(w[first + 2], c.box[1]) ||
            c.box[0] < 1.0f || c.box[1] < 1.0f || c.box[0] > 1e5f || c.box[1] > 1e5f)
            return "expected: T screen WIDTH HEIGHT (the Screen's pixels, 1 to 100000)";
        c.kind = InputCommand::Kind::Screen;
    } else if (cmd == "insets") {
        if (n != 5) return "expected: T insets LEFT RIGHT TOP BOTTOM";
        for (int i = 0; i < 4; ++i)
            if (!FloatNumber(w[first + 1 + static_cast<std::size_t>(i)], c.box[i]))
                return "expected: T insets LEFT RIGHT TOP BOTTOM";
        c.kind = InputCommand::Kind::Insets;
    } else if (cmd == "text") {
        if (n != 2 || !DecodeWord(w[first + 1], c.name)) return "expected: T text TEXT (%XX for a byte)";
        c.kind = InputCommand::Kind::Text;
    } else {
        return "unknown command '" + cmd + "'";
    }
    return {};
}

// Gives the command without its time. Names and methods go out as they are, so each must be a
// single word without '#'; text is escaped and may hold spaces.
std::string FormatInputWords(const InputCommand& c) {
    using Kind = InputCommand::Kind;
    const std::string at = FloatWord(c.x) + " " + FloatWord(c.y);
    switch (c.kind) {
        case Kind::Axis: return "axis " + c.name + " " + FloatWord(c.value);
        case Kind::Tap: return "tap " + at;
        case Kind::Down: return "down " + at;
        case Kind::Drag: return "drag " + at;
        case Kind::Up: return c.hasPoint ? "up " + at : std::string("up");
        case Kind::Click: return "click " + c.name;
        case Kind::Call: return "call " + c.name + " " + c.method;
        case Kind::CloseAd: return "close-ad";
        case Kind::KeyDown: return "key-down " + c.name;
        case Kind::KeyUp: return "key-up " + c.name;
        case Kind::Text: return "text " + EncodeWord(c.name);
        case Kind::Screen: return "screen " + FloatWord(c.box[0]) + " " + FloatWord(c.box[1]);
        case Kind::Insets:
            return "insets " + FloatWord(c.box[0]) + " " + FloatWord(c.box[1]) + " " + FloatWord(c.box[2]) +
                   " " + FloatWord(c.box[3]);
    }
    return {};
}

// The slack makes up for times rounded down when written. At 60 steps a second, step 2 falls at
// 0.03333..., written 0.0333: alone that gives 1.998 and floors to 1, but with the slack it gives
// 2.004 and floors to 2.
long long StepOfTime(double seconds, double stepsPerSecond) {
    constexpr double kRoundedTimeSlack = 1e-4;  // seconds: times written to four decimals
    constexpr double kNever = 1e15;             // steps: far past any session, and a long long still
    const double step = std::floor((seconds + kRoundedTimeSlack) * stepsPerSecond);
    // Clamped before the cast, because converting a double too large for a long long is undefined.
    // Negative times land on step 0.
    return static_cast<long long>(std::clamp(step, 0.0, kNever));
}

InputScript ParseInputScript(const std::string& text) {
    InputScript script;
    std::istringstream lines(text);
    std::string raw;
    int lineNumber = 0;
    while (std::getline(lines, raw)) {
        // Blank and comment lines count too, so the number matches what an editor shows.
        ++lineNumber;
        // Cuts at the first '#' wherever it stands, even inside a word; text that needs one
        // carries it as "%23".
        if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
        std::istringstream words(raw);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        // The first bad line ends the parse and drops the commands read so far, so a script with
        // an error has none.
        auto fail = [&](const std::string& why) {
            script.commands.clear();
            script.error = "line " + std::to_string(lineNumber) + ": " + why;
            return script;
        };
        // A new command for each line, so nothing carries over from the one before.
        InputCommand c{};
        c.line = lineNumber;
        if (!Number(w[0], c.time) || c.time < 0)
            return fail("expected a time in seconds, got '" + w[0] + "'");
        if (std::string why = ParseInputWords(w, 1, c); !why.empty()) return fail(why);
        script.commands.push_back(c);
    }
    // Lines may come in any order of time. A stable sort keeps commands with equal times in file
    // order, so a "down" written before an "up" at the same time stays first.
    std::stable_sort(script.commands.begin(), script.commands.end(),
                     [](const InputCommand& a, const InputCommand& b) { return a.time < b.time; });
    return script;
}

InputScript LoadInputScript(const std::string& file) {
    std::string text, error;
    if (!engine::ReadFileText(file, text, error, kMaxInputFileBytes)) {
        InputScript s;
        s.error = "can't read the timeline " + file + ": it " + error;
        return s;
    }
    InputScript s = ParseInputScript(text);
    if (!s.error.empty()) s.error = file + ": " + s.error;
    return s;
}

}  // namespace crownrun
