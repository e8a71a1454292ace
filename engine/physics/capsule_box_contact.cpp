#include "engine/physics/capsule_box_contact.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include "engine/physics/bullet_state.h"

namespace engine::physics_detail {

namespace {

// Below this gap between the cores the normal is no longer well defined from the closest
// points; the general test (with its penetration solver) takes the pair over.
constexpr float kCoreTouch = 1e-5f;

Vector3 ClampToBox(const Vector3& p, const Vector3& h) { return glm::clamp(p, -h, h); }

}  // namespace

// The squared distance from a point to the box is a sum over the axes of
// max(0, |x| - h)^2: along the segment it is convex and, between the points where the
// segment crosses a face's plane, one quadratic. The least of those quadratics, each
// taken over its own stretch, is the answer.
SegmentBoxClosest ClosestSegmentBox(const Vector3& from, const Vector3& to, const Vector3& h) {
    const Vector3 d = to - from;
    float cuts[8];
    int count = 0;
    cuts[count++] = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        if (d[axis] == 0.0f) continue;
        for (float side : {-1.0f, 1.0f}) {
            float t = (side * h[axis] - from[axis]) / d[axis];
            if (t > 0.0f && t < 1.0f) cuts[count++] = t;
        }
    }
    cuts[count++] = 1.0f;
    std::sort(cuts, cuts + count);

    SegmentBoxClosest best;
    float bestSquared = std::numeric_limits<float>::infinity();
    for (int i = 0; i + 1 < count; ++i) {
        const float low = cuts[i];
        const float high = cuts[i + 1];
        if (high < low) continue;
        // Which faces' planes the stretch lies beyond, read at its middle.
        const Vector3 middle = from + d * (0.5f * (low + high));
        float a = 0.0f;
        float b = 0.0f;
        for (int axis = 0; axis < 3; ++axis) {
            float side = middle[axis] > h[axis] ? 1.0f : middle[axis] < -h[axis] ? -1.0f : 0.0f;
            if (side == 0.0f) continue;
            a += d[axis] * d[axis];
            b += (from[axis] - side * h[axis]) * d[axis];
        }
        const bool flat = !(a > 0.0f);
        const float t = flat ? low : std::clamp(-b / a, low, high);
        const Vector3 onSegment = from + d * t;
        const Vector3 onBox = ClampToBox(onSegment, h);
        const Vector3 gap = onSegment - onBox;
        const float squared = glm::dot(gap, gap);
        // A flat stretch wins a tie with the end of the stretch before it.
        if (squared < bestSquared || (flat && squared > 0.0f && squared == bestSquared)) {
            bestSquared = squared;
            best.onSegment = onSegment;
            best.onBox = onBox;
            // A flat stretch outside the box runs parallel to the faces it lies beyond:
            // all of it is nearest.
            best.onSegmentEnd = flat && squared > 0.0f ? from + d * high : onSegment;
        }
    }
    best.distance = std::sqrt(bestSquared);
    return best;
}

namespace {

class CapsuleBoxAlgorithm final : public btActivatingCollisionAlgorithm {
public:
    CapsuleBoxAlgorithm(btPersistentManifold* manifold, const btCollisionAlgorithmConstructionInfo& info,
                        const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                        btConvexPenetrationDepthSolver* penetration)
        : btActivatingCollisionAlgorithm(info, body0, body1),
          _manifold(manifold),
          _penetration(penetration) {}

    ~CapsuleBoxAlgorithm() override {
        if (_ownManifold && _manifold) m_dispatcher->releaseManifold(_manifold);
    }

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& dispatchInfo, btManifoldResult* resultOut) override {
        if (!_manifold) {
            _manifold =
                m_dispatcher->getNewManifold(body0->getCollisionObject(), body1->getCollisionObject());
            _ownManifold = true;
        }
        resultOut->setPersistentManifold(_manifold);
        if (!Closed(body0, body1, resultOut)) General(body0, body1, dispatchInfo, resultOut);
        if (_ownManifold) resultOut->refreshContactPoints();
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;  // no continuous collision for this pair
    }

    void getAllContactManifolds(btManifoldArray& manifoldArray) override {
        if (_manifold && _ownManifold) manifoldArray.push_back(_manifold);
    }

private:
    // The closed form; false when the cores meet and the general test must decide.
    bool Closed(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                btManifoldResult* resultOut) {
        const bool capsuleFirst = body0->getCollisionShape()->getShapeType() == CAPSULE_SHAPE_PROXYTYPE;
        const btCollisionObjectWrapper* capsuleSide = capsuleFirst ? body0 : body1;
        const btCollisionObjectWrapper* boxSide = capsuleFirst ? body1 : body0;
        const auto* capsule = static_cast<const btCapsuleShape*>(capsuleSide->getCollisionShape());
        const auto* box = static_cast<const btBoxShape*>(boxSide->getCollisionShape());
        const btTransform& capsulePose = capsuleSide->getWorldTransform();
        const btTransform& boxPose = boxSide->getWorldTransform();

        const btVector3 axis =
            capsulePose.getBasis().getColumn(capsule->getUpAxis()) * capsule->getHalfHeight();
        const Vector3 from = FromBullet(boxPose.invXform(capsulePose.getOrigin() + axis));
        const Vector3 to = FromBullet(boxPose.invXform(capsulePose.getOrigin() - axis));
        const Vector3 core = FromBullet(box->getHalfExtentsWithoutMargin());
        const SegmentBoxClosest closest = ClosestSegmentBox(from, to, core);
        if (!(closest.distance > kCoreTouch)) return false;

        const btScalar radius = capsule->getRadius();
        const btScalar margin = box->getMargin();
        const btScalar threshold =
            _manifold->getContactBreakingThreshold() + resultOut->m_closestPointDistanceThreshold;
        const btScalar depth = closest.distance - radius - margin;
        if (!(depth < threshold)) return true;

        auto add = [&](const Vector3& onSegment) {
            const Vector3 onBox = ClampToBox(onSegment, core);
            const Vector3 gap = onSegment - onBox;
            const float length = glm::length(gap);
            if (!(length > kCoreTouch)) return;
            // From the box towards the capsule.
            const btVector3 normal = boxPose.getBasis() * ToBullet(gap / length);
            const btScalar pointDepth = length - radius - margin;
            if (capsuleFirst) {
                resultOut->addContactPoint(normal, boxPose(ToBullet(onBox)) + normal * margin, pointDepth);
            } else {
                resultOut->addContactPoint(-normal, boxPose(ToBullet(onSegment)) - normal * radius,
                                           pointDepth);
            }
        };
        add(closest.onSegment);
        if (closest.onSegmentEnd != closest.onSegment) add(closest.onSegmentEnd);
        return true;
    }

    // Bullet's own test for a pair of convex shapes, as its convex algorithm runs it.
    void General(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                 const btDispatcherInfo& dispatchInfo, btManifoldResult* resultOut) {
        const auto* shape0 = static_cast<const btConvexShape*>(body0->getCollisionShape());
        const auto* shape1 = static_cast<const btConvexShape*>(body1->getCollisionShape());
        btVoronoiSimplexSolver simplex;
        btGjkPairDetector gjk(shape0, shape1, &simplex, _penetration);
        gjk.setMinkowskiA(shape0);
        gjk.setMinkowskiB(shape1);
        btGjkPairDetector::ClosestPointInput input;
        const btScalar reach = shape0->getMargin() + shape1->getMargin() +
                               _manifold->getContactBreakingThreshold() +
                               resultOut->m_closestPointDistanceThreshold;
        input.m_maximumDistanceSquared = reach * reach;
        input.m_transformA = body0->getWorldTransform();
        input.m_transformB = body1->getWorldTransform();
        gjk.getClosestPoints(input, *resultOut, dispatchInfo.m_debugDraw);
    }

    btPersistentManifold* _manifold = nullptr;
    btConvexPenetrationDepthSolver* _penetration = nullptr;
    bool _ownManifold = false;
};

// Bullet's pool hands out blocks as large as its own largest algorithm.
static_assert(sizeof(CapsuleBoxAlgorithm) <= sizeof(btConvexConvexAlgorithm));

}  // namespace

btCollisionAlgorithm* CapsuleBoxCreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0,
    const btCollisionObjectWrapper* body1) {
    void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CapsuleBoxAlgorithm));
    return new (memory) CapsuleBoxAlgorithm(info.m_manifold, info, body0, body1, &_penetration);
}

void RegisterCapsuleBox(btCollisionDispatcher& dispatcher, CapsuleBoxCreateFunc& create) {
    dispatcher.registerCollisionCreateFunc(CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &create);
    dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE, &create);
}

}  // namespace engine::physics_detail
