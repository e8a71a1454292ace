/*
 * Checks which colliders touch, what each side is told about it, and how ignored pairs, child
 * colliders, kinematic bodies and removed objects change that. The tests build a small scene with
 * the fixture's helpers, attach an EventLog to the objects of interest, advance the simulation,
 * then compare the logged lines and the resting heights. Logs are never cleared, so a count covers
 * everything since the log was attached, and an unchanged count shows that nothing new was
 * reported. Ignore settings and scene builders are reached through static calls, while the bodies
 * they affect react only in the steps that follow.
 */
#include "engine/core/scene_manager.h"
#include "tests/engine/physics/physics_scene.h"

using namespace engine;
using physics_test::EventLog;
using physics_test::PhysicsTest;

namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own and a base for the
// parameterised push test.
class Contacts : public PhysicsTest {};

TEST_F(Contacts, RampReportsOncePerNewContact) {
    BoxCollider* ramp = Ground("Ramp");
    EventLog* rampLog = Log(ramp);
    // The ball comes to rest with its centre at 0.5, so it falls 1.5 units and lands at roughly
    // 5.4 units per second. The bound of 4 on the relative velocity below leaves room for
    // stepping.
    SphereCollider* ball = Sphere("Ball", Vector3(0.0f, 2.0f, 0.0f));
    Rigidbody* body = Body(ball);
    EventLog* ballLog = Log(ball);

    Seconds(1.5f);
    // These are ASSERTs because the front() calls below need at least one recorded collision on
    // each side.
    ASSERT_EQ(ballLog->lines, (std::vector<std::string>{"CollisionEnter Ramp"}));
    ASSERT_EQ(rampLog->lines, (std::vector<std::string>{"CollisionEnter Ball"}));
    const Collision& seenByBall = ballLog->collisions.front();
    EXPECT_EQ(seenByBall.collider, ramp);
    EXPECT_EQ(seenByBall.gameObject, ramp->gameObject());
    EXPECT_EQ(seenByBall.rigidbody, nullptr) << "the ramp is static";
    ASSERT_FALSE(seenByBall.contacts.empty());
    EXPECT_GT(seenByBall.contacts.front().normal.y, 0.99f) << "from the ramp towards the ball";
    EXPECT_EQ(seenByBall.contacts.front().thisCollider, ball);
    EXPECT_LT(seenByBall.relativeVelocity.y, -4.0f) << "it fell 1.5 units onto the ramp";
    // The same contact seen from the other side: normal and relative velocity change sign, and the
    // rigidbody is now the ball's, since that field describes the other party.
    const Collision& seenByRamp = rampLog->collisions.front();
    EXPECT_EQ(seenByRamp.rigidbody, body);
    EXPECT_LT(seenByRamp.contacts.front().normal.y, -0.99f);
    EXPECT_GT(seenByRamp.relativeVelocity.y, 4.0f);

    Seconds(1.0f);
    EXPECT_EQ(rampLog->lines.size(), 1u) << "resting on the ramp is one contact";

    // An upward speed of 6 lasts about 0.6 s against gravity, so at 0.3 s the ball is still
    // climbing, and it is back on the ramp well within the 2 s that follow.
    body->AddForce(Vector3(0.0f, 6.0f, 0.0f), ForceMode::VelocityChange);
    Seconds(0.3f);
    EXPECT_GT(ball->transform()->position().y, 1.0f) << "off the ramp";
    EXPECT_EQ(rampLog->lines.size(), 1u);
    Seconds(2.0f);
    EXPECT_EQ(rampLog->Count("CollisionEnter Ball"), 2) << "landing again is a new contact";
    EXPECT_EQ(ballLog->Count("CollisionEnter Ramp"), 2);
}

TEST_F(Contacts, PairIgnoredWhileTouchingSeparatesAtOnceAndCanBeSwitchedBackOn) {
    BoxCollider* floor = Ground("Floor");
    EventLog* floorLog = Log(floor);
    BoxCollider* below = Ground("Below", -5.0f);
    EventLog* belowLog = Log(below);
    SphereCollider* ball = Sphere("Ball", Vector3(0.0f, 0.5f, 0.0f));
    Rigidbody* body = Body(ball);
    Seconds(3.0f);
    // The ignore call must be made on a sleeping body: the fall after a single step then shows
    // that the call also woke it.
    ASSERT_TRUE(body->IsSleeping()) << "resting on the floor";
    ASSERT_EQ(floorLog->lines.size(), 1u);

    Physics::IgnoreCollision(*ball, *floor);
    // Asked with the colliders swapped, since the setting belongs to the pair and not to an order.
    EXPECT_TRUE(Physics::GetIgnoreCollision(*floor, *ball));
    Steps(1);
    EXPECT_LT(body->velocity().y, -0.15f) << "falls from the very next step";
    Seconds(2.0f);
    // The slab's top is at -5 and the ball's radius is 0.5, hence -4.5.
    EXPECT_NEAR(ball->transform()->position().y, -4.5f, 0.05f) << "through the floor, onto the slab below";
    EXPECT_EQ(floorLog->lines.size(), 1u) << "no contact with an ignored collider";
    EXPECT_EQ(belowLog->lines, (std::vector<std::string>{"CollisionEnter Ball"}));

    Physics::IgnoreCollision(*ball, *floor, false);
    EXPECT_FALSE(Physics::GetIgnoreCollision(*ball, *floor));
    // Lifted back above the floor, because from its place on the lower slab the ball would never
    // meet the floor again.
    body->SetPosition(Vector3(0.0f, 2.0f, 0.0f));
    Seconds(2.0f);
    EXPECT_NEAR(ball->transform()->position().y, 0.5f, 0.05f) << "the floor holds it again";
    EXPECT_EQ(floorLog->Count("CollisionEnter Ball"), 2);
}

TEST_F(Contacts, SwitchingBackOnWhileOverlappingTouchesAtOnce) {
    BoxCollider* floor = Ground("Floor");
    EventLog* floorLog = Log(floor);
    // At 0.4 the ball, whose radius is 0.5, reaches 0.1 into the floor. Gravity is switched off so
    // that only the contact can move it: staying put shows the pair is ignored, and rising shows
    // it is active again.
    SphereCollider* ball = Sphere("Ball", Vector3(0.0f, 0.4f, 0.0f));
    Rigidbody* body = Body(ball);
    body->SetUseGravity(false);
    Physics::IgnoreCollision(*ball, *floor);
    Steps(5);
    ASSERT_TRUE(floorLog->lines.empty());
    ASSERT_NEAR(ball->transform()->position().y, 0.4f, 1e-4f) << "sunk into the floor, nothing pushes";
    Physics::IgnoreCollision(*ball, *floor, false);
    Steps(1);
    EXPECT_EQ(floorLog->lines, (std::vector<std::string>{"CollisionEnter Ball"}));
    Seconds(0.5f);
    EXPECT_GT(ball->transform()->position().y, 0.45f) << "pushed out of the floor";
}

TEST_F(Contacts, IgnoringOneColliderOfABodyKeepsItsOthers) {
    BoxCollider* floor = Ground("Floor");
    // One body carries two boxes, one on each side of its centre, so losing the support of either
    // makes the bench tip instead of falling flat.
    GameObject* bench = Object("Bench", Vector3(0.0f, 0.5f, 0.0f));
    Rigidbody* body = Body(bench->transform());
    BoxCollider* left = Box("Left", Vector3(-1.0f, 0.5f, 0.0f), Vector3(1.0f), false, bench->transform());
    BoxCollider* right = Box("Right", Vector3(1.0f, 0.5f, 0.0f), Vector3(1.0f), false, bench->transform());
    EventLog* floorLog = Log(floor);
    Seconds(3.0f);
    ASSERT_TRUE(body->IsSleeping());
    ASSERT_EQ(floorLog->lines, (std::vector<std::string>{"CollisionEnter Left", "CollisionEnter Right"}));

    Physics::IgnoreCollision(*left, *floor);
    Seconds(1.0f);
    // The heights are compared with each other because the bench turns as it sinks; only a gap
    // between the ends shows that the right box kept its contact.
    EXPECT_LT(left->transform()->position().y, 0.0f) << "the left end sinks through the floor";
    EXPECT_GT(right->transform()->position().y, left->transform()->position().y + 0.5f)
        << "the right end still rests on it";
    EXPECT_EQ(floorLog->Count("CollisionEnter Left"), 1);
}

TEST_F(Contacts, IgnoreSetWhileDisabledHoldsOnceEnabled) {
    BoxCollider* floor = Ground("Floor");
    EventLog* floorLog = Log(floor);
    SphereCollider* ball = Sphere("Ball", Vector3(0.0f, 1.0f, 0.0f));
    Body(ball);
    // The pair is marked while the ball's collider is disabled, so the setting has to outlast the
    // switch back on. Were it lost, the ball would stop at 0.5 instead of passing -1.
    ball->SetEnabled(false);
    Physics::IgnoreCollision(*floor, *ball);
    ball->SetEnabled(true);
    Seconds(1.0f);
    EXPECT_LT(ball->transform()->position().y, -1.0f);
    EXPECT_TRUE(floorLog->lines.empty());
}

TEST_F(Contacts, ChildColliderIsPartOfTheBodyAboveIt) {
    Ground();
    GameObject* crate = Object("Crate", Vector3(0.0f, 3.0f, 0.0f));
    Rigidbody* body = Body(crate->transform());
    EventLog* crateLog = Log(crate->transform());
    // The part is placed in world space, one unit to the side of the crate and one below it. When
    // the part rests at 0.5, the crate must therefore be at 1.5. The crate has no collider of its
    // own, so its contact can come only through the part.
    BoxCollider* part = Box("Part", Vector3(1.0f, 2.0f, 0.0f), Vector3(1.0f), false, crate->transform());
    EventLog* partLog = Log(part);
    EXPECT_EQ(part->attachedRigidbody(), body);
    Seconds(2.5f);
    EXPECT_NEAR(part->transform()->position().y, 0.5f, 0.03f) << "the part rests on the ground";
    EXPECT_NEAR(crate->transform()->position().y, 1.5f, 0.03f) << "and carries the body with it";
    EXPECT_EQ(partLog->lines, (std::vector<std::string>{"CollisionEnter Ground"}));
    EXPECT_EQ(crateLog->lines, (std::vector<std::string>{"CollisionEnter Ground"}))
        << "the body's object hears too";
    EXPECT_EQ(crateLog->collisions.front().contacts.front().thisCollider, part);
}

TEST_F(Contacts, KinematicBodiesMeetNeitherStaticGeometryNorEachOther) {
    EventLog* wallLog = Log(Box("Wall", Vector3(0.0f), Vector3(1.0f)));
    SphereCollider* a = Sphere("A", Vector3(-2.0f, 0.0f, 0.0f));
    Rigidbody* bodyA = Body(a, 1.0f, true);
    SphereCollider* b = Sphere("B", Vector3(2.0f, 0.0f, 0.0f));
    Rigidbody* bodyB = Body(b, 1.0f, true);
    EventLog* logA = Log(a);
    // Each sphere moves 0.1 per step for 20 steps, from 2 units out to the origin. Both end inside
    // the wall and inside each other, so any contact between them would have had to show up.
    for (int i = 1; i <= 20; ++i) {
        bodyA->MovePosition(Vector3(-2.0f + 0.1f * i, 0.0f, 0.0f));
        bodyB->MovePosition(Vector3(2.0f - 0.1f * i, 0.0f, 0.0f));
        Steps(1);
    }
    EXPECT_NEAR(a->transform()->position().x, 0.0f, 1e-4f) << "nothing stopped it";
    EXPECT_TRUE(wallLog->lines.empty());
    EXPECT_TRUE(logA->lines.empty());
}

// The parameter is the time in seconds that both bodies stand still before the push begins.
class KinematicPush : public Contacts, public ::testing::WithParamInterface<float> {};

// Pushed at once, or after both have stood still long enough for the ball to fall asleep.
TEST_P(KinematicPush, KinematicBodyPushesDynamicOne) {
    Ground();
    GameObject* pusher = Object("Pusher", Vector3(-2.0f, 0.5f, 0.0f));
    pusher->AddComponent<BoxCollider>();
    Rigidbody* pusherBody = Body(pusher->transform(), 1.0f, true);
    SphereCollider* ball = Sphere("Ball", Vector3(0.0f, 0.5f, 0.0f));
    Rigidbody* ballBody = Body(ball);
    EventLog* ballLog = Log(ball);
    Seconds(GetParam());
    // Holds for the 3 s case only; with no wait the ball has had no time to fall asleep, and the
    // push is then tested on an awake body.
    if (GetParam() > 2.5f) {
        ASSERT_TRUE(ballBody->IsSleeping());
    }
    // The pusher covers 50 * 0.05 = 2.5 units and ends with its centre at 0.5, beyond where the
    // ball stood. Small steps through MovePosition let it sweep into the ball and drive it on,
    // with one lasting contact instead of several.
    for (int i = 1; i <= 50; ++i) {
        pusherBody->MovePosition(Vector3(-2.0f + 0.05f * i, 0.5f, 0.0f));
        Steps(1);
    }
    EXPECT_EQ(ballLog->Count("CollisionEnter Pusher"), 1);
    EXPECT_GT(ball->transform()->position().x, 0.9f) << "pushed ahead of the box";
}

// The suffix for each case must be unique and made of letters, digits or underscores, which a
// printed float such as 3.0 is not.
INSTANTIATE_TEST_SUITE_P(Physics, KinematicPush, ::testing::Values(0.0f, 3.0f),
                         [](const auto& info) { return info.param > 0.0f ? std::string("AfterStandingStill") : std::string("AtOnce"); });

TEST_F(Contacts, BodiesLeaveSafelyWhileTouching) {
    BoxCollider* floor = Ground("Floor");
    EventLog* floorLog = Log(floor);
    SphereCollider* ball = Sphere("Ball", Vector3(0.0f, 0.5f, 0.0f));
    Body(ball);
    SphereCollider* other = Sphere("Other", Vector3(3.0f, 0.5f, 0.0f));
    Body(other);
    Seconds(0.5f);
    ASSERT_EQ(floorLog->lines.size(), 2u);
    // Two ways of leaving are covered: this ball goes with its whole object, while the other loses
    // only its Rigidbody and keeps its collider.
    Destroy(ball->gameObject());
    Seconds(0.5f);
    DestroyImmediate(other->GetComponent<Rigidbody>());
    Seconds(0.5f);
    EXPECT_EQ(floorLog->lines.size(), 2u) << "leaving sends nothing";
    // The ray starts at height 3 and is 2.5 long, so it ends at 0.5. It can hit the top of a
    // resting ball at 1 but never reaches the floor at 0, which would otherwise answer for a
    // missing ball.
    EXPECT_FALSE(Physics::Raycast(Vector3(0.0f, 3.0f, 0.0f), -kUp, 2.5f))
        << "the ball is gone from the world";
    EXPECT_TRUE(Physics::Raycast(Vector3(3.0f, 3.0f, 0.0f), -kUp, 2.5f))
        << "the other ball is static geometry now";
}

TEST_F(Contacts, UnloadingASceneTakesItsBodiesOut) {
    Ground();
    // Builders are kept statically and outlive a test, so they are cleared here and again at the
    // end to keep this one from reaching other tests.
    SceneManager::ClearBuilders();
    SceneManager::RegisterBuilder("Level", [](Scene& s) {
        GameObject* ball = GameObject::Create("Ball", s);
        ball->transform()->SetPosition(Vector3(0.0f, 0.5f, 0.0f));
        ball->AddComponent<SphereCollider>();
        ball->AddComponent<Rigidbody>();
    });
    // Additive loading leaves the scene with the ground in place, so the ball has something to
    // rest on and only its own scene is unloaded later.
    SceneManager::LoadScene("Level", LoadSceneMode::Additive);
    Seconds(0.5f);
    ASSERT_TRUE(Physics::Raycast(Vector3(0.0f, 3.0f, 0.0f), -kUp, 2.5f));
    // The unload is asynchronous, so the world is stepped before the ray is cast again. As the ray
    // ends above the ground, a miss means the ball's body has left the physics world.
    SceneManager::UnloadSceneAsync("Level");
    Seconds(0.5f);
    EXPECT_FALSE(Physics::Raycast(Vector3(0.0f, 3.0f, 0.0f), -kUp, 2.5f));
    SceneManager::ClearBuilders();
}

}  // namespace
