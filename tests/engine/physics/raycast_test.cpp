/*
 * Casts rays into small scenes and checks which collider comes back, at what distance, and when
 * nothing does. The fixture owns the world, so a test places colliders through its helpers, steps
 * where bodies must settle or transforms must be followed, then queries through the static Physics
 * calls. Two parameterised suites run one scene over a table: one sets the global trigger setting
 * against the per-call choice, the other hides a crate in different ways and expects the ground
 * behind it. The last test stands outside the fixture to query with no world at all.
 */
#include <functional>

#include "engine/core/log.h"
#include "tests/engine/physics/physics_scene.h"

using namespace engine;
using physics_test::PhysicsTest;

namespace {

class Raycast : public PhysicsTest {};

TEST_F(Raycast, DownFromAboveFindsTaggedGroundAndItsDistance) {
    BoxCollider* ground = Ground();
    Box("Crate", Vector3(4.0f, 0.5f, 0.0f), Vector3(1.0f));
    Steps(1);
    RaycastHit hit;
    // The direction has length 2 on purpose: the distance must come back in world units, 5 from y
    // = 5 down to the top at y = 0, not as 2.5 multiples of the vector passed in.
    ASSERT_TRUE(Physics::Raycast(Vector3(0.0f, 5.0f, 0.0f), Vector3(0.0f, -2.0f, 0.0f), 10.0f, hit));
    EXPECT_EQ(hit.collider, ground);
    EXPECT_TRUE(hit.collider->CompareTag("Ground"));
    EXPECT_EQ(hit.transform(), ground->transform());
    EXPECT_EQ(hit.rigidbody(), nullptr);
    EXPECT_NEAR(hit.distance, 5.0f, 1e-3f);
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);

    // A ray of 4.9 from y = 5 ends at y = 0.1, just short of the ground's top face.
    EXPECT_FALSE(Physics::Raycast(Vector3(0.0f, 5.0f, 0.0f), -kUp, 4.9f, hit))
        << "the ground lies beyond the ray";
    // The crate is 1 high and centred at y = 0.5, so its top is at y = 1 and the hit is 5 - 1 = 4
    // away.
    ASSERT_TRUE(Physics::Raycast(Vector3(4.0f, 5.0f, 0.0f), -kUp, 10.0f, hit));
    EXPECT_FALSE(hit.collider->CompareTag("Ground")) << "the nearest hit is the crate on the ground";
    EXPECT_NEAR(hit.distance, 4.0f, 1e-3f);
}

TEST_F(Raycast, FromInsideACapsuleDoesNotReportThatCapsule) {
    Ground();
    GameObject* runner = Object("Runner", Vector3(0.0f));
    auto* capsule = runner->AddComponent<CapsuleCollider>();
    capsule->SetCenter(Vector3(0.0f, 1.0f, 0.0f));
    Rigidbody* body = Body(capsule);
    body->SetConstraints(RigidbodyConstraints::FreezeRotation);
    Seconds(0.5f);
    RaycastHit hit;
    // One unit above the object's origin is the capsule's own centre, so both rays below start
    // inside it.
    Vector3 inside = runner->transform()->position() + Vector3(0.0f, 1.0f, 0.0f);
    ASSERT_TRUE(Physics::Raycast(inside, -kUp, 3.0f, hit));
    EXPECT_TRUE(hit.collider->CompareTag("Ground"));
    // The tolerance is wider than for static boxes because the height comes from a simulated body
    // at rest on the ground.
    EXPECT_NEAR(hit.distance, 1.0f, 0.02f);
    EXPECT_FALSE(Physics::Raycast(inside, kUp, 3.0f, hit)) << "nothing above but the capsule itself";
    // Starting 3 units behind the axis, the ray meets the side at 3 - 0.5 = 2.5, the capsule
    // keeping its default radius.
    ASSERT_TRUE(Physics::Raycast(inside + Vector3(0.0f, 0.0f, -3.0f), kForward, 5.0f, hit))
        << "from outside it is hit";
    EXPECT_EQ(hit.collider, capsule);
    EXPECT_EQ(hit.rigidbody(), body);
    EXPECT_NEAR(hit.distance, 2.5f, 0.01f);
}

// UseGlobal follows globalHitsTriggers, while Ignore and Collide override it for the one call.
struct TriggerCase {
    const char* name;
    bool globalHitsTriggers;
    QueryTriggerInteraction interaction;
    bool expectTrigger;
};

class RaycastTriggers : public Raycast, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(RaycastTriggers, FollowTheGlobalSettingUnlessTold) {
    Ground();
    Box("Gate", Vector3(0.0f, 1.0f, 0.0f), Vector3(2.0f), true);
    EXPECT_TRUE(Physics::queriesHitTriggers()) << "the engine's default";
    // Nothing here sets this back, so the check above also fails if a value from an earlier case
    // is still in force.
    Physics::SetQueriesHitTriggers(GetParam().globalHitsTriggers);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(0.0f, 5.0f, 0.0f), -kUp, 10.0f, hit, GetParam().interaction));
    EXPECT_EQ(hit.collider->gameObject()->name() == "Gate", GetParam().expectTrigger);
    // The gate's top is at y = 2, 3 below the start; when the trigger is skipped the ray goes on
    // to the ground, 5 below.
    EXPECT_NEAR(hit.distance, GetParam().expectTrigger ? 3.0f : 5.0f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Physics, RaycastTriggers,
    ::testing::Values(TriggerCase{"Default", true, QueryTriggerInteraction::UseGlobal, true},
                      TriggerCase{"Ignore", true, QueryTriggerInteraction::Ignore, false},
                      TriggerCase{"GlobalOff", false, QueryTriggerInteraction::UseGlobal, false},
                      TriggerCase{"GlobalOffCollide", false, QueryTriggerInteraction::Collide, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Each case takes the crate out of the ray's reach in its own way; one destroys it, so the pointer
// must not be used after hide has run.
struct HiddenCase {
    const char* name;
    std::function<void(BoxCollider& crate)> hide;
};

class RaycastHidden : public Raycast, public ::testing::WithParamInterface<HiddenCase> {};

TEST_P(RaycastHidden, CratesOutOfTheWorldOrOutOfTheMaskAreNotHit) {
    Ground();
    BoxCollider* crate = Box("Crate", Vector3(0.0f, 0.5f, 0.0f), Vector3(1.0f));
    RaycastHit hit;
    // The crate has to be hit first, or the second ray would prove nothing about hiding it.
    ASSERT_TRUE(Physics::Raycast(Vector3(0.0f, 5.0f, 0.0f), -kUp, 10.0f, hit));
    ASSERT_EQ(hit.collider, crate);
    GetParam().hide(*crate);
    ASSERT_TRUE(Physics::Raycast(Vector3(0.0f, 5.0f, 0.0f), -kUp, 10.0f, hit))
        << "takes effect without a step";
    EXPECT_TRUE(hit.collider->CompareTag("Ground"));
}

INSTANTIATE_TEST_SUITE_P(
    Physics, RaycastHidden,
    ::testing::Values(HiddenCase{"Disabled", [](BoxCollider& c) { c.SetEnabled(false); }},
                      HiddenCase{"Inactive", [](BoxCollider& c) { c.gameObject()->SetActive(false); }},
                      HiddenCase{
                          "IgnoreRaycastLayer",
                          [](BoxCollider& c) { c.gameObject()->SetLayer(Physics::kIgnoreRaycastLayer); }},
                      HiddenCase{"Destroyed", [](BoxCollider& c) { DestroyImmediate(c.gameObject()); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Raycast, LayerMaskSelectsLayers) {
    Ground();
    BoxCollider* crate = Box("Crate", Vector3(0.0f, 0.5f, 0.0f), Vector3(1.0f));
    crate->gameObject()->SetLayer(8);
    RaycastHit hit;
    // The mask holds one bit per layer. The ground lies under the same ray but is not on layer 8,
    // and neither object is on layer 9, so the second query finds nothing.
    ASSERT_TRUE(Physics::Raycast(Vector3(0.0f, 5.0f, 0.0f), -kUp, hit, 10.0f, 1 << 8));
    EXPECT_EQ(hit.collider, crate);
    EXPECT_FALSE(Physics::Raycast(Vector3(0.0f, 5.0f, 0.0f), -kUp, 10.0f, 1 << 9));
}

TEST_F(Raycast, ScaledColliderMovedWithItsParentIsHitWhereItIs) {
    GameObject* rig = Object("Rig", Vector3(0.0f));
    BoxCollider* block = Box("Block", Vector3(0.0f), Vector3(1.0f), false, rig->transform());
    block->transform()->SetLocalScale(Vector3(2.0f, 3.0f, 2.0f));
    block->SetCenter(Vector3(0.0f, 0.5f, 0.0f));
    Steps(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(0.0f, 10.0f, 0.0f), -kUp, 20.0f, hit));
    EXPECT_NEAR(hit.point.y, 3.0f, 1e-3f) << "centre 0.5 and half height 0.5, both scaled by 3";

    // Only the parent moves. The block's width of 1, scaled by 2, then covers x from 4 to 6, which
    // the rays at 5.9 and 6.1 bracket.
    rig->transform()->SetPosition(Vector3(5.0f, 0.0f, 0.0f));
    Steps(1);
    EXPECT_FALSE(Physics::Raycast(Vector3(0.0f, 10.0f, 0.0f), -kUp, 20.0f));
    ASSERT_TRUE(Physics::Raycast(Vector3(5.9f, 10.0f, 0.0f), -kUp, 20.0f, hit)) << "2 wide around x = 5";
    EXPECT_EQ(hit.collider, block);
    EXPECT_FALSE(Physics::Raycast(Vector3(6.1f, 10.0f, 0.0f), -kUp, 20.0f));
}

// Physics follows only the transforms that moved: a block moved with its parent, left
// still until Bullet puts it to sleep, then moved again, and its sibling moved on its own,
// are each hit where they are at every turn.
TEST_F(Raycast, BlocksMovedAgainAfterStandingStillAreHitWhereTheyAre) {
    GameObject* rig = Object("Rig", Vector3(0.0f));
    BoxCollider* block = Box("Block", Vector3(0.0f), Vector3(1.0f), false, rig->transform());
    BoxCollider* sibling = Box("Sibling", Vector3(0.0f, 0.0f, 5.0f), Vector3(1.0f), false, rig->transform());
    // A miss gives nullptr, so one comparison covers both what is hit and what must be empty.
    auto hitsAt = [&](float x, float z) -> Collider* {
        RaycastHit hit;
        return Physics::Raycast(Vector3(x, 10.0f, z), -kUp, 20.0f, hit) ? hit.collider : nullptr;
    };
    Steps(1);
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        // The rig goes to x = 3, 6 and 9; the blocks are 1 wide, so the place left behind, 3 units
        // back, must be clear.
        const float x = 3.0f * static_cast<float>(round);
        rig->transform()->SetPosition(Vector3(x, 0.0f, 0.0f));
        Steps(1);
        EXPECT_EQ(hitsAt(x, 0.0f), block);
        EXPECT_EQ(hitsAt(x, 5.0f), sibling);
        EXPECT_EQ(hitsAt(x - 3.0f, 0.0f), nullptr);
        Steps(5);  // long enough to sleep
        // Now the sibling moves without its parent, from z = 5 to z = 8, far enough to leave its
        // old place empty.
        sibling->transform()->SetLocalPosition(Vector3(0.0f, 0.0f, 8.0f));
        Steps(1);
        EXPECT_EQ(hitsAt(x, 8.0f), sibling);
        EXPECT_EQ(hitsAt(x, 5.0f), nullptr);
        EXPECT_EQ(hitsAt(x, 0.0f), block) << "the block beside it stays";
        // Restores the layout the next round expects, then lets everything stand still again
        // before the rig moves.
        sibling->transform()->SetLocalPosition(Vector3(0.0f, 0.0f, 5.0f));
        Steps(5);
    }
}

// The ground is straight below the start, so the miss comes from the direction alone.
TEST_F(Raycast, ZeroDirectionFindsNothing) {
    Ground();
    EXPECT_FALSE(Physics::Raycast(Vector3(0.0f, 5.0f, 0.0f), Vector3(0.0f), 10.0f));
}

// A plain TEST, since the fixture would create a World and the error would not be logged.
TEST(RaycastWithoutWorld, LogsAnErrorAndFindsNothing) {
    LogCapture capture;
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast(Vector3(0.0f), -kUp, 10.0f, hit));
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "Physics.Raycast needs a running World."));
}

}  // namespace
