// Haptics: plays named vibration presets through one installable backend.
//
// Owns the world's on/off switch (on at program start; nothing restores a stored
// choice, that is the game's business) and the backend. While the switch is off, Play
// does nothing at all: no backend call, no observer call. Calls run on the main thread
// and return at once; a backend never blocks. The device backend is the default: on the
// desktop it only counts what it was asked to play, in the browser it asks
// navigator.vibrate for a pattern per preset. Tests install the recording backend.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/field_codec.h"

namespace engine {

enum class HapticPreset {
    Selection,
    Success,
    Warning,
    Failure,
    LightImpact,
    MediumImpact,
    HeavyImpact,
    RigidImpact,
    SoftImpact,
    None
};

/// The preset's name as content and traces write it ("HeavyImpact").
[[nodiscard]] const char* HapticPresetName(HapticPreset preset);

template <>
struct EnumNames<HapticPreset> {
    static constexpr bool defined = true;
    static constexpr std::pair<const char*, HapticPreset> items[] = {
        {"Selection", HapticPreset::Selection},       {"Success", HapticPreset::Success},
        {"Warning", HapticPreset::Warning},           {"Failure", HapticPreset::Failure},
        {"LightImpact", HapticPreset::LightImpact},   {"MediumImpact", HapticPreset::MediumImpact},
        {"HeavyImpact", HapticPreset::HeavyImpact},   {"RigidImpact", HapticPreset::RigidImpact},
        {"SoftImpact", HapticPreset::SoftImpact},     {"None", HapticPreset::None},
    };
};

class HapticsBackend {
public:
    virtual ~HapticsBackend() = default;
    virtual void Play(HapticPreset preset) = 0;
};

/// Keeps every preset it is asked to play, in order.
class RecordingHapticsBackend : public HapticsBackend {
public:
    void Play(HapticPreset preset) override { _played.push_back(preset); }
    [[nodiscard]] const std::vector<HapticPreset>& played() const { return _played; }
    void Clear() { _played.clear(); }

private:
    std::vector<HapticPreset> _played;
};

/// The phone's vibration motor where there is one. None plays nothing and is not counted.
class DeviceHapticsBackend : public HapticsBackend {
public:
    void Play(HapticPreset preset) override;
    /// Presets sent to the device so far.
    [[nodiscard]] int playedCount() const { return _playedCount; }

private:
    int _playedCount = 0;
};

class Haptics {
public:
    /// Plays a preset on the backend, unless the switch is off.
    static void Play(HapticPreset preset);

    static void SetEnabled(bool enabled);
    [[nodiscard]] static bool enabled();

    /// Installs a backend and hands back the previous one (nullptr installs a new device
    /// backend).
    static std::unique_ptr<HapticsBackend> InstallBackend(std::unique_ptr<HapticsBackend> backend);
    [[nodiscard]] static HapticsBackend& backend();

    /// Trace hooks: `played` for every preset that reaches the backend, `switched` for
    /// every SetEnabled call, also one that leaves the switch as it was.
    struct Observer {
        std::function<void(HapticPreset)> played;
        std::function<void(bool enabled)> switched;
    };
    static void SetObserver(Observer observer);
};

}  // namespace engine
