// The desktop has no vibration motor: the device backend only counts, so a headless run
// can still tell that feedback was asked for.
#include "engine/platform/haptics.h"

namespace engine {

void DeviceHapticsBackend::Play(HapticPreset preset) {
    if (preset == HapticPreset::None) return;
    ++_playedCount;
}

}  // namespace engine
