/*
 * Keeps a joint's settings and passes changes on to the physics world that holds it. Going live
 * adds the joint to the current world; stopping or destruction takes it out of the world it was
 * added to. Setters store first and then go through Changed, so values set while the joint is in
 * no world simply wait in the fields.
 */
#include "engine/physics/character_joint.h"

#include "engine/core/type_builder.h"
#include "engine/physics/bullet_state.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

Rigidbody* CharacterJoint::connectedBody() const { return _connectedBody.get(); }

CharacterJoint::~CharacterJoint() {
    if (_world && _record) _world->RemoveJoint(*this);
}

void CharacterJoint::OnBecameLive() {
    // With no current world the joint stays unregistered, and nothing here tries again later.
    if (auto* world = PhysicsWorld::Current()) world->AddJoint(*this);
}

void CharacterJoint::OnStoppedLive() {
    // Uses the stored world, not PhysicsWorld::Current(), which may be another one or null by now.
    if (_world && _record) _world->RemoveJoint(*this);
}

void CharacterJoint::Changed(bool newRestPose) {
    if (!_world || !_record) return;
    // Must come before JointChanged, so that the world sees the rest pose as already dropped.
    if (newRestPose) _record->hasRestPose = false;
    _world->JointChanged(*this);
}

void CharacterJoint::SetConnectedBody(Rigidbody* body) {
    _connectedBody = Ref<Rigidbody>(body);
    Changed(true);
}

void CharacterJoint::SetAnchor(const Vector3& anchor) {
    _anchor = anchor;
    Changed(true);
}

void CharacterJoint::SetAxes(const Vector3& axis, const Vector3& swingAxis) {
    _axis = axis;
    _swingAxis = swingAxis;
    Changed(true);
}

void CharacterJoint::SetTwistLimits(float low, float high) {
    _lowTwistLimit = low;
    _highTwistLimit = high;
    // The rest pose stays, since limits are measured from it: a joint twisted 30 degrees still
    // counts as 30 under a new high limit of 20, not as 0.
    Changed(false);
}

void CharacterJoint::SetSwingLimits(float swing1, float swing2) {
    _swing1Limit = swing1;
    _swing2Limit = swing2;
    Changed(false);
}

void CharacterJoint::Describe(TypeBuilder<CharacterJoint>& t) {
    // These are member pointers, so a write through them does not pass through the setters or
    // Changed.
    t.Field("connectedBody", &CharacterJoint::_connectedBody)
        .Field("anchor", &CharacterJoint::_anchor)
        .Field("axis", &CharacterJoint::_axis)
        .Field("swingAxis", &CharacterJoint::_swingAxis)
        .Field("lowTwistLimit", &CharacterJoint::_lowTwistLimit)
        .Field("highTwistLimit", &CharacterJoint::_highTwistLimit)
        .Field("swing1Limit", &CharacterJoint::_swing1Limit)
        .Field("swing2Limit", &CharacterJoint::_swing2Limit);
}

}  // namespace engine
