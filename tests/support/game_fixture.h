// A small world for game tests: a main scene with a game controller (silent sounds,
// labels, panels, buttons, touch pad image, tap hint), the level clock, the time manager
// and the analytics object; stored settings and the analytics queue in memory; haptics
// recorded. Tests add the pieces they exercise and step frames.
#pragma once

#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/world.h"
#include "engine/platform/analytics.h"
#include "flow/game_controller.h"

namespace test_support {

class GameFixture {
public:
    /// Builds the main scene at once (its objects awake). `seed` seeds engine::Random.
    explicit GameFixture(unsigned long long seed = 1);
    ~GameFixture();

    engine::World world;
    engine::Scene* scene = nullptr;
    KORVEN::GameController* gc = nullptr;

    /// A new object in the main scene.
    engine::GameObject* Make(const std::string& name);
    /// A silent clip of that length, kept for the test's life.
    engine::AudioClip* Clip(const std::string& name, float seconds = 0.5f);
    /// Steps frames of 1/fps seconds of real time until `seconds` have passed.
    void Run(float seconds, float fps = 60.0f);
    void Frame(float seconds = 1.0f / 60.0f) { world.Step(seconds); }

    /// Every analytics event so far, as "start 0", "complete 1", "design AdType:x".
    [[nodiscard]] std::vector<std::string> AnalyticsLog() const;
    /// How often each game-controller sound started playing, by source name.
    [[nodiscard]] int Plays(const std::string& sourceName) const;

private:
    std::vector<engine::Ref<engine::AudioClip>> _clips;
};

}  // namespace test_support
