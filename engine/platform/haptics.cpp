/*
 * Keeps one state object, handed out by S(), with the switch, the backend and the observer. Play
 * checks the switch first, then tells the observer, then calls the backend.
 */
#include "engine/platform/haptics.h"

#include "engine/core/world_local.h"

namespace engine {
namespace {

struct HapticsState {
    bool enabled = true;
    std::unique_ptr<HapticsBackend> backend = std::make_unique<DeviceHapticsBackend>();
    Haptics::Observer observer;
};

HapticsState& S() {
    static WorldLocal<HapticsState> state;
    return *state;
}

}  // namespace

const char* HapticPresetName(HapticPreset preset) {
    for (const auto& [name, value] : EnumNames<HapticPreset>::items)
        if (value == preset) return name;
    return "Unknown";
}

void Haptics::Play(HapticPreset preset) {
    HapticsState& s = S();
    if (!s.enabled) return;
    if (s.observer.played) s.observer.played(preset);
    s.backend->Play(preset);
}

void Haptics::SetEnabled(bool enabled) {
    S().enabled = enabled;
    if (S().observer.switched) S().observer.switched(enabled);
}

bool Haptics::enabled() { return S().enabled; }

std::unique_ptr<HapticsBackend> Haptics::InstallBackend(std::unique_ptr<HapticsBackend> backend) {
    if (!backend) backend = std::make_unique<DeviceHapticsBackend>();
    // After the swap the parameter holds the previous backend, so its ownership passes to the
    // caller. The null check above keeps the stored pointer set, which Play and backend() rely on
    // when they dereference it.
    std::swap(S().backend, backend);
    return backend;
}

HapticsBackend& Haptics::backend() { return *S().backend; }

void Haptics::SetObserver(Observer observer) { S().observer = std::move(observer); }

}  // namespace engine
