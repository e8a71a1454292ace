/*
 * Runs small scenes of trigger colliders, balls, capsules and walls through fixed physics steps
 * and compares the enter and exit lines that EventLog gathers for each side. A log is attached
 * before the movement under test, so it holds the whole story and can often be compared as a
 * complete list. Movement comes from MovePosition, from falling, or from setting a transform
 * between steps, and nothing is reported until Steps or Seconds has run. The parameterised
 * fixtures repeat one scenario over ways of moving a trigger, ways of silencing it, and speeds
 * that jump across it.
 */
#include <functional>

#include "engine/physics/physics_world.h"
#include "tests/engine/physics/physics_scene.h"

using namespace engine;
using physics_test::EventLog;
using physics_test::PhysicsTest;

namespace {

// The pointers stay null until SetUpGate runs or a test fills them itself. MoveBallTo needs
// ballBody, so a test that builds its own scene must set that field before calling it.
class Triggers : public PhysicsTest {
protected:
    // A trigger gate at the origin and a kinematic ball to the left of it, both logging.
    void SetUpGate() {
        gate = Box("Gate", Vector3(0.0f), Vector3(1.0f, 2.0f, 1.0f), true);
        gateLog = Log(gate);
        ball = Sphere("Ball", Vector3(-3.0f, 0.0f, 0.0f), 0.25f);
        ballBody = Body(ball, 1.0f, true);
        ballLog = Log(ball);
    }
    // Moves the ball along x to `x` by MovePosition in steps of 0.1.
    void MoveBallTo(float x) {
        // The position is read once and then counted on locally, so the loop ends even if the body
        // lags behind or does not follow.
        float at = ballBody->position().x;
        while (std::abs(x - at) > 1e-4f) {
            // The clamp works in both directions and shortens the last step: from -3 towards 0 the
            // ball goes to -2.9, -2.8 and so on, and going back from 3 it takes -0.1 each time.
            // Repeated float additions miss round numbers slightly, which is why the loop stops
            // within 1e-4 and does not ask for equality.
            at += std::clamp(x - at, -0.1f, 0.1f);
            ballBody->MovePosition(Vector3(at, 0.0f, 0.0f));
            Steps(1);
        }
    }

    BoxCollider* gate = nullptr;
    EventLog* gateLog = nullptr;
    SphereCollider* ball = nullptr;
    Rigidbody* ballBody = nullptr;
    EventLog* ballLog = nullptr;
};

TEST_F(Triggers, EnteredTwiceReportsTwoEntriesAndStayingInsideReportsNone) {
    SetUpGate();
    MoveBallTo(0.0f);
    EXPECT_EQ(gateLog->Count("TriggerEnter Ball"), 1);
    EXPECT_EQ(ballLog->Count("TriggerEnter Gate"), 1) << "both sides hear the entry";
    // The ball rests at the gate's centre for these steps, so an entry sent again for a lasting
    // overlap would raise the count.
    Steps(100);
    EXPECT_EQ(gateLog->Count("TriggerEnter Ball"), 1) << "staying inside is no new entry";
    EXPECT_EQ(gateLog->Count("TriggerExit Ball"), 0);

    // The far face is at x = 0.5, so the ball of radius 0.25 is clear beyond 0.75 and 3 leaves no
    // overlap.
    MoveBallTo(3.0f);
    EXPECT_EQ(gateLog->Count("TriggerExit Ball"), 1);
    EXPECT_EQ(ballLog->Count("TriggerExit Gate"), 1);
    MoveBallTo(0.0f);
    EXPECT_EQ(gateLog->Count("TriggerEnter Ball"), 2);
    EXPECT_EQ(ballLog->Count("TriggerEnter Gate"), 2);
    EXPECT_TRUE(gateLog->collisions.empty()) << "a trigger makes no contact";
}

TEST_F(Triggers, KinematicMovePositionThroughTriggerReportsEntryOnArrival) {
    SetUpGate();
    // The gate's near face is at x = -0.5 and the ball's radius 0.25: it touches from -0.75.
    for (float x : {-2.0f, -1.0f, -0.8f}) {
        // At x = -0.8 the ball's surface is at -0.55, still 0.05 short of the gate.
        ballBody->MovePosition(Vector3(x, 0.0f, 0.0f));
        Steps(1);
        EXPECT_NEAR(ball->transform()->position().x, x, 1e-5f) << "the transform follows the move";
        EXPECT_TRUE(gateLog->lines.empty()) << "no entry before the ball reaches the gate, at x = " << x;
    }
    // Here the surface reaches -0.35, which is 0.15 inside the gate, so the entry belongs to this
    // very step.
    ballBody->MovePosition(Vector3(-0.6f, 0.0f, 0.0f));
    Steps(1);
    EXPECT_EQ(gateLog->lines, (std::vector<std::string>{"TriggerEnter Ball"}));
}

TEST_F(Triggers, DynamicBodyFallsThroughTriggerThatReportsIt) {
    Ground();
    // The zone spans y from 1.5 to 2.5. The ball has left it once its centre is below 1.25, well
    // before it touches the ground at 0.25, and that fixes the order of the three lines in its
    // log.
    auto* zone = Box("Zone", Vector3(0.0f, 2.0f, 0.0f), Vector3(2.0f, 1.0f, 2.0f), true);
    EventLog* zoneLog = Log(zone);
    SphereCollider* ball = Sphere("Ball", Vector3(0.0f, 4.0f, 0.0f), 0.25f);
    Body(ball);
    EventLog* ballLog = Log(ball);
    Seconds(2.0f);
    EXPECT_EQ(zoneLog->lines, (std::vector<std::string>{"TriggerEnter Ball", "TriggerExit Ball"}));
    EXPECT_EQ(ballLog->lines,
              (std::vector<std::string>{"TriggerEnter Zone", "TriggerExit Zone", "CollisionEnter Ground"}));
    EXPECT_NEAR(ball->transform()->position().y, 0.25f, 0.03f)
        << "fell through the trigger, rests on the ground";
}

struct MoveCase {
    const char* name;
    // True moves the parent and leaves the zone's own transform alone, so the collider has to
    // follow a change made higher up the hierarchy.
    bool moveParent;
};

class TriggerMovedByHand : public Triggers, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(TriggerMovedByHand, MovesItsColliderOntoASleepingBody) {
    Ground();
    SphereCollider* ball = Sphere("Ball", Vector3(0.0f, 0.5f, 0.0f));
    Rigidbody* body = Body(ball);
    GameObject* holder = Object("Holder", Vector3(5.0f, 0.0f, 0.0f));
    BoxCollider* zone = Box("Zone", Vector3(5.0f, 0.5f, 0.0f), Vector3(1.0f), true, holder->transform());
    EventLog* zoneLog = Log(zone);
    Seconds(3.0f);
    // A sleeping ball does not move by itself, so the entry below can only come from the zone's
    // new position.
    ASSERT_TRUE(body->IsSleeping()) << "the ball has settled";
    ASSERT_TRUE(zoneLog->lines.empty());

    // As a tween would: the transform is set between physics steps.
    Transform* moved = GetParam().moveParent ? holder->transform() : zone->transform();
    // Holder and zone both start at x = 5, so the same shift brings the zone over the ball at x =
    // 0 whichever of them is moved.
    moved->SetPosition(moved->position() - Vector3(5.0f, 0.0f, 0.0f));
    Steps(1);
    EXPECT_EQ(zoneLog->lines, (std::vector<std::string>{"TriggerEnter Ball"}));
    moved->SetPosition(moved->position() + Vector3(0.0f, 0.0f, 5.0f));
    Steps(2);
    EXPECT_EQ(zoneLog->Count("TriggerExit Ball"), 1);
}

INSTANTIATE_TEST_SUITE_P(Physics, TriggerMovedByHand,
                         ::testing::Values(MoveCase{"Itself", false}, MoveCase{"ItsParent", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SilenceCase {
    const char* name;
    std::function<void(Collider& gate, Collider& ball)> silence;
    std::function<void(Collider& gate, Collider& ball)> undo;
    // True where the gate itself is switched off, so a ray must miss it too. With only the ball's
    // collider disabled the gate stays in the world, and the ray check is skipped.
    bool gateOff;
};

class SilentTrigger : public Triggers, public ::testing::WithParamInterface<SilenceCase> {};

TEST_P(SilentTrigger, SendsNothingUntilSwitchedBackOn) {
    // The gate needs a parent for the case that deactivates one, so the scene is built here and
    // not by SetUpGate.
    GameObject* parent = Object("Parent", Vector3(0.0f));
    gate = Box("Gate", Vector3(0.0f), Vector3(1.0f, 2.0f, 1.0f), true, parent->transform());
    gateLog = Log(gate);
    ball = Sphere("Ball", Vector3(-3.0f, 0.0f, 0.0f), 0.25f);
    ballBody = Body(ball, 1.0f, true);
    ballLog = Log(ball);

    GetParam().silence(*gate, *ball);
    MoveBallTo(0.0f);
    // Ending at x = 3 keeps the ball outside the gate when the silence is undone, so the later
    // entry comes from moving back in.
    MoveBallTo(3.0f);
    EXPECT_TRUE(gateLog->lines.empty());
    EXPECT_TRUE(ballLog->lines.empty());
    if (GetParam().gateOff) {
        // The ray runs down from y = 5 to -5 through the gate's place; the ball is at x = 3 and
        // cannot be what it hits.
        EXPECT_FALSE(Physics::Raycast(Vector3(0.0f, 5.0f, 0.0f), -kUp, 10.0f))
            << "not in the world for rays either";
    }

    GetParam().undo(*gate, *ball);
    MoveBallTo(0.0f);
    EXPECT_EQ(gateLog->Count("TriggerEnter Ball"), 1);
    EXPECT_EQ(ballLog->Count("TriggerEnter Gate"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Physics, SilentTrigger,
    ::testing::Values(
        SilenceCase{"DisabledTriggerCollider", [](Collider& g, Collider&) { g.SetEnabled(false); },
                    [](Collider& g, Collider&) { g.SetEnabled(true); }, true},
        SilenceCase{"InactiveTriggerObject", [](Collider& g, Collider&) { g.gameObject()->SetActive(false); },
                    [](Collider& g, Collider&) { g.gameObject()->SetActive(true); }, true},
        SilenceCase{"InactiveParentOfTrigger",
                    [](Collider& g, Collider&) { g.gameObject()->parent()->SetActive(false); },
                    [](Collider& g, Collider&) { g.gameObject()->parent()->SetActive(true); }, true},
        SilenceCase{"DisabledColliderOfBody", [](Collider&, Collider& b) { b.SetEnabled(false); },
                    [](Collider&, Collider& b) { b.SetEnabled(true); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Triggers, StaticGeometryAndOtherTriggersAreNeverReported) {
    BoxCollider* zone = Box("Zone", Vector3(0.0f), Vector3(2.0f), true);
    EventLog* zoneLog = Log(zone);
    EventLog* wallLog = Log(Box("Wall", Vector3(0.5f, 0.0f, 0.0f), Vector3(1.0f)));
    EventLog* otherLog = Log(Box("OtherZone", Vector3(-0.5f, 0.0f, 0.0f), Vector3(1.0f), true));
    // Moved geometry and triggers are still not bodies.
    zone->transform()->SetPosition(Vector3(0.1f, 0.0f, 0.0f));
    // After the move the zone spans x from -0.9 to 1.1 and still overlaps both the wall and the
    // other trigger, so the empty logs are not for want of contact.
    Steps(10);
    EXPECT_TRUE(zoneLog->lines.empty());
    EXPECT_TRUE(wallLog->lines.empty());
    EXPECT_TRUE(otherLog->lines.empty());
}

TEST_F(Triggers, ExitsComeBeforeEntriesWithinOneStep) {
    std::vector<std::string> journal;
    BoxCollider* first = Box("First", Vector3(0.0f), Vector3(1.0f), true);
    BoxCollider* second = Box("Second", Vector3(2.0f, 0.0f, 0.0f), Vector3(1.0f), true);
    SphereCollider* ball = Sphere("Ball", Vector3(0.0f), 0.25f);
    Rigidbody* body = Body(ball, 1.0f, true);
    // The logs are attached with the second trigger first, so the expected order does not simply
    // repeat the order of attachment. The shared journal puts the lines of all three in one
    // sequence, each with its object's name in front.
    for (Component* c :
         {static_cast<Component*>(second), static_cast<Component*>(first), static_cast<Component*>(ball)})
        Log(c)->shared = &journal;
    Steps(1);
    ASSERT_EQ(journal, (std::vector<std::string>{"First: TriggerEnter Ball", "Ball: TriggerEnter First"}))
        << "of one pair, the older collider is told first";
    journal.clear();
    // A jump of 2 takes the ball from one trigger into the other, giving an exit and an entry in
    // the same step.
    body->MovePosition(Vector3(2.0f, 0.0f, 0.0f));
    Steps(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"First: TriggerExit Ball", "Ball: TriggerExit First",
                                                 "Second: TriggerEnter Ball", "Ball: TriggerEnter Second"}));
}

// A dynamic body's MovePosition at any speed enters a thin trigger it passes right
// through within one step, once, and leaves it in the next step.
class CrossedInOneStep : public PhysicsTest, public ::testing::WithParamInterface<float> {
protected:
    // Moves the body along +z at the test's speed, by MovePosition, until it is past z 30.
    void RunPastTheVolume(Rigidbody& body) {
        while (body.transform()->position().z < 30.0f) {
            body.MovePosition(body.position() + Vector3(0.0f, 0.0f, GetParam() * kStep));
            Steps(1);
        }
        // A fast body can enter the volume and pass z 30 in the same step, which ends the loop
        // before the exit is reported. This extra step lets the exit arrive.
        Steps(1);
    }
};

TEST_P(CrossedInOneStep, AThinTriggerIsEnteredOnceAndLeft) {
    const float speed = GetParam();
    Ground();
    BoxCollider* volume = Box("Volume", Vector3(0.0f, 1.0f, 10.0f), Vector3(4.0f, 2.0f, 0.4f), true);
    EventLog* volumeLog = Log(volume);
    CapsuleCollider* capsule = Runner("Runner", Vector3(0.0f));
    Rigidbody* body = capsule->GetComponent<Rigidbody>();
    EventLog* runnerLog = Log(capsule);
    Steps(2);
    RunPastTheVolume(*body);
    EXPECT_EQ(volumeLog->lines, (std::vector<std::string>{"TriggerEnter Runner", "TriggerExit Runner"}))
        << "at " << speed << " units a second";
    // Only the entry is counted, because this log also takes collision lines and the runner has
    // the ground beneath it.
    EXPECT_EQ(runnerLog->Count("TriggerEnter Volume"), 1);
}

TEST_P(CrossedInOneStep, AKinematicBodyEntersAThinTriggerOnItsWayToo) {
    const float speed = GetParam();
    // The volume spans z from 9.8 to 10.2 and the ball's radius is 0.4, so they overlap only
    // between 9.4 and 10.6. A step longer than 1.2 can start and end outside that range.
    BoxCollider* volume = Box("Volume", Vector3(0.0f, 0.0f, 10.0f), Vector3(4.0f, 2.0f, 0.4f), true);
    EventLog* volumeLog = Log(volume);
    SphereCollider* ball = Sphere("Ball", Vector3(0.0f), 0.4f);
    Rigidbody* body = Body(ball, 1.0f, true);
    Steps(1);
    RunPastTheVolume(*body);
    EXPECT_EQ(volumeLog->lines, (std::vector<std::string>{"TriggerEnter Ball", "TriggerExit Ball"}))
        << "at " << speed << " units a second";
}

INSTANTIATE_TEST_SUITE_P(Speeds, CrossedInOneStep,
                         ::testing::Values(8.0f, 60.0f, 120.0f, 150.0f, 1000.0f, 1e5f));

// A move that a wall stops short of a trigger never enters it.
TEST_F(Triggers, AMoveStoppedByAWallDoesNotReachTheTriggerBehindIt) {
    Ground();
    Box("Wall", Vector3(0.0f, 1.5f, 5.0f), Vector3(4.0f, 3.0f, 0.5f));
    BoxCollider* volume = Box("Volume", Vector3(0.0f, 1.0f, 6.0f), Vector3(4.0f, 2.0f, 0.4f), true);
    EventLog* volumeLog = Log(volume);
    CapsuleCollider* capsule = Runner("Runner", Vector3(0.0f));
    GameObject* runner = capsule->gameObject();
    Rigidbody* body = capsule->GetComponent<Rigidbody>();
    for (int i = 0; i < 10; ++i) {
        // The target is always 3 ahead of where the body really is. Held near z = 4.5, it asks for
        // about 7.5, beyond the volume at 5.8 to 6.2, so an entry judged by the requested path and
        // not the travelled one would show up in the log.
        body->MovePosition(body->position() + Vector3(0.0f, 0.0f, 3.0f));
        Steps(1);
    }
    EXPECT_LT(runner->transform()->position().z, 4.8f) << "held at the wall";
    EXPECT_TRUE(volumeLog->lines.empty());
}

}  // namespace
