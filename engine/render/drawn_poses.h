// Drawn poses: where a frame shows a transform that moves in fixed steps (a body the
// physics world moves, a camera that follows in FixedUpdate). Frames come faster than
// steps, by far in slow motion, so a frame drawn between two steps shows such a
// transform between its poses after those two steps, by the share of a step that has
// passed since the last one (the accumulator); the picture then runs one step behind
// the simulation, smoothly, at every time scale.
//
// A service of the Physics phase, run after the physics world: after every fixed step it
// keeps the world matrix of each transform drawn lately. It only reads transforms and
// never changes a component, so a run draws the same game whether it is drawn or not.
// A transform is followed from the first frame that asks for it and forgotten once a few
// steps pass without a frame asking; what was moved since the last step (a tween, a frame
// update) and a transform followed for less than a step are drawn where they are.
#pragma once

#include <unordered_map>

#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/math/math.h"

namespace engine {

class DrawnPoses final : public WorldService {
public:
    /// The service of `world`, or nullptr.
    [[nodiscard]] static DrawnPoses* Of(const World& world);

    /// Keeps the poses of the followed transforms after a fixed step.
    void Run(float deltaTime) override;

    /// The world matrix to draw `t` with at this moment of `world`.
    [[nodiscard]] Matrix4 WorldMatrix(const World& world, const Transform& t);

    /// Off: every transform is drawn where it is (the history is still kept).
    void SetInterpolate(bool on) { _interpolate = on; }
    [[nodiscard]] bool interpolate() const { return _interpolate; }

    /// Rigid pose and axis scales of a world matrix (transforms carry no shear).
    struct Pose {
        Vector3 position{0.0f};
        Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
        Vector3 scale{1.0f};
    };
    struct Followed {
        Ref<Transform> transform;
        Matrix4 previous{1.0f};
        Matrix4 current{1.0f};
        Pose previousPose, currentPose;
        bool hasPrevious = false;
        int unasked = 0;  // steps since a frame last asked
    };
    static Pose Decompose(const Matrix4& m);
    static Matrix4 Compose(const Pose& p);

private:
    std::unordered_map<const Transform*, Followed> _followed;
    bool _interpolate = true;
};

/// The world matrix to draw `t` with: interpolated by the world's DrawnPoses, or the
/// transform's own when the world has none.
[[nodiscard]] Matrix4 DrawnWorldMatrix(const World& world, const Transform& t);

void RegisterDrawnPoses();

}  // namespace engine
