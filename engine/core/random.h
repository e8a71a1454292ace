// Random: the engine's generator, one for each world (seed 1 until seeded), seedable,
// identical on every toolchain
// (it does not use the standard library's distributions, whose results differ between
// implementations).
#pragma once

#include <cstdint>

namespace engine {

class Random {
public:
    static void InitState(std::uint64_t seed);
    /// Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    /// Uniform float in [minInclusive, maxInclusive].
    static float Range(float minInclusive, float maxInclusive);
    /// Uniform float in [0, 1].
    static float Value();
    /// For each of `count` reaches, in order: a uniform float in [-reach, reach], or 0
    /// without a draw for a reach of 0 or less; what as many calls of Range would give.
    static void Spread(const float* reaches, float* out, int count);
};

}  // namespace engine
