#include "engine/render/drawn_poses.h"

#include <algorithm>
#include <memory>

#include <glm/gtc/matrix_transform.hpp>

namespace engine {
namespace {
// Steps in a row without a frame asking for a transform before it is no longer followed.
constexpr int kForgottenAfterSteps = 4;
}  // namespace
DrawnPoses::Pose DrawnPoses::Decompose(const Matrix4& m) {
    Pose p;
    p.position = Vector3(m[3]);
    glm::mat3 basis(m);
    for (int i = 0; i < 3; ++i) {
        p.scale[i] = glm::length(basis[i]);
        if (p.scale[i] > 0.0f) basis[i] /= p.scale[i];
    }
    p.rotation = glm::normalize(glm::quat_cast(basis));
    return p;
}

Matrix4 DrawnPoses::Compose(const Pose& p) {
    return glm::translate(Matrix4(1.0f), p.position) * glm::mat4_cast(p.rotation) *
           glm::scale(Matrix4(1.0f), p.scale);
}

DrawnPoses* DrawnPoses::Of(const World& world) { return world.GetService<DrawnPoses>(); }

void DrawnPoses::Run(float) {
    for (auto it = _followed.begin(); it != _followed.end();) {
        Followed& f = it->second;
        const Transform* t = f.transform.get();
        // A slow frame may take several steps; a transform no frame asks for goes.
        if (!t || ++f.unasked > kForgottenAfterSteps) {
            it = _followed.erase(it);
            continue;
        }
        f.previous = f.current;
        f.current = t->localToWorldMatrix();
        f.previousPose = f.currentPose;
        f.currentPose = Decompose(f.current);
        f.hasPrevious = true;
        ++it;
    }
}

Matrix4 DrawnPoses::WorldMatrix(const World& world, const Transform& t) {
    const Matrix4 now = t.localToWorldMatrix();
    auto [it, added] = _followed.try_emplace(&t);
    Followed& f = it->second;
    if (added || f.transform.get() != &t) {
        f = Followed{};
        f.transform = Ref<Transform>(const_cast<Transform*>(&t));
        f.current = now;
        f.currentPose = Decompose(now);
        return now;
    }
    f.unasked = 0;
    if (!_interpolate || !f.hasPrevious || f.previous == f.current) return now;
    const TimeState& time = world.time();
    if (!(time.fixedDeltaTime > 0.0f)) return now;
    const float share =
        std::clamp(static_cast<float>(time.fixedAccumulator / time.fixedDeltaTime), 0.0f, 1.0f);
    // What a frame moved since the step (a tween turning a camera that a step moved) is
    // drawn as it is; the rest between the two steps.
    Pose drawn = now == f.current ? f.currentPose : Decompose(now);
    if (drawn.position == f.currentPose.position)
        drawn.position = glm::mix(f.previousPose.position, f.currentPose.position, share);
    if (drawn.rotation == f.currentPose.rotation)
        drawn.rotation = Nlerp(f.previousPose.rotation, f.currentPose.rotation, share);
    return Compose(drawn);
}

Matrix4 DrawnWorldMatrix(const World& world, const Transform& t) {
    DrawnPoses* poses = DrawnPoses::Of(world);
    return poses ? poses->WorldMatrix(world, t) : t.localToWorldMatrix();
}

void RegisterDrawnPoses() {
    // Registered after the physics world, so it runs after the step has moved the bodies.
    World::RegisterServiceFactory(
        [](World& world) { world.AddService(ServicePhase::Physics, std::make_unique<DrawnPoses>()); });
}

}  // namespace engine
