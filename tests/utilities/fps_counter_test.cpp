// The frame-rate label: periods of half a second of real time, whatever the time scale.
#include "utilities/fps_counter.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "utilities/register_types.h"

using namespace engine;

namespace {

TEST(FPSCounter, FirstChangesHalfASecondAfterStartWithTheFramesOfThePeriod) {
    KORVEN::RegisterUtilitiesTypes();
    for (float timeScale : {1.0f, 0.1f}) {
        World world;
        Time::SetTimeScale(timeScale);
        GameObject* object = GameObject::Create("Fps", world.CreateScene("Main"));
        Label* label = object->AddComponent<Label>();
        label->SetText("-- FPS");
        object->AddComponent<KORVEN::FPSCounter>();
        // Frames of 0.03 s: the counter starts in the first (real time 0.03) and its first
        // period ends in the 18th (0.54, the first past 0.53). Frames 1 to 18 are counted.
        int changedAt = 0;
        for (int frame = 1; frame <= 18 && changedAt == 0; ++frame) {
            world.Step(0.03f);
            if (label->text() != "-- FPS") changedAt = frame;
        }
        EXPECT_EQ(changedAt, 18) << "time scale " << timeScale;
        EXPECT_EQ(label->text(), "36 FPS") << "18 frames / 0.5 s";
        // The next period ends at 1.03: frames 19 to 35 (1.05).
        for (int frame = 19; frame <= 34; ++frame) world.Step(0.03f);
        EXPECT_EQ(label->text(), "36 FPS");
        world.Step(0.03f);
        EXPECT_EQ(label->text(), "34 FPS");
        // A slower frame rate shows in the next period: ends at 1.53, frames at 1.15 ... 1.55.
        for (int i = 0; i < 5; ++i) world.Step(0.1f);
        EXPECT_EQ(label->text(), "10 FPS");
    }
}

TEST(FPSCounter, CountsTheFramesAHostDrewNotItsFixedSteps) {
    KORVEN::RegisterUtilitiesTypes();
    // A host stepping 60 times a second: drawing every second step shows 30, every step
    // 60, and a draw without a step (a fast screen between steps) counts too.
    struct Case {
        int stepsPerDraw, drawsPerStep;
        const char* shows;
    };
    for (const Case c : {Case{2, 1, "30 FPS"}, Case{1, 1, "60 FPS"}, Case{1, 2, "120 FPS"}}) {
        World world;
        GameObject* object = GameObject::Create("Fps", world.CreateScene("Main"));
        Label* label = object->AddComponent<Label>();
        object->AddComponent<KORVEN::FPSCounter>();
        for (int step = 1; step <= 90; ++step) {
            world.Step(1.0f / 60.0f);
            if (step % c.stepsPerDraw == 0) world.time().drawnFrames += c.drawsPerStep;
        }
        EXPECT_EQ(label->text(), c.shows)
            << c.stepsPerDraw << " steps a draw, " << c.drawsPerStep << " draws a step";
    }
}

TEST(FPSCounter, WithoutALabelItReportsAndSwitchesOff) {
    KORVEN::RegisterUtilitiesTypes();
    World world;
    auto* counter = GameObject::Create("Fps", world.CreateScene("Main"))->AddComponent<KORVEN::FPSCounter>();
    LogCapture log;
    for (int i = 0; i < 40; ++i) world.Step(0.03f);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "FPSCounter: needs a Label on its own object."));
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_FALSE(counter->enabled());
}

}  // namespace
