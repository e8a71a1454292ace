// The animator's name-to-identifier hash: every trigger, state and parameter name maps
// to one 32-bit identifier, the same on every toolchain and every run.
#pragma once

#include <cstdint>
#include <string_view>

namespace engine {

/// 32-bit FNV-1a of the name's bytes, as a signed integer.
[[nodiscard]] constexpr std::int32_t StringToHash(std::string_view name) {
    std::uint32_t h = 2166136261u;
    for (char c : name) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return static_cast<std::int32_t>(h);
}

}  // namespace engine
