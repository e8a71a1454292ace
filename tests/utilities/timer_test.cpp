/*
 * These tests drive a Timer through world steps and read back its counter and the Label on the
 * same object. The timer stands still until ResumeTimer(), then adds scaled frame time on each
 * step and writes the label if there is one.
 */
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/ui/label.h"
#include "foundation/register_types.h"
#include "utilities/timer.h"

using namespace engine;

namespace {

struct TimerTest : ::testing::Test {
    void SetUp() override { KORVEN::RegisterGameTypes(); }
};

TEST_F(TimerTest, LabelShowsMinutesAndSecondsWrappingAtAnHour) {
    World world;
    Scene& s = world.CreateScene("Main");
    GameObject* object = GameObject::Create("Timer", s);
    Label* label = object->AddComponent<Label>();
    label->SetText("scene text");
    auto* timer = object->AddComponent<KORVEN::Timer>();
    struct Case {
        float seconds;
        const char* label;
    };
    // Seconds are cut off, not rounded, so 59.9 shows 59. 3725 seconds are 62 minutes and 5
    // seconds, and the minutes wrap at 60 to show 02.
    for (Case c : {Case{59.9f, "00 : 59"}, Case{60.0f, "01 : 00"}, Case{3725.0f, "02 : 05"}}) {
        timer->gameTimer = c.seconds;
        timer->ResumeTimer();
        // A zero step refreshes the label without moving the counter set just above.
        world.Step(0.0f);
        EXPECT_EQ(label->text(), c.label) << c.seconds;
    }
}

TEST_F(TimerTest, StandsUntilResumedAndFollowsScaledTime) {
    World world;
    Scene& s = world.CreateScene("Main");
    GameObject* object = GameObject::Create("Timer", s);
    Label* label = object->AddComponent<Label>();
    label->SetText("--");
    auto* timer = object->AddComponent<KORVEN::Timer>();
    for (int i = 0; i < 10; ++i) world.Step(0.1f);
    EXPECT_EQ(timer->gameTimer, 0.0f);
    EXPECT_EQ(label->text(), "--") << "the scene's text stays until the first running frame";
    timer->ResumeTimer();
    Time::SetTimeScale(0.5f);
    for (int i = 0; i < 10; ++i) world.Step(0.1f);
    // Ten steps of 0.1 at half speed add 0.5. The tolerance absorbs rounding in the repeated float
    // additions.
    EXPECT_NEAR(timer->gameTimer, 0.5f, 1e-4);
    timer->PauseTimer();
    // A timer still running would add another 0.05 here, well outside the tolerance.
    world.Step(0.1f);
    EXPECT_NEAR(timer->gameTimer, 0.5f, 1e-4);
}

TEST_F(TimerTest, ATimerWithoutLabelStillCounts) {
    World world;
    Scene& s = world.CreateScene("Main");
    auto* timer = GameObject::Create("Timer", s)->AddComponent<KORVEN::Timer>();
    timer->ResumeTimer();
    world.Step(0.25f);
    EXPECT_NEAR(timer->gameTimer, 0.25f, 1e-6);
}

}  // namespace
