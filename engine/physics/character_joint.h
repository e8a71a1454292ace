// CharacterJoint: a ball joint with a twist range and a swing cone, as between the bones
// of a ragdoll. It joins the Rigidbody on its own object to `connectedBody` (or to a fixed
// point in the world when there is none) at `anchor`, a point in its object's space.
//
// The pose the two bodies have when both are first live together is the joint's rest pose
// (for a ragdoll, the pose it was built in, before any animation): the limits are measured
// from there, about `axis` (twist) and `swingAxis` (swing 1) and the
// axis at right angles to both (swing 2), in the joint object's space, in degrees. The
// joint acts only while one of its bodies is dynamic; joined bodies never collide with
// each other. Needs a Rigidbody on its object; without one it waits and does nothing.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;
namespace physics_detail {
struct JointRecord;
struct WorldState;
}  // namespace physics_detail

class CharacterJoint final : public Component {
public:
    CharacterJoint() = default;
    ~CharacterJoint() override;

    [[nodiscard]] Rigidbody* connectedBody() const;
    void SetConnectedBody(Rigidbody* body);
    [[nodiscard]] const Vector3& anchor() const { return _anchor; }
    void SetAnchor(const Vector3& anchor);
    [[nodiscard]] const Vector3& axis() const { return _axis; }
    [[nodiscard]] const Vector3& swingAxis() const { return _swingAxis; }
    void SetAxes(const Vector3& axis, const Vector3& swingAxis);
    [[nodiscard]] float lowTwistLimit() const { return _lowTwistLimit; }
    [[nodiscard]] float highTwistLimit() const { return _highTwistLimit; }
    void SetTwistLimits(float low, float high);
    [[nodiscard]] float swing1Limit() const { return _swing1Limit; }
    [[nodiscard]] float swing2Limit() const { return _swing2Limit; }
    void SetSwingLimits(float swing1, float swing2);

    static void Describe(TypeBuilder<CharacterJoint>& t);

protected:
    void OnBecameLive() override;
    void OnStoppedLive() override;

private:
    friend class PhysicsWorld;
    friend struct physics_detail::WorldState;
    void Changed(bool newRestPose);

    Ref<Rigidbody> _connectedBody;
    Vector3 _anchor{0.0f};
    Vector3 _axis{1.0f, 0.0f, 0.0f};
    Vector3 _swingAxis{0.0f, 1.0f, 0.0f};
    float _lowTwistLimit = -20.0f;
    float _highTwistLimit = 70.0f;
    float _swing1Limit = 40.0f;
    float _swing2Limit = 40.0f;

    PhysicsWorld* _world = nullptr;
    physics_detail::JointRecord* _record = nullptr;
};

}  // namespace engine
