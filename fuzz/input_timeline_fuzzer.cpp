// The simulator's input timeline and replays (`sim --input`): any text gives commands in
// step order (and a replay's state hashes in step order) or one error naming the line,
// never a crash; every command written back reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "app/input_script.h"
#include "app/replay_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    crownrun::InputScript script = crownrun::ParseInputScript(text);
    if (script.error.empty())
        for (std::size_t i = 1; i < script.commands.size(); ++i)
            if (script.commands[i].time < script.commands[i - 1].time) __builtin_trap();  // out of order

    const crownrun::Timeline timeline = crownrun::ParseTimeline(text, 60.0);
    if (!timeline.error.empty()) return 0;
    for (std::size_t i = 1; i < timeline.commands.size(); ++i)
        if (timeline.commands[i].step < timeline.commands[i - 1].step) __builtin_trap();
    for (std::size_t i = 1; i < timeline.checks.size(); ++i)
        if (timeline.checks[i].step < timeline.checks[i - 1].step) __builtin_trap();
    for (const crownrun::InputCommand& c : timeline.commands) {
        const std::string again = "crownrun-replay 1\ncontent 0 0\nseed 1\nsteps-per-second 60\n" +
                                  crownrun::FormatInputLine(c.step, c);
        const crownrun::Timeline back = crownrun::ParseTimeline(again, 60.0);
        if (!back.error.empty() || back.commands.size() != 1) __builtin_trap();  // written unreadable
        const crownrun::InputCommand& b = back.commands[0];
        if (b.kind != c.kind || b.name != c.name || b.step != c.step) __builtin_trap();
    }
    return 0;
}
