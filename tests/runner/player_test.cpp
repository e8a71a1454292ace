// The runner character's own steps: waiting for the start, the run and its steering, the
// ground probe of the jump pose, the animation-event forces, and the King-fight drain and
// tap refill.
#include "runner/player.h"

#include <cmath>

#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/input.h"
#include "engine/platform/touch_pad.h"
#include "flow/game_controller.h"
#include "flow/time_manager.h"
#include "support/runner_fixture.h"

using namespace engine;
using KORVEN::GameController;
using test_support::PlayerSetup;
using test_support::RunnerFixture;

namespace {

std::string CountText(const Player& p) { return p._countText ? p._countText->text() : "<no label>"; }

Animator* AnimatorOf(const Player& p) { return p.GetComponent<Animator>(); }

Rigidbody* BodyOf(const Player& p) { return p.GetComponent<Rigidbody>(); }

// ---- waiting and starting ----

TEST(PlayerRun, StandsStillShowingItsStartingCountUntilTheGameStarts) {
    RunnerFixture f;
    Player* p = f.AddPlayer(7);
    // The axis override is shared static state. It is set before the start so that a character
    // which steered too early would show up as an x change, and it is cleared at the end so it
    // doesn't leak into the next test.
    TouchPad::SetAxisOverride("Horizontal", 1.0f);
    f.Frame();
    // The position is taken after one frame, so any settling from the first step is not counted as
    // running.
    Vector3 before = p->transform()->position();
    EXPECT_EQ(CountText(*p), "7");

    f.Run(1.0f);
    Vector3 after = p->transform()->position();
    EXPECT_NEAR(after.z, before.z, 1e-3);
    EXPECT_NEAR(after.x, before.x, 1e-3);
    EXPECT_FALSE(p->enabled());
    EXPECT_FALSE(p->_gc) << "start-up references stay empty before the start";
    EXPECT_FALSE(p->_rb);
    EXPECT_FALSE(p->_anim);
    EXPECT_FALSE(p->_bgImage);
    // The trigger is checked as unset here so that the check after the start proves the start
    // itself set it.
    EXPECT_FALSE(AnimatorOf(*p)->IsTriggerSet("Run"));

    f.StartGame();
    EXPECT_TRUE(p->enabled());
    EXPECT_EQ(p->_gc.get(), f.gc);
    EXPECT_EQ(p->_rb.get(), BodyOf(*p));
    EXPECT_EQ(p->_collisionExplosion.size(), 2u);
    EXPECT_TRUE(AnimatorOf(*p)->IsTriggerSet("Run"));
    f.Run(0.5f);
    // At 10 units per second half a second covers about 5 units; the bound of 4 leaves room for
    // the frames around the start.
    EXPECT_GT(p->transform()->position().z, before.z + 4.0f) << "running once started";
    TouchPad::ClearAxisOverrides();
}

TEST(PlayerRun, AStartEventRaisedTwiceWakesItOnce) {
    RunnerFixture f;
    Player* p = f.AddPlayer(5);
    f.Frame();
    // Counted after the first frame, when the character's own handler is already among the
    // subscribers, so that its leaving shows as exactly one fewer.
    std::size_t subscribed = GameController::OnGameStart.handlerCount();
    GameController::OnGameStart.Invoke();
    EXPECT_TRUE(p->enabled());
    EXPECT_EQ(GameController::OnGameStart.handlerCount(), subscribed - 1)
        << "the handler leaves on its first run";
    // Enabling alone does not run the start-up; the next frame does, which is why started() is
    // checked after it.
    f.Frame();
    EXPECT_TRUE(p->started());

    // The character is disabled by hand because a handler still subscribed would enable it again
    // on the second event.
    p->SetEnabled(false);
    GameController::OnGameStart.Invoke();
    EXPECT_FALSE(p->enabled()) << "a second start event does not reach the character";
}

// The colour differs from the blue used elsewhere, so a badge or stored colour left at a default
// would not pass. The body material is read at start-up, hence the check right after the start.
TEST(PlayerRun, BadgeTakesTheBodyColourAtStartUp) {
    RunnerFixture f;
    PlayerSetup setup;
    setup.color = Color{0.2f, 0.8f, 0.1f, 1.0f};
    Player* p = f.AddPlayer(5, 0.0f, 0.0f, setup);
    f.StartGame();
    ASSERT_TRUE(p->_bgImage);
    EXPECT_EQ(p->_bgImage->color(), setup.color);
    EXPECT_EQ(p->_materialColor, setup.color);
}

// ---- the run ----

struct SteerCase {
    // The drift is the axis times the horizontal speed: -0.5 on an axis with speed 5 must give
    // -2.5 units per second.
    float axis;
    float expectedX;  // per second
};

class PlayerSteering : public ::testing::TestWithParam<SteerCase> {};

// Distances are compared with the physics time that really passed, not with the second asked for.
// Whole fixed steps rarely fit a run exactly, and one step more or less at 10 units per second
// would exceed the 0.02 tolerance.
TEST_P(PlayerSteering, RunsAlongPlusZAtItsSpeedAndDriftsWithTheAxis) {
    RunnerFixture f;
    PlayerSetup setup;
    setup.forwardSpeed = 10.0f;
    setup.horizontalSpeed = 5.0f;
    Player* p = f.AddPlayer(5, 0.0f, 0.0f, setup);
    f.StartGame();
    TouchPad::SetAxisOverride("Horizontal", GetParam().axis);
    // Start position and fixed time are read together, before the run, so both differences span
    // the same steps.
    Vector3 start = p->transform()->position();
    double fixedStart = f.world.time().fixedTime;
    f.Run(1.0f);
    Vector3 moved = p->transform()->position() - start;
    float gameSeconds = static_cast<float>(f.world.time().fixedTime - fixedStart);
    EXPECT_NEAR(gameSeconds, 1.0f, 0.021f);
    EXPECT_NEAR(moved.z, 10.0f * gameSeconds, 0.02f);
    EXPECT_NEAR(moved.x, GetParam().expectedX * gameSeconds, 0.02f);
    EXPECT_NEAR(moved.y, 0.0f, 0.01f) << "it stays on the ground";
    TouchPad::ClearAxisOverrides();
}

INSTANTIATE_TEST_SUITE_P(Axis, PlayerSteering,
                         ::testing::Values(SteerCase{0.0f, 0.0f}, SteerCase{1.0f, 5.0f},
                                           SteerCase{-0.5f, -2.5f}));

TEST(PlayerRun, SlowMotionSlowsTheRunAndTheDrift) {
    RunnerFixture f;
    Player* p = f.AddPlayer(5);
    f.StartGame();
    TouchPad::SetAxisOverride("Horizontal", 1.0f);
    Vector3 start = p->transform()->position();
    double fixedStart = f.world.time().fixedTime;
    // Slow motion is begun after the start position and time are taken, so the whole measured
    // stretch includes the easing back to normal speed.
    TimeManager::Instance()->DoSlowMotion();
    f.Run(1.0f);
    Vector3 moved = p->transform()->position() - start;
    float gameSeconds = static_cast<float>(f.world.time().fixedTime - fixedStart);
    // Run counts real time while fixedTime counts game time, so one real second must yield under
    // half a game second. At 10 units per second that caps the forward distance at 5, the bound
    // checked below.
    EXPECT_LT(gameSeconds, 0.5f) << "slow motion easing back over a second of real time";
    EXPECT_NEAR(moved.z, 10.0f * gameSeconds, 0.02f) << "speeds are per second of game time";
    EXPECT_NEAR(moved.x, 5.0f * gameSeconds, 0.02f);
    EXPECT_LT(moved.z, 5.0f);
    TouchPad::ClearAxisOverrides();
}

TEST(PlayerRun, WhileStoppedItIsNotMoved) {
    RunnerFixture f;
    Player* p = f.AddPlayer(5);
    f.StartGame();
    f.Run(0.2f);
    p->_isPlayerStoped = true;
    // One frame passes between setting the stop and reading z, so movement already under way does
    // not count against it.
    f.Frame();
    float z = p->transform()->position().z;
    f.Run(1.0f);
    EXPECT_NEAR(p->transform()->position().z, z, 1e-3);
    p->_isPlayerStoped = false;
    f.Run(0.5f);
    EXPECT_GT(p->transform()->position().z, z + 4.0f) << "runs again once the stop is lifted";
}

// ---- the ground probe ----

TEST(GroundProbe, HoldsTheJumpPoseUntilTheGroundIsWithinTheRay) {
    RunnerFixture f;
    PlayerSetup setup;
    setup.rayLength = 1.5f;
    Player* p = f.AddPlayer(5, 0.0f, 0.0f, setup);
    f.StartGame();
    BodyOf(*p)->SetPosition(Vector3(0.0f, 6.0f, 0.0f));
    // Animation events reach the character by method name, so the test goes the same way; the
    // assertion stops it if no component answers to that name.
    ASSERT_TRUE(p->gameObject()->SendMessage("StartRayCasting"));
    EXPECT_FLOAT_EQ(AnimatorOf(*p)->speed(), 0.02f);

    // -1 means not released yet. A fall from 6 to 1.5 takes just under a second, so 120 frames are
    // ample, and the limit keeps a pose that is never released from looping forever.
    float heightAtRelease = -1.0f;
    for (int frame = 0; frame < 120 && heightAtRelease < 0.0f; ++frame) {
        f.Frame();
        float y = p->transform()->position().y;
        if (AnimatorOf(*p)->speed() == 1.0f)
            heightAtRelease = y;
        else
            ASSERT_GT(y, 1.5f - 0.45f) << "the pose is held while the ground is out of reach";
    }
    EXPECT_LE(heightAtRelease, 1.5f) << "released only once the ground is within the ray";
    // After falling 4.5 units the body moves at about 9.4 units per second, or 0.16 a frame, so
    // 0.45 allows for nearly three frames. A height still at -1 fails here, though it passes the
    // check above.
    EXPECT_GT(heightAtRelease, 1.5f - 0.45f) << "released within a step or two of coming into reach";
    EXPECT_FALSE(p->_isRaycasting);
}

class GroundProbeBlocker : public ::testing::TestWithParam<bool> {};

// The body hangs still at height 3. The blocker spans heights 1 to 2, so its top is 1 below and
// within the 1.5 ray, yet its tag is not the ground's. The probe must go on holding the pose for a
// solid box and for a trigger alike.
TEST_P(GroundProbeBlocker, ANearestHitThatIsNotGroundKeepsThePoseEvenWhileStopped) {
    const bool trigger = GetParam();
    RunnerFixture f;
    PlayerSetup setup;
    setup.rayLength = 1.5f;
    Player* p = f.AddPlayer(5, 0.0f, 0.0f, setup);
    f.StartGame();
    p->_isPlayerStoped = true;
    Rigidbody* body = BodyOf(*p);
    // Gravity is switched off so the height stays fixed; otherwise the body would fall into reach
    // and release the pose by itself.
    body->SetUseGravity(false);
    body->SetPosition(Vector3(0.0f, 3.0f, 5.0f));
    // A ramp or an obstacle volume between the character and the ground.
    GameObject* blocker =
        test_support::BuildTriggerBox(*f.scene, "Ramp", Vector3(0.0f, 1.5f, 5.0f), Vector3(4.0f, 1.0f, 4.0f))
            ->gameObject();
    // The helper builds a trigger box, so the false case turns it into a solid one here.
    blocker->GetComponent<BoxCollider>()->SetIsTrigger(trigger);
    blocker->SetTag("Ramp");
    p->gameObject()->SendMessage("StartRayCasting");
    f.Run(0.5f);
    EXPECT_TRUE(p->_isRaycasting);
    EXPECT_FLOAT_EQ(AnimatorOf(*p)->speed(), 0.02f);
    EXPECT_NEAR(p->transform()->position().z, 5.0f, 1e-3) << "stopped: not moved";

    // With the blocker gone nothing is within reach, which shows that an empty ray holds the pose
    // just as a wrong hit does.
    blocker->SetActive(false);
    f.Run(0.5f);
    EXPECT_TRUE(p->_isRaycasting) << "the ground is 3 below, beyond the 1.5 of the ray";
    EXPECT_FLOAT_EQ(AnimatorOf(*p)->speed(), 0.02f);

    // 1.2 above the ground is inside the 1.5 ray, so the next frames must end the probe although
    // the run is still stopped.
    body->SetPosition(Vector3(0.0f, 1.2f, 5.0f));
    f.Run(0.1f);
    EXPECT_FALSE(p->_isRaycasting) << "the probe runs while stopped";
    EXPECT_FLOAT_EQ(AnimatorOf(*p)->speed(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(SolidOrTrigger, GroundProbeBlocker, ::testing::Bool());

// Gravity is off and the run is stopped, so DownForce is the sole source of vertical speed. If the
// push depended on mass, 40 would fall far slower than 1. From height 5, a tenth of a second at
// -10 covers 1 unit, well clear of the ground.
TEST(GroundProbe, DownForceIsASuddenFallOfTenUnitsPerSecondWhateverTheMass) {
    for (float mass : {1.0f, 40.0f}) {
        RunnerFixture f;
        PlayerSetup setup;
        setup.mass = mass;
        Player* p = f.AddPlayer(5, 0.0f, 0.0f, setup);
        f.StartGame();
        p->_isPlayerStoped = true;
        Rigidbody* body = BodyOf(*p);
        body->SetUseGravity(false);
        body->SetPosition(Vector3(0.0f, 5.0f, 0.0f));
        f.Frame();
        ASSERT_TRUE(p->gameObject()->SendMessage("DownForce"));
        float y = p->transform()->position().y;
        f.Run(0.1f);
        EXPECT_NEAR(body->velocity().y, -10.0f, 1e-3) << "mass " << mass;
        EXPECT_NEAR(p->transform()->position().y, y - 1.0f, 0.05f) << "mass " << mass;
    }
}

// ---- the King-fight drain and tap refill ----

class KingFightDrain : public ::testing::Test {
protected:
    // Puts the character straight into the fight by setting its fields after the start. It is
    // stopped so that running adds nothing, and maxHealth is separate from count because the
    // refill is reckoned from the former and the drain from the current count.
    void Fight(float count, float reducePercentage, float maxHealth = 0.0f) {
        PlayerSetup setup;
        setup.reducePercentage = reducePercentage;
        p = f.AddPlayer(count, 0.0f, 0.0f, setup);
        f.StartGame();
        p->_isPlayerStoped = true;
        p->_maxHealth = maxHealth;
        p->_healthCounts = count;
        p->_isFighting = true;
    }
    // The press is fed before the frame that handles it and the release after, so a second Tap
    // straight away is a new press rather than a held one.
    void Tap() {
        Input::FeedPointerDown(100.0f, 100.0f);
        f.Frame();
        Input::FeedPointerUp(100.0f, 100.0f);
    }

    RunnerFixture f;
    Player* p = nullptr;
};

// The drain compounds on what is left and is taken per frame, not per second: 2 % of 50 leaves 49,
// then 2 % of 49 is 0.98 and leaves 48.02. The label drops the fraction.
TEST_F(KingFightDrain, EachFrameTakesItsPercentageAndShowsAWholeNumber) {
    Fight(50.0f, 2.0f);
    f.Frame();
    EXPECT_FLOAT_EQ(p->_healthCounts, 49.0f);
    EXPECT_EQ(CountText(*p), "49");
    f.Frame();
    EXPECT_FLOAT_EQ(p->_healthCounts, 48.02f);
    EXPECT_EQ(CountText(*p), "48");
    EXPECT_GE(f.Plays("FightingSound"), 1);
}

// The expected refills equal ten times the drain percentage of maxHealth, cut to a whole number:
// 15 % of 40 is 6, 15 % of 37 is 5.55 and gives 5, 7 % of 100 is 7.
struct TapCase {
    float maxHealth;
    float reducePercentage;
    int refill;
};

class KingFightTap : public KingFightDrain, public ::testing::WithParamInterface<TapCase> {};

// The label is written between the drain and the refill. For the first case 20 drains to 19.7 and
// shows 19, the tap lifts it to 25.7 unseen, and the next frame drains that to about 25.3 and
// shows 25.
TEST_P(KingFightTap, ATapAddsWholeUnitsOfTheCountBroughtToTheFight) {
    const TapCase c = GetParam();
    Fight(20.0f, c.reducePercentage, c.maxHealth);
    int heavy = f.HapticCount(HapticPreset::HeavyImpact);
    Tap();
    float drained = 20.0f - 20.0f * c.reducePercentage / 100.0f;
    EXPECT_FLOAT_EQ(p->_healthCounts, drained + static_cast<float>(c.refill));
    EXPECT_EQ(CountText(*p), std::to_string(static_cast<int>(drained)))
        << "the refill shows from the next frame";
    EXPECT_EQ(f.HapticCount(HapticPreset::HeavyImpact), heavy + 1);
    f.Frame();
    float next = (drained + c.refill) * (1.0f - c.reducePercentage / 100.0f);
    EXPECT_EQ(CountText(*p), std::to_string(static_cast<int>(next)));
}

INSTANTIATE_TEST_SUITE_P(Refills, KingFightTap,
                         ::testing::Values(TapCase{40.0f, 1.5f, 6}, TapCase{37.0f, 1.5f, 5},
                                           TapCase{100.0f, 0.7f, 7}));

// The refill follows the percentage, so at zero a tap adds nothing even with a maxHealth of 30,
// while the haptic still fires once per tap.
TEST_F(KingFightDrain, NoPercentageNeitherDrainsNorRefillsButTapsStillVibrate) {
    Fight(30.0f, 0.0f, 30.0f);
    f.Run(0.5f);
    Tap();
    Tap();
    f.Frame();
    EXPECT_FLOAT_EQ(p->_healthCounts, 30.0f);
    EXPECT_EQ(CountText(*p), "30");
    EXPECT_EQ(f.HapticCount(HapticPreset::HeavyImpact), 2);
}

// Two percent of -10 is -0.2, and taking it away raises the count to -9.8. The label cuts toward
// zero and shows -9, where rounding would show -10.
TEST_F(KingFightDrain, ACountAtOrBelowZeroDrainsTowardZero) {
    Fight(-10.0f, 2.0f);
    f.Frame();
    EXPECT_FLOAT_EQ(p->_healthCounts, -9.8f);
    EXPECT_EQ(CountText(*p), "-9");
}

class KingFightOutcome : public KingFightDrain, public ::testing::WithParamInterface<bool> {};

TEST_P(KingFightOutcome, TheOutcomeFlagStopsTheFightStepForGood) {
    Fight(50.0f, 2.0f, 50.0f);
    // One drained frame first proves the fight step was live before the outcome stops it.
    f.Frame();
    ASSERT_EQ(CountText(*p), "49");
    f.gc->Result(GetParam());
    ASSERT_TRUE(GetParam() ? f.gc->_isPlayerWin : f.gc->_isPlayerDead);
    // The baseline is taken after the result because a death plays a heavy haptic of its own,
    // which must not be mistaken for a tap's.
    int heavy = f.HapticCount(HapticPreset::HeavyImpact);
    f.Run(0.5f);
    Tap();
    f.Run(0.5f);
    EXPECT_TRUE(p->_isFighting) << "the flag alone stops it";
    EXPECT_FLOAT_EQ(p->_healthCounts, 49.0f);
    EXPECT_EQ(CountText(*p), "49");
    EXPECT_EQ(f.HapticCount(HapticPreset::HeavyImpact), heavy) << "taps do nothing any more";
}

INSTANTIATE_TEST_SUITE_P(WinOrDeath, KingFightOutcome, ::testing::Bool());

TEST_F(KingFightDrain, NothingDrainsOutsideTheFight) {
    Fight(50.0f, 2.0f, 50.0f);
    // Everything else about the fight stays set, so the unchanged count and missing haptic depend
    // on this flag alone.
    p->_isFighting = false;
    f.Run(0.5f);
    Tap();
    EXPECT_FLOAT_EQ(p->_healthCounts, 50.0f);
    EXPECT_EQ(f.HapticCount(HapticPreset::HeavyImpact), 0);
}

}  // namespace
