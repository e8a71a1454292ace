// The capsule-box pair skips Bullet's convex test in a step where neither shape moved: the
// bodies move to the bit as with Bullet's own algorithm, and a pair whose shape did move
// (either one) is tested again.
#include "engine/physics/capsule_box_contact.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include "tests/engine/physics/physics_scene.h"

namespace physics_test {
namespace {

// Bullet's pool of algorithms with blocks that hold ours.
btDefaultCollisionConstructionInfo RoomForCapsuleBox() {
    btDefaultCollisionConstructionInfo info;
    info.m_customCollisionAlgorithmMaxElementSize =
        engine::physics_detail::CapsuleBoxCreateFunc::AlgorithmSize();
    return info;
}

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
    btDefaultCollisionConfiguration configuration{RoomForCapsuleBox()};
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

// A capsule and a box alone in a collision world, with Bullet's algorithm for the pair or
// with ours, and the manifold's points after each pose.
struct CapsuleNearBox {
    explicit CapsuleNearBox(bool ours) {
        if (ours) engine::physics_detail::RegisterCapsuleBox(dispatcher, create);
        capsuleObject.setCollisionShape(&capsule);
        boxObject.setCollisionShape(&box);
        world.addCollisionObject(&capsuleObject);
        world.addCollisionObject(&boxObject);
    }
    ~CapsuleNearBox() {
        world.removeCollisionObject(&capsuleObject);
        world.removeCollisionObject(&boxObject);
    }
    // Each point's distance and both positions, as raw bits.
    std::vector<btScalar> Points(const btTransform& capsulePose, const btTransform& boxPose) {
        capsuleObject.setWorldTransform(capsulePose);
        boxObject.setWorldTransform(boxPose);
        world.performDiscreteCollisionDetection();
        std::vector<btScalar> out;
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            for (int k = 0; k < m->getNumContacts(); ++k) {
                const btManifoldPoint& p = m->getContactPoint(k);
                out.push_back(p.getDistance());
                for (int axis = 0; axis < 3; ++axis) {
                    out.push_back(p.getPositionWorldOnA()[axis]);
                    out.push_back(p.getPositionWorldOnB()[axis]);
                }
            }
        }
        return out;
    }
    btDefaultCollisionConfiguration configuration{RoomForCapsuleBox()};
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    engine::physics_detail::CapsuleBoxCreateFunc create;
    btBoxShape box{btVector3(1.0f, 0.5f, 2.0f)};
    btCapsuleShape capsule{0.4f, 1.2f};
    btCollisionObject capsuleObject;
    btCollisionObject boxObject;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};  // gone first
};

// A pair may be well apart (its bounds are grown far past the shapes), just beyond the
// distance at which a manifold keeps a point, just within it, or touching: each gets the
// very points Bullet's own test gives it, on a face, at an edge and beside a turned box.
TEST(CapsuleBoxContact, PairsApartNearOrTouchingGetBulletsOwnPoints) {
    CapsuleNearBox bullet(false);
    CapsuleNearBox ours(true);
    const btScalar gaps[] = {-0.05f, 0.0f, 0.005f, 0.015f, 0.019f, 0.021f, 0.025f, 0.035f, 0.1f, 0.3f};
    struct Place {
        const char* name;
        btVector3 direction;   // from the box's centre toward the capsule, in the box's frame
        btScalar boxTurn;      // about the world's y axis
        btScalar capsuleTilt;  // about the world's z axis
    };
    const Place places[] = {
        {"above the top face", btVector3(0, 1, 0), 0.0f, 0.0f},
        {"beside a side face, tilted", btVector3(1, 0, 0), 0.0f, 0.5f},
        {"over an edge of a turned box", btVector3(1, 1, 0).normalized(), 0.7f, 0.2f},
    };
    int kept = 0;
    for (const Place& place : places) {
        const btTransform boxPose(btQuaternion(btVector3(0, 1, 0), place.boxTurn),
                                  btVector3(3.0f, -1.0f, 7.0f));
        for (btScalar gap : gaps) {
            // The capsule's nearest point lies `gap` beyond the box along the direction (for
            // an upright capsule on a face; a tilted one is nearer, which covers more cases).
            const btVector3 half = ours.box.getHalfExtentsWithMargin();
            btScalar reach = 0;
            for (int axis = 0; axis < 3; ++axis) reach += std::abs(place.direction[axis]) * half[axis];
            const btScalar capsuleReach = place.direction.y() != 0 ? 1.0f : 0.4f;
            const btVector3 centre = place.direction * (reach + gap + capsuleReach);
            const btTransform capsulePose(btQuaternion(btVector3(0, 0, 1), place.capsuleTilt),
                                          boxPose(centre));
            SCOPED_TRACE(std::string(place.name) + ", gap " + std::to_string(gap));
            const std::vector<btScalar> expected = bullet.Points(capsulePose, boxPose);
            const std::vector<btScalar> got = ours.Points(capsulePose, boxPose);
            ASSERT_EQ(expected.size(), got.size());
            if (!expected.empty()) {  // an empty vector's data() may be null, which memcmp may not take
                EXPECT_EQ(0, std::memcmp(expected.data(), got.data(), expected.size() * sizeof(btScalar)));
            }
            kept += expected.empty() ? 0 : 1;
        }
    }
    // The cases straddle the distance at which points are kept.
    EXPECT_GT(kept, 6);
    EXPECT_LT(kept, 24);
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
