/*
 * Runs a jointed chain of bones in two states: carried along by a living figure, and simulated as
 * loose bodies. SetUp builds the living state, a dynamic root with a live capsule above kinematic
 * bones whose colliders are off, and MakeRagdoll swaps those roles. The tests advance the world in
 * fixed steps and compare the transforms, and in places the bodies, with where the bones should
 * be. The bone list runs from the hips upward, and the joints and the gap checks rely on that
 * order.
 */
#include "tests/engine/physics/physics_scene.h"

using namespace engine;
using physics_test::PhysicsTest;

namespace {

// A figure as the game builds it: a root with a capsule and a dynamic body, and below it
// a chain of bones, each with a body (kinematic while alive) and a collider (off while
// alive), joined to the bone above.
class Ragdoll : public PhysicsTest {
protected:
    static constexpr float kBoneLength = 0.5f;

    void SetUp() override {
        Ground();
        root = Object("Figure", Vector3(0.0f));
        rootCollider = root->AddComponent<CapsuleCollider>();
        // Raised by 1 so that the object's origin is at the feet, which is why a standing figure
        // is expected at y = 0.
        rootCollider->SetCenter(Vector3(0.0f, 1.0f, 0.0f));
        rootCollider->SetRadius(0.3f);
        rootBody = Body(rootCollider);
        rootBody->SetConstraints(RigidbodyConstraints::FreezeRotation);
        Transform* parent = root->transform();
        Vector3 at(0.0f, 1.0f, 0.0f);
        for (const char* name : {"Hips", "Spine", "Head"}) {
            GameObject* bone = Object(name, at, parent);
            auto* collider = bone->AddComponent<CapsuleCollider>();
            collider->SetRadius(0.15f);
            collider->SetHeight(kBoneLength);
            // Shifted up by half its height, the capsule reaches from its own bone's origin to the
            // next one's: the hips cover y = 1.0 to 1.5.
            collider->SetCenter(Vector3(0.0f, kBoneLength * 0.5f, 0.0f));
            collider->SetEnabled(false);
            Rigidbody* body = Body(collider, 1.0f, true);
            // The first bone has nothing to hang from. For the others, back() is still the bone
            // above, because this bone is pushed only afterwards.
            if (!bones.empty()) {
                auto* joint = bone->AddComponent<CharacterJoint>();
                joint->SetConnectedBody(bones.back());
                joint->SetTwistLimits(-20.0f, 20.0f);
                joint->SetSwingLimits(30.0f, 30.0f);
            }
            bones.push_back(body);
            colliders.push_back(collider);
            parent = bone->transform();
            at += Vector3(0.0f, kBoneLength, 0.0f);
        }
    }

    // What DoRagdoll does: bone colliders on, root collider off, bones dynamic, root kinematic.
    void MakeRagdoll() {
        // The bone capsules sit on the axis of the root capsule, so leaving both switched on would
        // make them overlap.
        for (Collider* c : colliders) c->SetEnabled(true);
        rootCollider->SetEnabled(false);
        for (Rigidbody* b : bones) b->SetIsKinematic(false);
        // With its collider off, a dynamic root would fall through the ground and would not stay
        // at y = 0.
        rootBody->SetIsKinematic(true);
    }

    // Distance between the origins of bone i and the next one, kBoneLength when the joint holds.
    // With three bones, i may be 0 or 1.
    float Gap(int i) const {
        return glm::length(bones[i + 1]->transform()->position() - bones[i]->transform()->position());
    }

    GameObject* root = nullptr;
    CapsuleCollider* rootCollider = nullptr;
    Rigidbody* rootBody = nullptr;
    std::vector<Rigidbody*> bones;
    std::vector<Collider*> colliders;
};

TEST_F(Ragdoll, AliveBonesFollowTheRunningRoot) {
    Seconds(0.5f);
    EXPECT_NEAR(root->transform()->position().y, 0.0f, 0.02f) << "stands on the ground";
    // 25 moves of 0.1 bring the root to z = 2.5, and the bones must arrive there with it.
    for (int i = 1; i <= 25; ++i) {
        rootBody->MovePosition(Vector3(0.0f, 0.0f, 0.1f * i));
        Steps(1);
    }
    Steps(1);
    EXPECT_NEAR(bones[0]->transform()->position().z, 2.5f, 1e-3f);
    EXPECT_NEAR(bones[0]->position().z, 2.5f, 1e-3f) << "the kinematic body went along";
    EXPECT_NEAR(bones[2]->position().y, 2.0f, 0.02f);
}

TEST_F(Ragdoll, ThreeBonesMadeDynamicFallAndRestOnTheGroundStillJoined) {
    Seconds(0.5f);
    MakeRagdoll();
    bones[0]->AddForce(Vector3(0.0f, 0.0f, -2.0f), ForceMode::Impulse);
    float worstGap = 0.0f;
    for (int i = 0; i < 250; ++i) {
        Steps(1);
        for (int k = 0; k < 2; ++k) worstGap = std::max(worstGap, std::abs(Gap(k) - kBoneLength));
    }
    EXPECT_LT(worstGap, 0.05f) << "the joints hold the bones together";
    EXPECT_NEAR(root->transform()->position().y, 0.0f, 0.02f) << "the kinematic root stays";
    for (Rigidbody* bone : bones) {
        Vector3 p = bone->transform()->position();
        // A bone lying flat has its origin about one capsule radius, 0.15, above the ground, which
        // falls between these two bounds.
        EXPECT_LT(p.y, 0.4f) << bone->gameObject()->name() << " lies on the ground";
        EXPECT_GT(p.y, 0.05f) << bone->gameObject()->name() << " did not sink into it";
        EXPECT_LT(glm::length(bone->velocity()), 0.05f) << bone->gameObject()->name() << " is at rest";
    }
    Vector3 spread = bones[2]->transform()->position() - bones[0]->transform()->position();
    // A straight chain has hips and head 1.0 apart, so 0.8 leaves room for some bend.
    EXPECT_GT(std::hypot(spread.x, spread.z), 0.8f) << "the figure lies stretched out, not in a heap";
}

// The bones without live colliders are left out of the physics step while they follow the
// figure; one made dynamic later must hang from where its neighbours are now.
TEST_F(Ragdoll, BoneMadeDynamicAfterARunHangsFromItsNeighboursWhereTheyAre) {
    Seconds(0.5f);
    for (int i = 1; i <= 25; ++i) {
        rootBody->MovePosition(Vector3(0.0f, 0.0f, 0.1f * i));
        Steps(1);
    }
    // Only the spine comes alive; hips and head stay kinematic with their colliders off.
    colliders[1]->SetEnabled(true);
    bones[1]->SetIsKinematic(false);
    Seconds(0.5f);
    Vector3 spine = bones[1]->transform()->position();
    EXPECT_NEAR(spine.z, 2.5f, 0.05f) << "held at the hips the figure carried along";
    EXPECT_NEAR(spine.y, 1.5f, 0.1f);
}

TEST_F(Ragdoll, DestroyingTheFigureMidFallLeavesNothingBehind) {
    MakeRagdoll();
    Seconds(0.3f);
    Destroy(root);
    Seconds(0.5f);
    // The ray ends at y = 0.1, just above the ground's top, so only a leftover piece of the figure
    // could be hit.
    EXPECT_FALSE(Physics::Raycast(Vector3(0.0f, 3.0f, 0.0f), -kUp, 2.9f)) << "no bone left in the world";
}

}  // namespace
