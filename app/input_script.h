// The input timeline of `crownrun sim --input FILE`: one command a line, "#" comments,
// times in simulated seconds since the start. Screen points are in the 1080 x 1920
// reference with the origin at the bottom left.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace crownrun {

struct InputCommand {
    enum class Kind { Axis, Tap, Down, Drag, Up, Click, Call, CloseAd } kind;
    double time = 0.0;
    int line = 0;
    std::string name;    // axis, object
    std::string method;  // for Call
    float value = 0.0f;  // for Axis
    float x = 540.0f, y = 960.0f;
};

struct InputScript {
    std::vector<InputCommand> commands;  // ordered by time, then by line
    std::string error;                   // "line N: ..." when the file is bad
};

/// The largest timeline file read; a special file (a FIFO, /dev/zero) is refused too.
constexpr std::size_t kMaxInputFileBytes = std::size_t{8} << 20;

[[nodiscard]] InputScript ParseInputScript(const std::string& text);
[[nodiscard]] InputScript LoadInputScript(const std::string& file);

}  // namespace crownrun
