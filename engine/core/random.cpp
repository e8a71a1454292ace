/*
 * Draws repeatable random numbers from a generator kept per world. Integer and float draws advance
 * the same state, so the order and number of calls decide what later calls return.
 */
#include "engine/core/random.h"

#include "engine/core/world_local.h"

namespace engine {
namespace {

// xoshiro256** seeded through splitmix64.
struct Generator {
    Generator() { Seed(1); }
    std::uint64_t s[4];

    static std::uint64_t SplitMix(std::uint64_t& x) {
        std::uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    void Seed(std::uint64_t seed) {
        // SplitMix advances `seed` by reference, so the four words differ and can't all be zero, a
        // state the generator would never leave.
        for (auto& v : s) v = SplitMix(seed);
    }
    static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::uint64_t Next() {
        std::uint64_t result = Rotl(s[1] * 5, 7) * 9;
        std::uint64_t t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = Rotl(s[3], 45);
        return result;
    }
};

Generator& Global() {
    static WorldLocal<Generator> g;
    return *g;
}

}  // namespace

void Random::InitState(std::uint64_t seed) { Global().Seed(seed); }

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened first, since a span such as INT_MIN to INT_MAX overflows int.
    std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    // Rejection sampling keeps every value equally likely.
    std::uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
    // `limit` is a multiple of span. For span 10 the remainder is 5, so the top six values of the
    // 64-bit range are drawn again.
    std::uint64_t r;
    do r = Global().Next();
    while (r >= limit);
    // For Range(-3, 4) span is 7; a remainder of 5 gives 2.
    return static_cast<int>(static_cast<std::int64_t>(minInclusive) + static_cast<std::int64_t>(r % span));
}

float Random::Value() {
    // 24 random bits over 2^24 steps, both ends reachable.
    std::uint64_t bits = Global().Next() >> 40;
    return static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
}

float Random::Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * Value();
}

void Random::Spread(const float* reaches, float* out, int count) {
    // One look-up of the world's generator for all of them (a shake draws three a frame).
    Generator& g = Global();
    for (int i = 0; i < count; ++i) {
        const float reach = reaches[i];
        // Written as a negation so that NaN also yields 0 without a draw.
        if (!(reach > 0.0f)) {
            out[i] = 0.0f;
            continue;
        }
        const float value = static_cast<float>(g.Next() >> 40) / static_cast<float>((1u << 24) - 1);
        // Same arithmetic as Range(-reach, reach): reach 2 and value 0.75 give 1.
        out[i] = -reach + (reach - -reach) * value;
    }
}

}  // namespace engine
