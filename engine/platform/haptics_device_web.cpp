// In the browser the device backend asks navigator.vibrate for one pattern per preset
// (alternating on and off times in milliseconds). The page can't set the motor's
// strength, so lighter presets are shorter pulses and the notification presets are
// rhythms. Browsers without the call (desktop Safari, node) get nothing, and nothing is
// asked before the player has touched the page: browsers refuse the call then and log
// an error, which web portals read as a broken game.
#include <emscripten/emscripten.h>

#include "engine/platform/haptics.h"

// clang-format off
EM_JS(void, crownrun_vibrate, (const int* pattern, int count), {
    if (typeof navigator === 'undefined' || typeof navigator.vibrate !== 'function') return;
    if (navigator.userActivation && !navigator.userActivation.hasBeenActive) return;
    var steps = [];
    for (var i = 0; i < count; ++i) steps.push(HEAP32[(pattern >> 2) + i]);
    navigator.vibrate(steps);
});
// clang-format on

namespace engine {
namespace {

struct VibrationPattern {
    HapticPreset preset;
    int steps[5];
    int count;
};

constexpr VibrationPattern kPatterns[] = {
    {HapticPreset::Selection, {8}, 1},        {HapticPreset::Success, {20, 60, 30}, 3},
    {HapticPreset::Warning, {30, 80, 30}, 3}, {HapticPreset::Failure, {40, 60, 40, 60, 40}, 5},
    {HapticPreset::LightImpact, {12}, 1},     {HapticPreset::MediumImpact, {25}, 1},
    {HapticPreset::HeavyImpact, {45}, 1},     {HapticPreset::RigidImpact, {15}, 1},
    {HapticPreset::SoftImpact, {35}, 1},
};

}  // namespace

void DeviceHapticsBackend::Play(HapticPreset preset) {
    for (const VibrationPattern& p : kPatterns) {
        if (p.preset != preset) continue;
        ++_playedCount;
        crownrun_vibrate(p.steps, p.count);
        return;
    }
}

}  // namespace engine
