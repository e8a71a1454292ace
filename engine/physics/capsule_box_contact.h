// The capsule-box pair for Bullet's dispatcher: Bullet's own general convex test (GJK, as
// its convex algorithm runs it for this pair), skipped in a step where neither shape moved.
// The test is a function of the two poses alone, so the contact it found the step before
// is found again, to the bit; a runner standing still on the ground, or a figure at rest on
// the track beside one that moves, then costs a comparison of two poses. Nor does the test
// run for a pair certainly farther apart than the manifold keeps a point (the broadphase's
// grown bounds keep many such pairs): it would leave nothing.
#pragma once

#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>

namespace engine::physics_detail {

/// Makes the capsule-box algorithm; RegisterCapsuleBox hands it both orders of the pair.
class CapsuleBoxCreateFunc final : public btCollisionAlgorithmCreateFunc {
public:
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override;
    /// The size of the algorithm, for Bullet's pool of them.
    static int AlgorithmSize();

private:
    // Bullet's default penetration solver for convex pairs; it keeps no state.
    btGjkEpaPenetrationDepthSolver _penetration;
};

void RegisterCapsuleBox(btCollisionDispatcher& dispatcher, CapsuleBoxCreateFunc& create);

}  // namespace engine::physics_detail
