#include "engine/physics/capsule_box_contact.h"

#include <cstring>
#include <new>
#include <utility>

#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btConvexShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

namespace engine::physics_detail {

namespace {

// A pose as twelve numbers (its basis rows and origin, without their unused fourth lanes),
// compared to the bit: a rounding of -0 to 0 could, in principle, steer the test another way.
struct PoseBits {
    btScalar values[12];
    void Keep(const btTransform& pose) {
        for (int row = 0; row < 3; ++row) std::memcpy(values + 3 * row, pose.getBasis()[row].m_floats, kRow);
        std::memcpy(values + 9, pose.getOrigin().m_floats, kRow);
    }
    [[nodiscard]] bool Same(const btTransform& pose) const {
        for (int row = 0; row < 3; ++row)
            if (std::memcmp(values + 3 * row, pose.getBasis()[row].m_floats, kRow) != 0) return false;
        return std::memcmp(values + 9, pose.getOrigin().m_floats, kRow) == 0;
    }
    static constexpr std::size_t kRow = 3 * sizeof(btScalar);
};

// Takes the one point the general test reports, to hand on and to keep.
struct KeptPoint final : btDiscreteCollisionDetectorInterface::Result {
    void setShapeIdentifiersA(int, int) override {}
    void setShapeIdentifiersB(int, int) override {}
    void addContactPoint(const btVector3& normalOnB, const btVector3& pointOnB, btScalar distance) override {
        found = true;
        normal = normalOnB;
        point = pointOnB;
        depth = distance;
    }
    bool found = false;
    btVector3 normal{0, 0, 0};
    btVector3 point{0, 0, 0};
    btScalar depth = 0;
};

// Rounding in the general test's sums stays far below this share of a unit.
constexpr btScalar kApartSlack = 0.01f;

// A distance that a capsule and a box are at least apart: the widest gap between the box
// and the capsule's extent along one of the box's own axes. Every distance the general test
// reports is one between points of the two shapes (the box's rounded by its margin, which
// lies inside the box), so it is never shorter.
btScalar GapAtLeast(const btCapsuleShape& capsule, const btTransform& capsulePose, const btBoxShape& box,
                    const btTransform& boxPose) {
    btVector3 half(0, 0, 0);
    half[capsule.getUpAxis()] = capsule.getHalfHeight();
    const btTransform local = boxPose.inverseTimes(capsulePose);
    const btVector3 end0 = local(half);
    const btVector3 end1 = local(-half);
    const btVector3 extent = box.getHalfExtentsWithMargin();
    const btScalar radius = capsule.getRadius();
    btScalar gap = -BT_LARGE_FLOAT;
    for (int axis = 0; axis < 3; ++axis) {
        const btScalar low = btMin(end0[axis], end1[axis]) - radius;
        const btScalar high = btMax(end0[axis], end1[axis]) + radius;
        gap = btMax(gap, btMax(low - extent[axis], -extent[axis] - high));
    }
    return gap;
}

// Whether the general test could report a point that a manifold keeps: Bullet's manifold
// drops every point farther apart than its breaking threshold.
bool MayTouch(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1, btScalar within) {
    const btCollisionObjectWrapper* capsule = body0;
    const btCollisionObjectWrapper* box = body1;
    if (capsule->getCollisionShape()->getShapeType() != CAPSULE_SHAPE_PROXYTYPE) std::swap(capsule, box);
    return GapAtLeast(*static_cast<const btCapsuleShape*>(capsule->getCollisionShape()),
                      capsule->getWorldTransform(), *static_cast<const btBoxShape*>(box->getCollisionShape()),
                      box->getWorldTransform()) <= within + kApartSlack;
}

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
        const auto* shape0 = static_cast<const btConvexShape*>(body0->getCollisionShape());
        const auto* shape1 = static_cast<const btConvexShape*>(body1->getCollisionShape());
        const btScalar reach = shape0->getMargin() + shape1->getMargin() +
                               _manifold->getContactBreakingThreshold() +
                               resultOut->m_closestPointDistanceThreshold;
        const btTransform& pose0 = body0->getWorldTransform();
        const btTransform& pose1 = body1->getWorldTransform();
        if (!(_known && reach == _reach && _pose0.Same(pose0) && _pose1.Same(pose1))) {
            _known = true;
            _reach = reach;
            _pose0.Keep(pose0);
            _pose1.Keep(pose1);
            _point = KeptPoint();
            // A pair the broadphase keeps for its grown bounds is mostly well apart: no
            // point of the test's would stay, so it need not run.
            const btScalar keeps =
                _manifold->getContactBreakingThreshold() + resultOut->m_closestPointDistanceThreshold;
            if (!MayTouch(body0, body1, keeps)) {
                if (_ownManifold) resultOut->refreshContactPoints();
                return;
            }
            btVoronoiSimplexSolver simplex;
            btGjkPairDetector gjk(shape0, shape1, &simplex, _penetration);
            gjk.setMinkowskiA(shape0);
            gjk.setMinkowskiB(shape1);
            btGjkPairDetector::ClosestPointInput input;
            input.m_maximumDistanceSquared = reach * reach;
            input.m_transformA = pose0;
            input.m_transformB = pose1;
            gjk.getClosestPoints(input, _point, dispatchInfo.m_debugDraw);
        }
        if (_point.found) resultOut->addContactPoint(_point.normal, _point.point, _point.depth);
        if (_ownManifold) resultOut->refreshContactPoints();
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;  // no body asks for continuous collision
    }

    void getAllContactManifolds(btManifoldArray& manifoldArray) override {
        if (_manifold && _ownManifold) manifoldArray.push_back(_manifold);
    }

private:
    btPersistentManifold* _manifold = nullptr;
    btConvexPenetrationDepthSolver* _penetration = nullptr;
    bool _ownManifold = false;
    // The kept result is keyed on the poses and the reach, not on the shapes' sizes: a collider
    // whose shape is rebuilt leaves the world and joins it again, which drops its pairs and
    // their algorithms with them.
    bool _known = false;  // the test has run: what it found for these poses is below
    btScalar _reach = 0;
    PoseBits _pose0{};
    PoseBits _pose1{};
    KeptPoint _point;
};

}  // namespace

btCollisionAlgorithm* CapsuleBoxCreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0,
    const btCollisionObjectWrapper* body1) {
    void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CapsuleBoxAlgorithm));
    return new (memory) CapsuleBoxAlgorithm(info.m_manifold, info, body0, body1, &_penetration);
}

int CapsuleBoxCreateFunc::AlgorithmSize() { return static_cast<int>(sizeof(CapsuleBoxAlgorithm)); }

void RegisterCapsuleBox(btCollisionDispatcher& dispatcher, CapsuleBoxCreateFunc& create) {
    dispatcher.registerCollisionCreateFunc(CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &create);
    dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE, &create);
}

}  // namespace engine::physics_detail
