// Our Bullet world walks the bodies alone where Bullet walks every object, and leaves out
// work whose results nothing reads: bodies move to the bit as in Bullet's own world, while
// they pile up and fall asleep, are woken, joined, taken out and added, and while static
// geometry turns kinematic and moves.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include "engine/physics/bullet_state.h"

namespace physics_test {
namespace {

using engine::physics_detail::DynamicsWorld;
using engine::physics_detail::TargetMotionState;

// One scene in Bullet's world or in ours: a floor and rows of static crates, boxes and
// spheres dropped in a heap, two boxes joined by a cone-twist joint.
template <class World>
struct Heap {
    Heap() {
        world.setGravity(btVector3(0, -9.81f, 0));
        AddStatic(btVector3(0, -0.5f, 0), floor);
        for (int i = 0; i < 40; ++i) AddStatic(btVector3(-20.0f + i, 0.5f, (i % 2 ? 8.0f : -8.0f)), crate);
        for (int i = 0; i < 12; ++i) {
            btCollisionShape* shape = i % 3 == 0 ? static_cast<btCollisionShape*>(&ball) : &crate;
            AddDynamic(btVector3(0.3f * (i % 4), 1.0f + 1.1f * i, 0.2f * (i % 3)), *shape);
        }
        AddDynamic(btVector3(5, 1, 0), crate);
        AddDynamic(btVector3(6.2f, 1, 0), crate);
        btRigidBody& a = *bodies[bodies.size() - 2];
        btRigidBody& b = *bodies.back();
        joint = std::make_unique<btConeTwistConstraint>(
            a, b, btTransform(btQuaternion::getIdentity(), btVector3(0.6f, 0, 0)),
            btTransform(btQuaternion::getIdentity(), btVector3(-0.6f, 0, 0)));
        world.addConstraint(joint.get(), true);
    }
    ~Heap() {
        world.removeConstraint(joint.get());
        for (auto& body : bodies)
            if (body->isInWorld()) world.removeRigidBody(body.get());
    }
    btRigidBody& AddStatic(const btVector3& at, btCollisionShape& shape) { return Add(0.0f, at, shape); }
    btRigidBody& AddDynamic(const btVector3& at, btCollisionShape& shape) {
        btRigidBody& body = Add(1.0f, at, shape);
        body.setSleepingThresholds(0.1f, 0.1f);
        body.setRollingFriction(0.05f);
        body.setDamping(0.05f, 0.2f);
        return body;
    }
    btRigidBody& Add(float mass, const btVector3& at, btCollisionShape& shape) {
        auto motion = std::make_unique<TargetMotionState>();
        motion->target = btTransform(btQuaternion::getIdentity(), at);
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape.calculateLocalInertia(mass, inertia);
        auto body = std::make_unique<btRigidBody>(mass, motion.get(), &shape, inertia);
        world.addRigidBody(body.get());
        motions.push_back(std::move(motion));
        bodies.push_back(std::move(body));
        return *bodies.back();
    }
    // Static geometry that starts to move becomes kinematic, out of the world and back in.
    void MakeKinematic(btRigidBody& body) {
        world.removeRigidBody(&body);
        body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                               btCollisionObject::CF_KINEMATIC_OBJECT);
        body.forceActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(&body);
    }
    void Step() { world.stepSimulation(1.0f / 60.0f, 0, 1.0f / 60.0f); }

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btBoxShape floor{btVector3(30, 0.5f, 30)};
    btBoxShape crate{btVector3(0.5f, 0.5f, 0.5f)};
    btSphereShape ball{0.5f};
    World world{&dispatcher, &broadphase, &solver, &configuration};  // gone first
    std::vector<std::unique_ptr<TargetMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::unique_ptr<btConeTwistConstraint> joint;
};

// Every body's pose, velocities and activation state, as raw bits.
template <class World>
std::vector<unsigned char> StateOf(const Heap<World>& heap) {
    std::vector<unsigned char> out;
    auto add = [&out](const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        out.insert(out.end(), bytes, bytes + size);
    };
    for (const auto& body : heap.bodies) {
        const btTransform& pose = body->getWorldTransform();
        add(pose.getOrigin().m_floats, 3 * sizeof(btScalar));
        for (int row = 0; row < 3; ++row) add(pose.getBasis()[row].m_floats, 3 * sizeof(btScalar));
        add(body->getLinearVelocity().m_floats, 3 * sizeof(btScalar));
        add(body->getAngularVelocity().m_floats, 3 * sizeof(btScalar));
        const int state = body->getActivationState();
        add(&state, sizeof state);
    }
    return out;
}

TEST(DynamicsWorld, BodiesMoveToTheBitAsInBulletsOwnWorld) {
    Heap<btDiscreteDynamicsWorld> bullet;
    Heap<DynamicsWorld> ours;
    auto both = [&](auto&& change) {
        change(bullet);
        change(ours);
    };
    int asleep = 0;
    int woken = 0;
    for (int step = 1; step <= 1000; ++step) {
        if (step == 600) {
            // A crate of the row turns kinematic and slides into the heap, and a new one drops
            // on the heap, waking it.
            both([](auto& heap) { heap.MakeKinematic(*heap.bodies[5]); });
            both([](auto& heap) {
                heap.AddDynamic(
                    heap.bodies[46]->getWorldTransform().getOrigin() + btVector3(0.1f, 2.0f, 0.0f),
                    heap.crate);
            });
        }
        if (step == 700) {
            // One heap body leaves, the rest stays.
            both([](auto& heap) { heap.world.removeRigidBody(heap.bodies[47].get()); });
        }
        if (step >= 600) {
            both([step](auto& heap) {
                heap.motions[5]->target.setOrigin(btVector3(-4.0f + 0.01f * (step - 600), 0.5f, 0.2f));
            });
        }
        bullet.Step();
        ours.Step();
        if (step == 590) {
            for (const auto& body : ours.bodies)
                asleep += !body->isStaticOrKinematicObject() && body->getActivationState() == ISLAND_SLEEPING;
        }
        if (step == 640) {
            for (const auto& body : ours.bodies)
                woken += !body->isStaticOrKinematicObject() && body->isActive();
        }
        if (step % 30 == 0) {
            SCOPED_TRACE("after step " + std::to_string(step));
            const std::vector<unsigned char> expected = StateOf(bullet);
            const std::vector<unsigned char> got = StateOf(ours);
            ASSERT_EQ(expected.size(), got.size());
            ASSERT_EQ(0, std::memcmp(expected.data(), got.data(), expected.size()));
        }
    }
    // The heap had come to rest before it was woken again: the steps compared include
    // asleep ones and waking ones.
    EXPECT_GE(asleep, 8);
    EXPECT_GE(woken, 2);
}

}  // namespace
}  // namespace physics_test
