// A fingerprint of a world's state, taken between steps: the bits of every transform's
// local position, rotation and scale and active switch (scene by scene, depth-first), of
// every Bullet object's pose and velocities, the counts (objects, the runner's, the
// bosses', the King's, the coins) and the clock. Two runs that match in every bit match
// here, and one bit apart anywhere makes them differ. Taking it only reads.
#pragma once

#include <cstdint>
#include <string>

#include "engine/math/math.h"

namespace engine {
class World;
}

namespace crownrun {

struct WorldDigest {
    std::uint64_t transforms = 0;
    std::uint64_t bodies = 0;
    std::uint64_t counts = 0;
    std::uint64_t clock = 0;
    // The runner, for a reader of the message when they differ.
    bool hasPlayer = false;
    engine::Vector3 player{0.0f};
    float count = 0.0f;

    /// One hash of the four parts.
    [[nodiscard]] std::uint64_t combined() const;
    /// The names of the parts that differ from `other` ("transforms, bodies").
    [[nodiscard]] std::string DifferingParts(const WorldDigest& other) const;
};

[[nodiscard]] WorldDigest DigestWorld(const engine::World& world);

/// 64-bit FNV-1a, the hash of digests and content files.
class Fnv64 {
public:
    void Mix(const void* data, std::size_t size);
    template <class T>
    void MixValue(const T& value) {
        Mix(&value, sizeof value);
    }
    [[nodiscard]] std::uint64_t value() const { return _hash; }

private:
    std::uint64_t _hash = 14695981039346656037ull;
};

/// Sixteen hexadecimal digits.
[[nodiscard]] std::string Hex64(std::uint64_t value);

}  // namespace crownrun
