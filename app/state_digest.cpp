/*
 * Boils a world down to four 64-bit hashes, so two runs can be compared and a difference narrowed
 * to a part. DigestWorld sends one Walk through the roots of the loaded scenes, then adds the
 * physics digest and a hash of the clock. The hashes depend on the order of mixing, so equal
 * states match only when visited in the same order.
 */
#include "app/state_digest.h"

#include <cstdio>
#include <vector>

#include "combat/boss.h"
#include "combat/king.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "runner/player.h"
#include "utilities/coin_manager.h"

namespace crownrun {
namespace {

// `digest` must be set before the first Visit, which writes the runner's fields through it. The
// hashes and the object count run on across roots and scenes.
struct Walk {
    Fnv64 transforms;
    Fnv64 counts;
    long long objects = 0;
    WorldDigest* digest = nullptr;

    // Inactive objects and their children are visited too. A parent is mixed before its children.
    void Visit(const engine::GameObject& object) {
        ++objects;
        const engine::Transform* t = object.transform();
        transforms.MixValue(object.activeSelf());
        transforms.MixValue(t->localPosition());
        transforms.MixValue(t->localRotation());
        transforms.MixValue(t->localScale());
        for (const auto& component : object.components()) {
            if (const auto* player = dynamic_cast<const Player*>(component.get())) {
                counts.MixValue(player->_healthCounts);
                // The first Player met fills the readable fields; later ones still enter the hash.
                if (!digest->hasPlayer) {
                    digest->hasPlayer = true;
                    digest->player = t->position();
                    digest->count = player->_healthCounts;
                }
            } else if (const auto* boss = dynamic_cast<const Boss*>(component.get())) {
                counts.MixValue(boss->_health);
            } else if (const auto* king = dynamic_cast<const King*>(component.get())) {
                counts.MixValue(king->_healthCounts);
            }
        }
        for (int i = 0; i < t->childCount(); ++i) Visit(*t->GetChild(i)->gameObject());
    }
};

}  // namespace

void Fnv64::Mix(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    // FNV-1a needs the XOR before the multiply; unsigned overflow wraps modulo 2^64.
    for (std::size_t i = 0; i < size; ++i) _hash = (_hash ^ bytes[i]) * 1099511628211ull;
}

std::string Hex64(std::uint64_t value) {
    // Sixteen digits and the terminator: 255 gives "00000000000000ff".
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

std::uint64_t WorldDigest::combined() const {
    Fnv64 h;
    h.MixValue(transforms);
    h.MixValue(bodies);
    h.MixValue(counts);
    h.MixValue(clock);
    return h.value();
}

std::string WorldDigest::DifferingParts(const WorldDigest& other) const {
    std::string parts;
    auto add = [&parts](bool differs, const char* name) {
        if (!differs) return;
        if (!parts.empty()) parts += ", ";
        parts += name;
    };
    add(transforms != other.transforms, "transforms");
    add(bodies != other.bodies, "bodies");
    add(counts != other.counts, "counts");
    add(clock != other.clock, "clock");
    return parts;
}

WorldDigest DigestWorld(const engine::World& world) {
    WorldDigest digest;
    Walk walk;
    walk.digest = &digest;
    for (const auto& scene : world.scenes()) {
        if (!scene->isLoaded()) continue;
        for (const auto& root : scene->roots()) walk.Visit(*root);
    }
    // Mixed after the walk, once the total is known.
    walk.counts.MixValue(walk.objects);
    walk.counts.MixValue(KORVEN::CoinManager::Coins);
    digest.transforms = walk.transforms.value();
    digest.counts = walk.counts.value();
    // Without a physics service `bodies` stays 0.
    if (auto* physics = world.GetService<engine::PhysicsWorld>()) digest.bodies = physics->StateDigest();
    const engine::TimeState& time = world.time();
    Fnv64 clock;
    // Mixing field by field keeps padding and the other members of TimeState out of the hash.
    clock.MixValue(time.frameCount);
    clock.MixValue(time.time);
    clock.MixValue(time.unscaledTime);
    clock.MixValue(time.fixedTime);
    clock.MixValue(time.realtimeSinceStartup);
    clock.MixValue(time.fixedAccumulator);
    clock.MixValue(time.timeScale);
    clock.MixValue(time.fixedDeltaTime);
    digest.clock = clock.value();
    return digest;
}

}  // namespace crownrun
