// The input timeline of `crownrun sim --input FILE`: one command a line, "#" comments,
// times in simulated seconds since the start. Screen points are in the 1080 x 1920
// reference with the origin at the bottom left. A command at time T applies before the
// step whose span holds T (StepOfTime); replay files (replay_file.h) name the step itself.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace crownrun {

struct InputCommand {
    enum class Kind {
        Axis,
        Tap,
        Down,
        Drag,
        Up,
        Click,
        Call,
        CloseAd,
        KeyDown,
        KeyUp,
        Text,
        Screen,
        Insets
    } kind;
    double time = 0.0;
    long long step = -1;  // the step it applies before; -1 until known (from the time)
    int line = 0;
    std::string name;    // axis, object, key; the typed text for Text
    std::string method;  // for Call
    float value = 0.0f;  // for Axis
    float x = 540.0f, y = 960.0f;
    bool hasPoint = false;  // Up: released at (x, y) rather than where the pointer is
    // Screen: the Screen's size (x, y); Insets: its safe insets left, right, top, bottom.
    float box[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    /// A command of that kind, everything else as it starts.
    [[nodiscard]] static InputCommand Of(Kind kind) {
        InputCommand c{};
        c.kind = kind;
        return c;
    }
};

struct InputScript {
    std::vector<InputCommand> commands;  // ordered by time, then by line
    std::string error;                   // "line N: ..." when the file is bad
};

/// The largest timeline file read; a special file (a FIFO, /dev/zero) is refused too.
constexpr std::size_t kMaxInputFileBytes = std::size_t{8} << 20;

[[nodiscard]] InputScript ParseInputScript(const std::string& text);

/// Reads a command from the words of a line after its time or step (w[first], ...) into
/// `c`; "" when they make one, else what was expected.
[[nodiscard]] std::string ParseInputWords(const std::vector<std::string>& w, std::size_t first,
                                          InputCommand& c);
/// The words of a command as ParseInputWords reads them back, the numbers to the bit.
[[nodiscard]] std::string FormatInputWords(const InputCommand& c);
/// A text as one word of a line: %XX for spaces, '#', '%' and bytes outside printable ASCII.
[[nodiscard]] std::string EncodeWord(const std::string& text);
/// Back from EncodeWord; false when a %XX is broken.
[[nodiscard]] bool DecodeWord(const std::string& word, std::string& out);
/// A float as a word that reads back to the same bits.
[[nodiscard]] std::string FloatWord(float value);
/// A finite number; false when the whole text is not one.
[[nodiscard]] bool ReadNumber(const std::string& text, double& out);

/// The step (from 0) before which a command at `seconds` applies: the one whose span
/// [k, k + 1) / stepsPerSecond holds it. A time a ten-thousandth of a second or less short
/// of a step's start counts as that start, so times written to four decimals land where
/// they were meant to.
[[nodiscard]] long long StepOfTime(double seconds, double stepsPerSecond);
[[nodiscard]] InputScript LoadInputScript(const std::string& file);

}  // namespace crownrun
