/*
 * Checks how the time manager returns the game's time scale to one. Each test makes its own World
 * and component, runs one zero-length step for start-up, then changes the scale and watches it
 * over later steps. Steps are given in real seconds, so the expected climb does not itself slow
 * down with the scale.
 */
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "flow/time_manager.h"
#include "foundation/register_types.h"

using namespace engine;

namespace {

struct TimeManagerTest : ::testing::Test {
    void SetUp() override { KORVEN::RegisterGameTypes(); }
};

TEST_F(TimeManagerTest, SlowMotionClimbsBackInRealTime) {
    World world;
    Scene& s = world.CreateScene("Main");
    auto* tm = GameObject::Create("TimeManager", s)->AddComponent<TimeManager>();
    world.Step(0.0f);
    tm->DoSlowMotion();
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.05f);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.01f);
    for (int i = 0; i < 19; ++i) world.Step(0.05f);  // 0.95 s of real time
    // The climb is 0.5 per real second: 0.05 + 0.95 * 0.5 = 0.525, and 1.0 after 1.9 s.
    EXPECT_NEAR(Time::timeScale(), 0.525f, 1e-3);
    for (int i = 0; i < 19; ++i) world.Step(0.05f);  // 1.9 s
    EXPECT_NEAR(Time::timeScale(), 1.0f, 1e-5);
    for (int i = 0; i < 20; ++i) world.Step(0.05f);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.01f) << "the fixed step keeps its slow-motion value";
}

TEST_F(TimeManagerTest, ATimeScaleAboveOneLastsOneFrame) {
    World world;
    Scene& s = world.CreateScene("Main");
    GameObject::Create("TimeManager", s)->AddComponent<TimeManager>();
    world.Step(0.0f);
    Time::SetTimeScale(2.0f);
    world.Step(0.016f);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(TimeManagerTest, ANewSlowMotionDuringTheClimbStartsAgain) {
    World world;
    Scene& s = world.CreateScene("Main");
    auto* tm = GameObject::Create("TimeManager", s)->AddComponent<TimeManager>();
    world.Step(0.0f);
    tm->DoSlowMotion();
    for (int i = 0; i < 10; ++i) world.Step(0.05f);
    // Half a second in, the scale is about 0.3, so the second call has a visible climb to undo.
    EXPECT_GT(Time::timeScale(), 0.2f);
    tm->DoSlowMotion();
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.05f);
}

}  // namespace
