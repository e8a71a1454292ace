// The contact between a capsule and a box in closed form, for Bullet's dispatcher. Bullet
// meets this pair with its general convex test (GJK), an iterative search that cost more
// than the rest of a runner's step; the pair's closest points have an exact answer: the
// point of the capsule's core segment nearest to the box's core, found piece by piece
// along the segment. Bullet's shapes are kept as they are: the capsule is its segment
// grown by its radius, the box its core (the half extents less the margin) grown by its
// margin, so edges and corners round off exactly as in the general test. A segment that
// reaches into the box's core has no closest points (it overlaps); that rare pair is left
// to the general test and its penetration solver.
#pragma once

#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>

#include "engine/math/math.h"

namespace engine::physics_detail {

/// Closest points of a segment and a box centred at the origin in the box's own axes.
struct SegmentBoxClosest {
    /// Distance between the segment and the box (0 when they meet).
    float distance = 0.0f;
    /// The nearest points: on the segment and on the box (where they meet, the same).
    Vector3 onSegment{0.0f};
    Vector3 onBox{0.0f};
    /// When a stretch of the segment lies at that distance (the segment runs parallel to
    /// a face), its other end, else onSegment again.
    Vector3 onSegmentEnd{0.0f};
};
SegmentBoxClosest ClosestSegmentBox(const Vector3& from, const Vector3& to, const Vector3& halfExtents);

/// Makes the capsule-box algorithm; register it for both orders of the pair.
class CapsuleBoxCreateFunc final : public btCollisionAlgorithmCreateFunc {
public:
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override;

private:
    btGjkEpaPenetrationDepthSolver _penetration;
};

/// Hands capsule-box pairs (either order) to `create`.
void RegisterCapsuleBox(btCollisionDispatcher& dispatcher, CapsuleBoxCreateFunc& create);

}  // namespace engine::physics_detail
