// Per-world state for the engine's static facades: one T for each world, made on first use
// while that world is current and destroyed with it, and one process-wide T for code that
// runs while no world exists. A world's T starts as a copy of the process-wide one (what a
// program or test set up before making its worlds) when T can be copied, else as a fresh
// T. Any number of worlds may live in one process without one seeing another's live
// lists, observers, random numbers or settings.
//
//   static WorldLocal<State> state;   // at namespace or function scope
//   state->count += 1;                // the current world's State
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

#include "engine/core/world.h"

namespace engine {

template <class T>
class WorldLocal {
public:
    WorldLocal() : _slot(World::AllocateLocalSlot()) {}
    WorldLocal(const WorldLocal&) = delete;
    WorldLocal& operator=(const WorldLocal&) = delete;

    /// The current world's T, or the process-wide one when no world is current.
    [[nodiscard]] T& Get() {
        World* world = World::Current();
        if (!world) return _processWide;
        World::LocalSlot& slot = world->Local(_slot);
        if (!slot) {
            if constexpr (std::is_copy_constructible_v<T>)
                slot = std::make_unique<Box>(_processWide);
            else
                slot = std::make_unique<Box>();
        }
        return static_cast<Box&>(*slot).value;
    }
    T& operator*() { return Get(); }
    T* operator->() { return &Get(); }

private:
    struct Box : World::LocalValue {
        Box() = default;
        explicit Box(const T& from) : value(from) {}
        T value{};
    };
    std::size_t _slot;
    T _processWide{};
};

}  // namespace engine
