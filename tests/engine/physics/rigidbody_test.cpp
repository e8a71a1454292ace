#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/core/log.h"
#include "engine/core/scene_format.h"
#include "tests/engine/physics/physics_scene.h"

using namespace engine;
using physics_test::Degrees;
using physics_test::PhysicsTest;

namespace {

class Bodies : public PhysicsTest {};

TEST_F(Bodies, KinematicBodyStopsAndFallsAgainWhenMadeDynamic) {
    SphereCollider* ball = Sphere("Ball", Vector3(0.0f, 10.0f, 0.0f));
    Rigidbody* body = Body(ball);
    Seconds(0.5f);
    float fallen = ball->transform()->position().y;
    // Half a second of free fall covers about 1.2 units, which takes the ball from 10 to below 9.
    ASSERT_LT(fallen, 9.0f);

    body->SetIsKinematic(true);
    Seconds(0.5f);
    EXPECT_FLOAT_EQ(ball->transform()->position().y, fallen) << "a kinematic body stays where it is";
    EXPECT_EQ(body->velocity(), Vector3(0.0f));
    body->AddForce(Vector3(0.0f, 100.0f, 0.0f), ForceMode::Impulse);
    Steps(1);
    EXPECT_FLOAT_EQ(ball->transform()->position().y, fallen) << "forces do nothing to it";

    body->SetIsKinematic(false);
    Seconds(0.5f);
    // From rest, half a second gives about -4.9. Had the speed from the first fall been kept, it
    // would be near -9.8.
    EXPECT_NEAR(body->velocity().y, -9.81f * 0.5f, 0.05f) << "falls again, from rest";
    EXPECT_LT(ball->transform()->position().y, fallen - 1.0f);
}

// One way of pushing a ball upward, with the speed it should have straight after the push.
struct RiseCase {
    const char* name;
    ForceMode mode;
    float mass;
    float speed;  // the upward speed the push should give
};

class BodyRise : public Bodies, public ::testing::WithParamInterface<RiseCase> {};

TEST_P(BodyRise, PushUpRisesAsTheModeSays) {
    SphereCollider* ball = Sphere("Ball", Vector3(0.0f));
    Rigidbody* body = Body(ball, GetParam().mass);
    Steps(1);
    float start = ball->transform()->position().y;
    // The step above gave the ball some downward speed from gravity. Clearing it leaves the push
    // as the only source of the speed checked below.
    body->SetVelocity(Vector3(0.0f));
    body->AddForce(Vector3(0.0f, 6.0f, 0.0f), GetParam().mode);
    EXPECT_NEAR(body->velocity().y, GetParam().speed, 1e-4f) << "changed at once";
    float top = start;
    // 60 steps are 1.2 s, while a push to 6 units a second reaches its top after about 0.6 s, so
    // the peak falls inside the loop.
    for (int i = 0; i < 60; ++i) {
        Steps(1);
        top = std::max(top, ball->transform()->position().y);
    }
    float speed = GetParam().speed;
    // Height from speed by v * v / 2g: 6 gives about 1.83. Stepping in 0.02 s slices ends slightly
    // lower, by about 0.06 at that speed, which the tolerance takes in.
    EXPECT_NEAR(top - start, speed * speed / (2.0f * 9.81f), 0.08f);
}

// VelocityChange ignores the mass, so 6 stays 6 for both masses. Impulse divides by it, so 6 on a
// mass of 10 gives 0.6.
INSTANTIATE_TEST_SUITE_P(
    Physics, BodyRise,
    ::testing::Values(RiseCase{"VelocityChangeMass1", ForceMode::VelocityChange, 1.0f, 6.0f},
                      RiseCase{"VelocityChangeMass10", ForceMode::VelocityChange, 10.0f, 6.0f},
                      RiseCase{"ImpulseMass1", ForceMode::Impulse, 1.0f, 6.0f},
                      RiseCase{"ImpulseMass10", ForceMode::Impulse, 10.0f, 0.6f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Bodies, VelocityChangeWakesASleepingBody) {
    Ground();
    SphereCollider* ball = Sphere("Ball", Vector3(0.0f, 0.5f, 0.0f));
    Rigidbody* body = Body(ball, 10.0f);
    // Long enough for the resting ball to fall asleep, which the next line makes sure of before
    // the push.
    Seconds(3.0f);
    ASSERT_TRUE(body->IsSleeping());
    body->AddForce(Vector3(0.0f, 6.0f, 0.0f), ForceMode::VelocityChange);
    Seconds(0.3f);
    EXPECT_FALSE(body->IsSleeping());
    // Rising at 6 for 0.3 s against gravity lifts the ball from 0.5 to about 1.8.
    EXPECT_GT(ball->transform()->position().y, 1.5f);
}

// A set of constraints, and whether the crate should still turn under them.
struct FreezeCase {
    const char* name;
    RigidbodyConstraints constraints;
    bool turns;
};

class BodyFreeze : public Bodies, public ::testing::WithParamInterface<FreezeCase> {};

TEST_P(BodyFreeze, FrozenRotationHoldsOnASlope) {
    BoxCollider* slope = Box("Slope", Vector3(0.0f), Vector3(10.0f, 1.0f, 10.0f));
    slope->transform()->SetEulerAngles(Vector3(0.0f, 0.0f, 30.0f));
    BoxCollider* crate = Box("Crate", Vector3(0.0f, 2.0f, 0.0f), Vector3(1.0f));
    Rigidbody* body = Body(crate);
    body->SetConstraints(GetParam().constraints);
    // A starting spin of 1 radian a second about the slope's tilt axis. The free crate turns with
    // it and with the landing; the frozen one must ignore both.
    body->SetAngularVelocity(Vector3(0.0f, 0.0f, 1.0f));
    Seconds(1.5f);
    // The crate starts unrotated, so the angle of its rotation is the whole turn, about whatever
    // axis.
    float turned = Degrees(crate->transform()->rotation());
    if (GetParam().turns)
        EXPECT_GT(turned, 10.0f);
    else
        EXPECT_LT(turned, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Physics, BodyFreeze,
                         ::testing::Values(FreezeCase{"Free", RigidbodyConstraints::None, true},
                                           FreezeCase{"FreezeRotation", RigidbodyConstraints::FreezeRotation,
                                                      false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Bodies, FrozenPositionAxisHolds) {
    SphereCollider* ball = Sphere("Ball", Vector3(0.0f, 5.0f, 0.0f));
    Rigidbody* body = Body(ball);
    body->SetConstraints(RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezePositionX);
    // The speeds along x and y must have no effect, while z is free and covers 1 unit in 1 s.
    body->SetVelocity(Vector3(3.0f, 3.0f, 1.0f));
    Seconds(1.0f);
    Vector3 p = ball->transform()->position();
    EXPECT_FLOAT_EQ(p.x, 0.0f);
    EXPECT_FLOAT_EQ(p.y, 5.0f) << "gravity cannot move a frozen axis either";
    EXPECT_NEAR(p.z, 1.0f, 0.01f);
}

TEST_F(Bodies, DynamicBodyMovedByHandIsTeleportedKeepingItsVelocity) {
    SphereCollider* ball = Sphere("Ball", Vector3(0.0f, 10.0f, 0.0f));
    Rigidbody* body = Body(ball);
    Seconds(0.5f);
    float speed = body->velocity().y;
    // Set on the transform between steps and not through the body. The next step has to take the
    // new place over without reading the jump as motion.
    ball->transform()->SetPosition(Vector3(4.0f, 20.0f, 0.0f));
    Steps(1);
    Vector3 p = ball->transform()->position();
    EXPECT_FLOAT_EQ(p.x, 4.0f);
    // Gravity changes the speed first and the new speed then moves the body. With a speed of
    // -4.905 the step uses about -5.101, so the ball ends near y = 19.898.
    EXPECT_NEAR(p.y, 20.0f + (speed - 9.81f * kStep) * kStep, 1e-3f);
    EXPECT_NEAR(body->velocity().y, speed - 9.81f * kStep, 1e-3f);
}

TEST_F(Bodies, MovePositionRunsADynamicBodyWhileGravityAndJumpsStillAct) {
    Ground();
    GameObject* runner = Object("Runner", Vector3(0.0f));
    auto* capsule = runner->AddComponent<CapsuleCollider>();
    capsule->SetCenter(Vector3(0.0f, 1.0f, 0.0f));
    Rigidbody* body = Body(capsule);
    body->SetConstraints(RigidbodyConstraints::FreezeRotation);
    const float speed = 5.0f;
    float highest = 0.0f;
    for (int i = 0; i < 150; ++i) {
        // The jump comes after one second of running, which leaves two more seconds to rise and
        // land.
        if (i == 50) body->AddForce(Vector3(0.0f, 6.0f, 0.0f), ForceMode::VelocityChange);
        // The target is built from the body's current position, height included, so it asks for no
        // vertical move and leaves the height to gravity and the jump.
        body->MovePosition(body->position() + Vector3(0.0f, 0.0f, speed * kStep));
        Steps(1);
        highest = std::max(highest, runner->transform()->position().y);
    }
    Vector3 p = runner->transform()->position();
    // 150 steps at 5 units a second are 3 s, so 15 units; the jump must not cost any forward run.
    EXPECT_NEAR(p.z, speed * 150 * kStep, 0.01f);
    EXPECT_GT(highest, 1.5f) << "the jump still lifts it";
    EXPECT_NEAR(p.y, 0.0f, 0.05f) << "and it lands on the ground again";
}

// A runner steered into a wall: the move travels through the step and the wall's face
// stops it, whatever the step's sideways share; the forward share slides on.
struct WallCase {
    const char* name;
    float sideways;  // units a step
    bool kinematicWall;
    bool ignored;  // the pair's contacts are switched off: the wall does not stop it
};

class MoveIntoAWall : public Bodies, public ::testing::WithParamInterface<WallCase> {};

TEST_P(MoveIntoAWall, StopsAtTheFaceAndSlidesAlong) {
    const WallCase& c = GetParam();
    Ground();
    BoxCollider* wall = Box("Wall", Vector3(3.0f, 1.5f, 0.0f), Vector3(1.0f, 3.0f, 40.0f));
    if (c.kinematicWall) Body(wall)->SetIsKinematic(true);
    physics_test::EventLog* wallLog = Log(wall);
    CapsuleCollider* capsule = Runner("Runner", Vector3(0.0f, 0.0f, -10.0f));
    GameObject* runner = capsule->gameObject();
    Rigidbody* body = capsule->GetComponent<Rigidbody>();
    physics_test::EventLog* runnerLog = Log(capsule);
    if (c.ignored) Physics::IgnoreCollision(*capsule, *wall);
    const float face = 2.5f - 0.4f;
    float widest = 0.0f;
    for (int i = 0; i < 100; ++i) {
        body->MovePosition(body->position() + Vector3(c.sideways, 0.0f, 0.1f));
        Steps(1);
        widest = std::max(widest, runner->transform()->position().x);
    }
    const Vector3 p = runner->transform()->position();
    if (c.ignored) {
        EXPECT_GT(p.x, 3.0f) << "through the wall";
        EXPECT_EQ(wallLog->Count("CollisionEnter Runner"), 0);
        return;
    }
    EXPECT_LE(widest, face + 0.01f);
    EXPECT_GT(widest, face - 0.01f) << "it reached the wall";
    EXPECT_NEAR(p.z, 0.0f, 0.02f) << "sliding along it at full speed";
    EXPECT_NEAR(p.y, 0.0f, 0.05f) << "on the ground";
    // Held at the face, it touches it: both hear one contact, as they would had the
    // solver stopped it there, and sliding on along the face is still that contact.
    EXPECT_EQ(wallLog->Count("CollisionEnter Runner"), 1);
    EXPECT_EQ(runnerLog->Count("CollisionEnter Wall"), 1);
    for (const Collision& seen : runnerLog->collisions) {
        if (seen.collider != wall) continue;
        ASSERT_FALSE(seen.contacts.empty());
        EXPECT_LT(seen.contacts.front().normal.x, -0.99f) << "the wall's face pushes back along -x";
    }
}

// The slowest case asks for 3.0 in total and so still reaches 2.1. At 1.6 a step, a runner at the
// face would end at 3.7, past the far side at 3.5, so looking only at where a move ends would miss
// the wall.
INSTANTIATE_TEST_SUITE_P(Steering, MoveIntoAWall,
                         ::testing::Values(WallCase{"Creeping", 0.03f, false, false},
                                           WallCase{"Steady", 0.1f, false, false},
                                           WallCase{"Fast", 0.45f, false, false},
                                           WallCase{"FasterThanTheWallIsThick", 1.6f, false, false},
                                           WallCase{"KinematicWall", 0.1f, true, false},
                                           WallCase{"IgnoredPair", 0.1f, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A kinematic body without colliders (a figure's bone) is left out of the step's work, yet
// a move asked of it lands, and a body with a collider below it follows.
TEST_F(Bodies, AKinematicBodyWithoutCollidersMovesWhereAsked) {
    GameObject* bone = Object("Bone", Vector3(0.0f, 2.0f, 0.0f));
    Rigidbody* boneBody = Body(bone->transform(), 1.0f, true);
    BoxCollider* hand =
        Box("Hand", Vector3(0.0f, 1.0f, 0.0f), Vector3(0.2f, 0.2f, 0.2f), false, bone->transform());
    Rigidbody* handBody = Body(hand, 1.0f, true);
    Steps(2);
    boneBody->MovePosition(Vector3(3.0f, 2.0f, 0.0f));
    Steps(1);
    EXPECT_NEAR(bone->transform()->position().x, 3.0f, 1e-5f);
    Steps(1);
    EXPECT_NEAR(handBody->position().x, 3.0f, 1e-5f);
    EXPECT_NEAR(handBody->position().y, 1.0f, 1e-5f);
}

// A wall that appears just ahead of a runner creeping over open ground, placed there or
// sliding into its way, stops it at its face when the runner then dashes at it, faster a
// step than half the wall is thick (so that only its swept move can stop it there).
TEST_F(Bodies, AWallThatAppearsAheadOfAMovingBodyStopsIt) {
    Ground();
    CapsuleCollider* placedFor = Runner("RunnerA", Vector3(-10.0f, 0.0f, -10.0f));
    CapsuleCollider* slidingFor = Runner("RunnerB", Vector3(10.0f, 0.0f, -10.0f));
    auto run = [&](int steps, float by) {
        for (int i = 0; i < steps; ++i) {
            for (CapsuleCollider* c : {placedFor, slidingFor}) {
                Rigidbody* body = c->GetComponent<Rigidbody>();
                body->MovePosition(body->position() + Vector3(0.0f, 0.0f, by));
            }
            Steps(1);
        }
    };
    run(10, 0.01f);
    const float wallZ = placedFor->transform()->position().z + 1.6f;
    Box("Placed", Vector3(-10.0f, 1.5f, wallZ), Vector3(4.0f, 3.0f, 1.0f));
    BoxCollider* sliding = Box("Sliding", Vector3(4.0f, 1.5f, wallZ), Vector3(4.0f, 3.0f, 1.0f));
    for (int i = 0; i < 6; ++i) {
        sliding->transform()->SetPosition(Vector3(4.0f + 1.0f * (i + 1), 1.5f, wallZ));
        run(1, 0.01f);
    }
    run(5, 0.6f);
    const float heldAt = wallZ - 0.5f - 0.4f;  // the face, less the runner's radius
    EXPECT_NEAR(placedFor->transform()->position().z, heldAt, 0.01f);
    EXPECT_NEAR(slidingFor->transform()->position().z, heldAt, 0.01f);
}

// A runner steered over and against a raised block and up a ramp: the top faces it runs
// on never stop it, on them, at their edges or past them, and a side face in its way does.
struct BlockCase {
    const char* name;
    Vector3 start;
    Vector3 step;  // the move asked for each step
    Vector3 end;   // where it should be after 60 steps (x and z)
    float lowest;  // the lowest and highest its feet should be on the way
    float highest;
    // The highest point starts out as start.y, which is at least 0 in the cases below, so the
    // default of 0 asks for nothing.
    float risesTo = 0.0f;     // its feet reach at least this high
    float tolerance = 0.02f;  // of the end; a slope lifting it costs it a little run
};

class MoveOverABlock : public Bodies, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(MoveOverABlock, TopFacesCarryItAndSideFacesStopIt) {
    const BlockCase& c = GetParam();
    Ground();
    Box("Block", Vector3(0.0f, 0.3f, 5.0f), Vector3(4.0f, 0.6f, 4.0f));  // top at 0.6, z from 3 to 7
    // The ramp lies at x = -9.5 to -6.5, clear of the block. Its tilted top leaves the ground near
    // z = 4 and is about 0.52 high at z = 6, where the ramp case ends; that case's bounds of 0.3
    // and 0.6 follow from this.
    BoxCollider* ramp = Box("Ramp", Vector3(-8.0f, 0.0f, 6.0f), Vector3(3.0f, 1.0f, 8.0f));
    ramp->transform()->SetEulerAngles(Vector3(-15.0f, 0.0f, 0.0f));  // rising toward +z
    GameObject* runner = Object("Runner", c.start);
    auto* capsule = runner->AddComponent<CapsuleCollider>();
    capsule->SetCenter(Vector3(0.0f, 1.0f, 0.0f));
    capsule->SetRadius(0.4f);
    Rigidbody* body = Body(capsule);
    body->SetConstraints(RigidbodyConstraints::FreezeRotation);
    float lowest = c.start.y, highest = c.start.y;
    for (int i = 0; i < 60; ++i) {
        body->MovePosition(body->position() + c.step);
        Steps(1);
        lowest = std::min(lowest, runner->transform()->position().y);
        highest = std::max(highest, runner->transform()->position().y);
    }
    const Vector3 p = runner->transform()->position();
    // Only x and z are compared with the end; the height is judged by the lowest and highest
    // values of the run.
    EXPECT_NEAR(p.x, c.end.x, c.tolerance);
    EXPECT_NEAR(p.z, c.end.z, c.tolerance);
    EXPECT_GE(lowest, c.lowest);
    EXPECT_LE(highest, c.highest);
    EXPECT_GE(highest, c.risesTo);
}

// Most ends are start plus 60 steps: along the top, 3.5 + 60 * 0.1 = 9.5. Into the side, the run
// ends at the face at z = 3 less the radius of 0.4, so 2.6.
INSTANTIATE_TEST_SUITE_P(
    Steering, MoveOverABlock,
    ::testing::Values(
        // From the ground into the block's side, too high to step onto: stopped at its face.
        BlockCase{"IntoItsSide", Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.1f),
                  Vector3(0.0f, 0.0f, 2.6f), -0.05f, 0.05f},
        // Along its top and off its far edge, down to the ground.
        BlockCase{"AlongItsTopAndOff", Vector3(0.0f, 0.6f, 3.5f), Vector3(0.0f, 0.0f, 0.1f),
                  Vector3(0.0f, 0.0f, 9.5f), -0.05f, 0.65f},
        // Sideways across its top and off its side.
        BlockCase{"AcrossItsTopAndOff", Vector3(-1.5f, 0.6f, 5.0f), Vector3(0.1f, 0.0f, 0.0f),
                  Vector3(4.5f, 0.0f, 5.0f), -0.05f, 0.65f},
        // Along the block's top edge, half its width over the side.
        BlockCase{"AlongItsEdge", Vector3(2.0f, 0.6f, 3.5f), Vector3(0.0f, 0.0f, 0.05f),
                  Vector3(2.0f, 0.6f, 6.5f), 0.5f, 0.65f},
        // From the ground up the ramp's slope, which lifts it.
        BlockCase{"UpARamp", Vector3(-8.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.1f),
                  Vector3(-8.0f, 0.0f, 6.0f), -0.05f, 0.6f, 0.3f, 0.2f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Bodies, GravityCanBeChanged) {
    EXPECT_EQ(Physics::gravity(), Vector3(0.0f, -9.81f, 0.0f));
    SphereCollider* ball = Sphere("Ball", Vector3(0.0f));
    Rigidbody* body = Body(ball);
    // The whole vector is replaced, so nothing pulls downward any more: 2 along z for 1 s gives a
    // speed of 2.
    Physics::SetGravity(Vector3(0.0f, 0.0f, 2.0f));
    Seconds(1.0f);
    EXPECT_NEAR(body->velocity().z, 2.0f, 1e-3f);
    EXPECT_NEAR(body->velocity().y, 0.0f, 1e-6f);
    body->SetUseGravity(false);
    Vector3 before = body->velocity();
    Seconds(0.5f);
    // With gravity off and nothing touching the ball, no force is left to act, so the velocity
    // must match exactly.
    EXPECT_EQ(body->velocity(), before);
}

TEST_F(Bodies, ZeroMassIsRaisedWithAWarning) {
    Rigidbody* body = Body(Sphere("Ball", Vector3(0.0f)));
    // Created after the body, so that it hears the warning from the SetMass call below.
    LogCapture capture;
    body->SetMass(0.0f);
    EXPECT_TRUE(
        capture.Contains(LogLevel::Warning, "Rigidbody on 'Ball': the mass must be above 0; 1e-07 is used."));
    EXPECT_GT(body->mass(), 0.0f);
    Seconds(0.5f);
    // Half a second of fall gives about -4.9, so staying above -4 would mean gravity did not act
    // on it fully.
    EXPECT_LT(body->velocity().y, -4.0f) << "still a dynamic body, not static geometry";
}

class BodyData : public Bodies {
protected:
    // Writes the text to a file in the temporary directory and returns its path. The caller
    // removes the file.
    std::string WritePrefab(const std::string& json) {
        // Named by process: test cases run side by side.
        const std::string name = "crownrun_physics_prefab_" + std::to_string(::getpid()) + ".json";
        std::string path = (std::filesystem::temp_directory_path() / name).string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a caller can load the file.
        std::ofstream(path) << json;
        return path;
    }
};

TEST_F(BodyData, FieldsLoadFromPrefabsAndCopyWithInstantiate) {
    std::string path = WritePrefab(R"({"name": "Crate", "components": [
        {"type": "Rigidbody", "fields": {"mass": 3, "isKinematic": true, "useGravity": false,
                                          "constraints": ["FreezeRotationX", "FreezeRotationZ"]}},
        {"type": "BoxCollider", "fields": {"size": [2, 1, 2], "center": [0, 0.5, 0], "isTrigger": true}},
        {"type": "CapsuleCollider", "enabled": false, "fields": {"radius": 0.25, "height": 3, "direction": 2}}]})");
    auto prefab = LoadPrefabFile(path);
    // Removed before the assertion, because a failing ASSERT leaves the test at once and the file
    // would stay behind.
    std::filesystem::remove(path);
    ASSERT_TRUE(prefab);
    // The checks read the instance and not the prefab, so a field has to survive both the loading
    // and the copying.
    GameObject* copy = Instantiate(*prefab);
    auto* body = copy->GetComponent<Rigidbody>();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->mass(), 3.0f);
    EXPECT_TRUE(body->isKinematic());
    EXPECT_FALSE(body->useGravity());
    // The list of names in the file becomes one value with both flags set.
    EXPECT_EQ(body->constraints(),
              RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ);
    auto* box = copy->GetComponent<BoxCollider>();
    EXPECT_EQ(box->size(), Vector3(2.0f, 1.0f, 2.0f));
    EXPECT_TRUE(box->isTrigger());
    auto* capsule = copy->GetComponent<CapsuleCollider>();
    EXPECT_FALSE(capsule->enabled());
    EXPECT_EQ(capsule->direction(), 2);
    EXPECT_EQ(capsule->height(), 3.0f);
}

TEST_F(BodyData, UnknownConstraintNameIsAnError) {
    std::string path = WritePrefab(R"({"name": "Crate", "components": [
        {"type": "Rigidbody", "fields": {"constraints": ["FreezeSideways"]}}]})");
    LogCapture capture;
    auto prefab = LoadPrefabFile(path);
    std::filesystem::remove(path);
    // One unknown name makes the whole load fail; the field is not merely skipped.
    EXPECT_FALSE(prefab);
    EXPECT_TRUE(capture.Contains(LogLevel::Error,
                                 "field 'constraints' of Rigidbody: unknown constraint \"FreezeSideways\""));
}

}  // namespace
