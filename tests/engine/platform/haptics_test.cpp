/*
 * Checks that haptic presets go through the static Haptics calls to the installed backend, and
 * that the switch stops them. The fixture swaps in a recording backend and restores the earlier
 * one afterwards, because backend, switch and observer are shared by the whole process. Further
 * tests cover the preset names, reading a preset from JSON by name, and the device backend's
 * count.
 */
#include <gtest/gtest.h>

#include "engine/core/field_codec.h"
#include "engine/platform/haptics.h"

using namespace engine;

namespace {

// Installs a recording backend with the switch on, and puts the previous state back.
class HapticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        _wasEnabled = Haptics::enabled();
        Haptics::SetEnabled(true);
        auto backend = std::make_unique<RecordingHapticsBackend>();
        // Ownership moves to Haptics on the next line, so a plain pointer is kept for reading the
        // record. It is valid until TearDown installs another backend.
        _recording = backend.get();
        _previous = Haptics::InstallBackend(std::move(backend));
    }
    void TearDown() override {
        // The observer goes first, since restoring the switch below would otherwise call lambdas
        // whose captured locals no longer exist.
        Haptics::SetObserver({});
        Haptics::InstallBackend(std::move(_previous));
        Haptics::SetEnabled(_wasEnabled);
    }

    RecordingHapticsBackend* _recording = nullptr;
    std::unique_ptr<HapticsBackend> _previous;
    bool _wasEnabled = true;
};

TEST_F(HapticsTest, PresetsReachTheBackendInOrder) {
    Haptics::Play(HapticPreset::SoftImpact);
    Haptics::Play(HapticPreset::HeavyImpact);
    Haptics::Play(HapticPreset::SoftImpact);
    EXPECT_EQ(_recording->played(),
              (std::vector<HapticPreset>{HapticPreset::SoftImpact, HapticPreset::HeavyImpact, HapticPreset::SoftImpact}));
}

TEST_F(HapticsTest, NothingPlaysWhileSwitchedOff) {
    std::vector<std::string> trace;
    Haptics::SetObserver({[&](HapticPreset p) { trace.push_back(HapticPresetName(p)); },
                          [&](bool on) { trace.push_back(on ? "on" : "off"); }});
    Haptics::SetEnabled(false);
    Haptics::Play(HapticPreset::HeavyImpact);
    EXPECT_TRUE(_recording->played().empty());
    EXPECT_FALSE(Haptics::enabled());
    Haptics::SetEnabled(true);
    Haptics::Play(HapticPreset::Selection);
    EXPECT_EQ(_recording->played(), std::vector<HapticPreset>{HapticPreset::Selection});
    // HeavyImpact is missing from the trace as well, so a preset played while switched off reaches
    // neither the backend nor the observer.
    EXPECT_EQ(trace, (std::vector<std::string>{"off", "on", "Selection"}));
}

TEST_F(HapticsTest, EveryPresetHasItsOwnName) {
    const std::pair<HapticPreset, const char*> names[] = {
        {HapticPreset::Selection, "Selection"},       {HapticPreset::Success, "Success"},
        {HapticPreset::Warning, "Warning"},           {HapticPreset::Failure, "Failure"},
        {HapticPreset::LightImpact, "LightImpact"},   {HapticPreset::MediumImpact, "MediumImpact"},
        {HapticPreset::HeavyImpact, "HeavyImpact"},   {HapticPreset::RigidImpact, "RigidImpact"},
        {HapticPreset::SoftImpact, "SoftImpact"},     {HapticPreset::None, "None"},
    };
    for (const auto& [preset, name] : names) EXPECT_STREQ(HapticPresetName(preset), name);
}

TEST_F(HapticsTest, ContentNamesPresetsByName) {
    // Reading a preset takes only its name, so a context that resolves no object is enough.
    struct NoReferences : LoadContext {
        bool ResolveObject(const nlohmann::json&, Object*&) override { return false; }
    } ctx;
    HapticPreset preset = HapticPreset::None;
    EXPECT_TRUE(FieldCodec<HapticPreset>::Read(preset, nlohmann::json("SoftImpact"), ctx));
    EXPECT_EQ(preset, HapticPreset::SoftImpact);
    EXPECT_FALSE(FieldCodec<HapticPreset>::Read(preset, nlohmann::json("Soft"), ctx));
    // A failed read must leave the old value: "Soft" is only the start of a name and does not
    // match.
    EXPECT_EQ(preset, HapticPreset::SoftImpact);
}

TEST_F(HapticsTest, DeviceBackendCountsWhatItPlaysButNotNone) {
    DeviceHapticsBackend device;
    device.Play(HapticPreset::LightImpact);
    device.Play(HapticPreset::None);
    device.Play(HapticPreset::Failure);
    // Three calls count as two, because None asks for no effect. The backend is called directly
    // here, so the Haptics switch plays no part.
    EXPECT_EQ(device.playedCount(), 2);
}

}  // namespace
