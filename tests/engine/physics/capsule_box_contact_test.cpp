// The capsule-box pair skips Bullet's convex test in a step where neither shape moved: the
// bodies move to the bit as with Bullet's own algorithm, and a pair whose shape did move
// (either one) is tested again.
#include "engine/physics/capsule_box_contact.h"

#include <cstring>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include "tests/engine/physics/physics_scene.h"

namespace physics_test {
namespace {

// A Bullet world of capsules (some falling, some at rest from the start, one pushed along)
// on a tilted box and a flat one, with Bullet's algorithm for the pair or with ours.
struct CapsuleDrop {
    explicit CapsuleDrop(bool ours) {
        if (ours) engine::physics_detail::RegisterCapsuleBox(dispatcher, create);
        world.setGravity(btVector3(0, -9.81f, 0));
        AddStatic(btTransform(btQuaternion(btVector3(0, 0, 1), 0.3f), btVector3(0, 0, 0)));
        AddStatic(btTransform(btQuaternion::getIdentity(), btVector3(12, -1, 0)));
        for (int i = 0; i < 6; ++i) {
            btTransform at(btQuaternion(btVector3(1, 0, 0), 0.4f * i),
                           btVector3(-3.0f + i, 2.0f + 0.5f * i, 0.3f * i));
            AddCapsule(at, true);
        }
        // Upright on the flat box, already touching it.
        for (int i = 0; i < 3; ++i)
            AddCapsule(btTransform(btQuaternion::getIdentity(), btVector3(10.0f + 2 * i, 0.5f, 0)), i == 0);
    }
    ~CapsuleDrop() {
        for (auto& body : bodies) world.removeRigidBody(body.get());
    }
    void AddStatic(const btTransform& at) {
        auto body = std::make_unique<btRigidBody>(0.0f, nullptr, &box);
        body->setWorldTransform(at);
        world.addRigidBody(body.get());
        bodies.push_back(std::move(body));
    }
    void AddCapsule(const btTransform& at, bool awake) {
        btVector3 inertia;
        capsule.calculateLocalInertia(1.0f, inertia);
        auto body = std::make_unique<btRigidBody>(1.0f, nullptr, &capsule, inertia);
        body->setWorldTransform(at);
        world.addRigidBody(body.get());
        if (!awake) body->setActivationState(ISLAND_SLEEPING);
        bodies.push_back(std::move(body));
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) {
            // One capsule is pushed along the flat box now and then, so it both moves and rests.
            if (i % 50 == 0) bodies.back()->setLinearVelocity(btVector3(0.5f, 0, 0));
            bodies.back()->activate(true);
            world.stepSimulation(0.02f, 0, 0.02f);
        }
    }
    btDefaultCollisionConfiguration configuration{[] {
        btDefaultCollisionConstructionInfo info;
        info.m_customCollisionAlgorithmMaxElementSize =
            engine::physics_detail::CapsuleBoxCreateFunc::AlgorithmSize();
        return info;
    }()};
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    engine::physics_detail::CapsuleBoxCreateFunc create;
    btBoxShape box{btVector3(5.0f, 0.5f, 3.0f)};
    btCapsuleShape capsule{0.4f, 1.2f};
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};  // gone first
    std::vector<std::unique_ptr<btRigidBody>> bodies;
};

TEST(CapsuleBoxContact, BodiesMoveToTheBitAsWithBulletsOwnTest) {
    CapsuleDrop bullet(false);
    CapsuleDrop ours(true);
    for (int round = 0; round < 6; ++round) {
        bullet.Steps(50);
        ours.Steps(50);
        for (std::size_t i = 0; i < bullet.bodies.size(); ++i) {
            const btTransform& a = bullet.bodies[i]->getWorldTransform();
            const btTransform& b = ours.bodies[i]->getWorldTransform();
            SCOPED_TRACE("body " + std::to_string(i) + " after " + std::to_string(50 * (round + 1)) +
                         " steps");
            bool same =
                std::memcmp(a.getOrigin().m_floats, b.getOrigin().m_floats, 3 * sizeof(btScalar)) == 0;
            for (int row = 0; row < 3; ++row)
                same = same && std::memcmp(a.getBasis()[row].m_floats, b.getBasis()[row].m_floats,
                                           3 * sizeof(btScalar)) == 0;
            EXPECT_TRUE(same) << a.getOrigin().x() << " " << a.getOrigin().y() << " " << a.getOrigin().z()
                              << " against " << b.getOrigin().x() << " " << b.getOrigin().y() << " "
                              << b.getOrigin().z();
        }
    }
    // The first capsule stood on the flat box from the start: the steps compared include still ones.
    EXPECT_NEAR(ours.bodies[8]->getWorldTransform().getOrigin().y(), 0.5f, 0.02f);
    EXPECT_LT(ours.bodies[8]->getLinearVelocity().length(), 0.01f);
}

// A runner standing still on a block is held up by it; when the block alone moves down
// (the runner did not move), the runner drops onto it. The block moved once before the
// runner came to rest, and moves less than its bounds' margin, so Bullet meets the two as
// the same pair throughout.
TEST_F(PhysicsTest, ARunnerStandingStillFallsWhenTheBlockUnderItMovesAway) {
    BoxCollider* block = Box("Block", Vector3(0.0f, -0.6f, 0.0f), Vector3(2.0f, 1.0f, 2.0f));
    Steps(1);
    block->transform()->SetPosition(Vector3(0.0f, -0.5f, 0.0f));
    Steps(1);
    CapsuleCollider* runner = Runner("Runner", Vector3(0.0f, 0.0f, 0.0f));
    Seconds(1.0f);
    EXPECT_NEAR(runner->transform()->position().y, 0.0f, 0.02f);
    block->transform()->SetPosition(Vector3(0.0f, -0.8f, 0.0f));
    Seconds(0.5f);
    EXPECT_NEAR(runner->transform()->position().y, -0.3f, 0.02f);
}

}  // namespace
}  // namespace physics_test
