// The simulator's input timeline (`sim --input`): any text gives commands in time order
// or one error naming the line, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    crownrun::InputScript script =
        crownrun::ParseInputScript(std::string(reinterpret_cast<const char*>(data), size));
    if (!script.error.empty()) return 0;
    for (std::size_t i = 1; i < script.commands.size(); ++i)
        if (script.commands[i].time < script.commands[i - 1].time) __builtin_trap();  // out of order
    return 0;
}
