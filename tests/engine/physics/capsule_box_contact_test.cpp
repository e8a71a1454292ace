// The closed-form capsule-box contact: its geometry on its own, the same contacts as
// Bullet's general convex test over many poses, and what a player meets with it: a runner
// that stands on the ground without drifting, and a capsule lying on a box that stays there.
#include "engine/physics/capsule_box_contact.h"

#include <cmath>
#include <memory>
#include <random>

#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include "tests/engine/physics/physics_scene.h"

namespace physics_test {
namespace {

using engine::physics_detail::ClosestSegmentBox;

struct SegmentCase {
    const char* what;
    Vector3 from, to;
    float distance;
    Vector3 onSegment, onBox, onSegmentEnd;
};

TEST(ClosestSegmentBox, FindsTheNearestPointsOfEachKindOfPlace) {
    const Vector3 h(1.0f, 0.5f, 2.0f);
    const SegmentCase cases[] = {
        {"upright above the top face",
         {0.2f, 3.0f, 0.1f},
         {0.2f, 1.5f, 0.1f},
         1.0f,
         {0.2f, 1.5f, 0.1f},
         {0.2f, 0.5f, 0.1f},
         {0.2f, 1.5f, 0.1f}},
        {"slanting past an edge",
         {2.0f, 3.0f, 0.0f},
         {4.0f, 1.0f, 0.0f},
         1.75f * std::sqrt(2.0f),
         {2.75f, 2.25f, 0.0f},
         {1.0f, 0.5f, 0.0f},
         {2.75f, 2.25f, 0.0f}},
        {"across a corner's reach",
         {3.0f, 3.0f, 5.0f},
         {4.0f, 4.0f, 6.0f},
         std::sqrt(4.0f + 6.25f + 9.0f),
         {3.0f, 3.0f, 5.0f},
         {1.0f, 0.5f, 2.0f},
         {3.0f, 3.0f, 5.0f}},
        {"lying along the top face",
         {-3.0f, 1.25f, 0.5f},
         {0.5f, 1.25f, 0.5f},
         0.75f,
         {-1.0f, 1.25f, 0.5f},
         {-1.0f, 0.5f, 0.5f},
         {0.5f, 1.25f, 0.5f}},
        {"through the box",
         {-3.0f, 0.0f, 0.0f},
         {3.0f, 0.0f, 0.0f},
         0.0f,
         {-1.0f, 0.0f, 0.0f},
         {-1.0f, 0.0f, 0.0f},
         {-1.0f, 0.0f, 0.0f}},
        {"a point beside a side face",
         {0.0f, 0.0f, -2.5f},
         {0.0f, 0.0f, -2.5f},
         0.5f,
         {0.0f, 0.0f, -2.5f},
         {0.0f, 0.0f, -2.0f},
         {0.0f, 0.0f, -2.5f}},
    };
    for (const SegmentCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = ClosestSegmentBox(c.from, c.to, h);
        EXPECT_NEAR(got.distance, c.distance, 1e-5f);
        const Vector3 gap = got.onSegment - got.onBox;
        EXPECT_NEAR(glm::length(gap), got.distance, 1e-5f);
        EXPECT_LE(glm::length(got.onBox - glm::clamp(got.onBox, -h, h)), 1e-6f) << "on the box";
        if (c.distance > 0.0f) {
            EXPECT_NEAR(glm::length(got.onSegment - c.onSegment), 0.0f, 1e-5f);
            EXPECT_NEAR(glm::length(got.onBox - c.onBox), 0.0f, 1e-5f);
            EXPECT_NEAR(glm::length(got.onSegmentEnd - c.onSegmentEnd), 0.0f, 1e-5f);
        }
    }
}

TEST(ClosestSegmentBox, TheNearestPointOfASlantingSegmentIsNearestOfAll) {
    const Vector3 h(1.0f, 0.5f, 2.0f);
    const Vector3 from(2.0f, 3.0f, -2.5f);
    const Vector3 to(4.0f, 1.0f, 1.0f);
    const auto got = ClosestSegmentBox(from, to, h);
    for (int i = 0; i <= 1000; ++i) {
        const Vector3 p = from + (to - from) * (static_cast<float>(i) / 1000.0f);
        EXPECT_GE(glm::length(p - glm::clamp(p, -h, h)), got.distance - 1e-5f) << "at " << i;
    }
}

// Two collision worlds, one with Bullet's general test for the pair and one with ours.
struct Pair {
    explicit Pair(bool closedForm) {
        if (closedForm) engine::physics_detail::RegisterCapsuleBox(dispatcher, create);
        capsuleObject.setCollisionShape(&capsule);
        boxObject.setCollisionShape(&box);
        world.addCollisionObject(&capsuleObject);
        world.addCollisionObject(&boxObject);
    }
    // The one contact point's distance and normal (from the box to the capsule).
    bool Contact(float& distance, btVector3& normal) {
        world.performDiscreteCollisionDetection();
        bool found = false;
        distance = 1e9f;
        for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
            const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
            for (int p = 0; p < manifold->getNumContacts(); ++p) {
                const btManifoldPoint& point = manifold->getContactPoint(p);
                if (point.getDistance() >= distance) continue;
                distance = point.getDistance();
                normal =
                    manifold->getBody0() == &boxObject ? -point.m_normalWorldOnB : point.m_normalWorldOnB;
                found = true;
            }
        }
        return found;
    }
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    engine::physics_detail::CapsuleBoxCreateFunc create;
    btCapsuleShape capsule{0.4f, 1.2f};
    btBoxShape box{btVector3(1.5f, 0.5f, 0.8f)};
    btCollisionObject capsuleObject;
    btCollisionObject boxObject;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};  // gone first
};

TEST(CapsuleBoxContact, MeetsAsBulletsGeneralTestDoesInEveryPose) {
    std::mt19937 random(27);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    int compared = 0;
    for (int i = 0; i < 400; ++i) {
        btQuaternion capsuleTurn(btVector3(unit(random), unit(random), unit(random)).normalized(),
                                 3.14159f * unit(random));
        btQuaternion boxTurn(btVector3(unit(random), unit(random), unit(random)).normalized(),
                             3.14159f * unit(random));
        // Near the box's surface, so most poses touch or nearly touch.
        btVector3 direction = btVector3(unit(random), unit(random), unit(random)).normalized();
        btVector3 at = direction * (1.0f + 0.8f * (unit(random) + 1.0f));
        float distances[2];
        btVector3 normals[2];
        bool found[2];
        for (int closed = 0; closed < 2; ++closed) {
            Pair pair(closed == 1);
            pair.capsuleObject.setWorldTransform(btTransform(capsuleTurn, at));
            pair.boxObject.setWorldTransform(btTransform(boxTurn, btVector3(0, 0, 0)));
            pair.world.updateAabbs();
            found[closed] = pair.Contact(distances[closed], normals[closed]);
        }
        SCOPED_TRACE(i);
        // Bullet's search stops within its own tolerance of the answer: near the edge of
        // the contact range one may report a point the other leaves out.
        if (found[0] != found[1]) {
            EXPECT_GT(found[0] ? distances[0] : distances[1], 0.015f);
            continue;
        }
        if (!found[0]) continue;
        ++compared;
        EXPECT_NEAR(distances[1], distances[0], 2e-3f);
        if (distances[0] > -0.3f) {
            EXPECT_GT(normals[1].dot(normals[0]), 0.999f);
        }
    }
    EXPECT_GT(compared, 100);
}

// A runner on a long track: with the general test, its contact with the ground drifted
// it a little sideways and along; it now runs exactly where it is moved.
TEST_F(PhysicsTest, ARunnerMovedAlongTheGroundStaysOnItsLine) {
    Ground();
    CapsuleCollider* capsule = Runner("Runner", Vector3(2.5f, 0.0f, -25.0f));
    auto* body = capsule->gameObject()->GetComponent<Rigidbody>();
    Steps(5);
    for (int i = 0; i < 500; ++i) {
        Vector3 at = capsule->transform()->position();
        body->MovePosition(Vector3(2.5f, at.y, at.z + 0.1f));
        world.Step(kStep);
    }
    const Vector3 end = capsule->transform()->position();
    EXPECT_NEAR(end.x, 2.5f, 1e-5f);
    EXPECT_NEAR(end.y, 0.0f, 1e-4f);
    EXPECT_NEAR(end.z, 25.0f, 2.5e-4f);  // what 500 float additions of 0.1 leave
}

// A capsule lying along a box's top face touches it along a line: it rests there level,
// neither sinking nor tipping about its middle.
TEST_F(PhysicsTest, ACapsuleLyingOnABoxRestsLevel) {
    Ground();
    auto* log = Object("Log", Vector3(0.0f, 0.5f, 0.0f))->AddComponent<CapsuleCollider>();
    log->SetRadius(0.4f);
    log->SetHeight(3.0f);
    log->SetDirection(0);
    Body(log, 5.0f);
    Seconds(3.0f);
    const Vector3 at = log->transform()->position();
    EXPECT_NEAR(at.y, 0.4f, 5e-3f);
    EXPECT_NEAR(at.x, 0.0f, 1e-2f);
    EXPECT_NEAR(at.z, 0.0f, 1e-2f);
    EXPECT_LT(Degrees(log->transform()->rotation()), 1.0f);
}

}  // namespace
}  // namespace physics_test
