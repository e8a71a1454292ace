/*
 * Turns calls on a Rigidbody into stored settings and Bullet state. Settings such as mass and
 * constraints go into fields and are reported through Changed(), for the physics world to apply
 * later. Velocities, forces and placed poses go straight to the Bullet body, which Built() hands
 * out after flushing pending changes, while MovePosition and MoveRotation leave a request in the
 * record for the next step. Without a built body, velocities are kept in fields, poses come from
 * the transform and forces are dropped. Constraints are also read from scene JSON here.
 */
#include "engine/physics/rigidbody.h"

#include <string>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/type_builder.h"
#include "engine/physics/bullet_state.h"
#include "engine/physics/physics_world.h"

namespace engine {

using namespace physics_detail;

namespace {

// Above zero because Bullet takes a mass of 0 to mean an immovable body. The warning in SetMass
// spells the value out as text, so change both together.
constexpr float kMinimumMass = 1e-7f;

constexpr std::pair<const char*, RigidbodyConstraints> kConstraintNames[] = {
    {"None", RigidbodyConstraints::None},
    {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
    {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
    {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
    {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
    {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
    {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
    {"FreezePosition", RigidbodyConstraints::FreezePosition},
    {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
    {"FreezeAll", RigidbodyConstraints::FreezeAll},
};

bool ReadOneConstraint(const nlohmann::json& d, RigidbodyConstraints& out, LoadContext& ctx) {
    if (d.is_number_integer()) {
        long long bits = d.get<long long>();
        // The cast comes before ~ so that the mask is 64 bits wide and stray high bits are caught
        // too. FreezeAll is 126: 80 passes (16 | 64, FreezeRotationX with FreezeRotationZ), while
        // 1 and 128 fail because no flag uses those bits.
        if (bits < 0 || (bits & ~static_cast<long long>(RigidbodyConstraints::FreezeAll)) != 0)
            return ctx.Fail("constraint flags out of range"), false;
        out = static_cast<RigidbodyConstraints>(bits);
        return true;
    }
    if (d.is_string()) {
        for (const auto& [name, value] : kConstraintNames)
            if (d.get<std::string>() == name) {
                out = value;
                return true;
            }
        return ctx.Fail("unknown constraint \"" + d.get<std::string>() + "\""), false;
    }
    return ctx.Fail("expected constraints: a number, a name or a list of names"), false;
}

}  // namespace

bool FieldCodec<RigidbodyConstraints>::Read(RigidbodyConstraints& v, const nlohmann::json& d,
                                            LoadContext& ctx) {
    if (!d.is_array()) return ReadOneConstraint(d, v, ctx);
    // Collected apart from v, so a bad item leaves v as it was. An empty list gives None; names
    // and numbers may be mixed, and repeats do no harm.
    RigidbodyConstraints all = RigidbodyConstraints::None;
    for (const auto& item : d) {
        RigidbodyConstraints one = RigidbodyConstraints::None;
        if (!ReadOneConstraint(item, one, ctx)) return false;
        all = all | one;
    }
    v = all;
    return true;
}

Rigidbody::~Rigidbody() {
    // The befriended physics classes assign _world and _record, not this class. Both being set
    // means the body is still registered, and its record must not outlive it.
    if (_world && _record) _world->RemoveBody(*this);
}

void Rigidbody::OnBecameLive() {
    if (auto* world = PhysicsWorld::Current()) world->AddBody(*this);
}

void Rigidbody::OnStoppedLive() {
    if (_world && _record) _world->RemoveBody(*this);
}

void Rigidbody::Changed() {
    if (_world && _record) _world->BodyChanged(*this);
}

// Flushing first means that a call made right after SetIsKinematic already meets the rebuilt body.
// Even const getters can therefore change the Bullet world. Null means not registered, not built
// or not in the world.
BodyRecord* Rigidbody::Built() const {
    if (!_world || !_record) return nullptr;
    _world->Flush();
    // _record is tested again because the flush may have changed it.
    return _record && _record->body && _record->inWorld ? _record : nullptr;
}

void Rigidbody::SetMass(float mass) {
    // Negating > instead of testing <= sends NaN here as well.
    if (!(mass > 0.0f)) {
        Log::Warning("Rigidbody on '" + (gameObject() ? gameObject()->name() : std::string("?")) +
                     "': the mass must be above 0; 1e-07 is used.");
        mass = kMinimumMass;
    }
    if (mass == _mass) return;
    _mass = mass;
    Changed();
}

void Rigidbody::SetIsKinematic(bool kinematic) {
    // Repeating the current value must stop here, or the body would be rebuilt and lose its
    // velocity.
    if (kinematic == _isKinematic) return;
    _isKinematic = kinematic;
    Changed();
}

void Rigidbody::SetUseGravity(bool use) {
    if (use == _useGravity) return;
    _useGravity = use;
    Changed();
}

void Rigidbody::SetConstraints(RigidbodyConstraints constraints) {
    if (constraints == _constraints) return;
    _constraints = constraints;
    Changed();
}

void Rigidbody::SetDrag(float drag) {
    if (drag == _drag) return;
    _drag = drag;
    Changed();
}

void Rigidbody::SetAngularDrag(float drag) {
    if (drag == _angularDrag) return;
    _angularDrag = drag;
    Changed();
}

Vector3 Rigidbody::velocity() const {
    if (BodyRecord* r = Built()) return FromBullet(r->body->getLinearVelocity());
    return _velocity;
}

void Rigidbody::SetVelocity(const Vector3& velocity) {
    BodyRecord* r = Built();
    if (!r) {
        _velocity = velocity;
        return;
    }
    if (r->builtKinematic) return;
    // The factor is applied by hand because Bullet's velocity setter ignores it: with a factor of
    // (1, 0, 1), a velocity of (3, 5, 0) becomes (3, 0, 0).
    r->body->setLinearVelocity(ToBullet(velocity) * r->body->getLinearFactor());
    r->body->activate(true);
}

Vector3 Rigidbody::angularVelocity() const {
    if (BodyRecord* r = Built()) return FromBullet(r->body->getAngularVelocity());
    return _angularVelocity;
}

void Rigidbody::SetAngularVelocity(const Vector3& velocity) {
    BodyRecord* r = Built();
    if (!r) {
        _angularVelocity = velocity;
        return;
    }
    if (r->builtKinematic) return;
    r->body->setAngularVelocity(ToBullet(velocity) * r->body->getAngularFactor());
    r->body->activate(true);
}

Vector3 Rigidbody::position() const {
    if (BodyRecord* r = Built(); r && !Parked(*r)) {
        // Bullet's pose sits at the centre of mass, so the offset is undone to get the object's
        // position. With an unrotated offset of (0, 0.5, 0), a pose at (0, 1.5, 0) gives (0, 1,
        // 0).
        const btTransform& pose = r->builtKinematic ? r->motion->target : r->body->getWorldTransform();
        return FromBullet((pose * r->centerOfMass.inverse()).getOrigin());
    }
    return transform()->position();
}

Quaternion Rigidbody::rotation() const {
    if (BodyRecord* r = Built(); r && !Parked(*r)) {
        const btTransform& pose = r->builtKinematic ? r->motion->target : r->body->getWorldTransform();
        return FromBullet(pose.getRotation());
    }
    return transform()->rotation();
}

void Rigidbody::SetPosition(const Vector3& position) {
    // The transform goes first, so the flush inside Built() already sees the new place, and
    // without a body this is the whole effect.
    transform()->SetPosition(position);
    BodyRecord* r = Built();
    if (!r) return;
    btTransform pose = ToBullet(position, transform()->rotation()) * r->centerOfMass;
    r->body->setWorldTransform(pose);
    r->body->setInterpolationWorldTransform(pose);
    r->motion->target = pose;
    // A move requested earlier would otherwise carry the body off again in the next step. A
    // pending MoveRotation stays.
    r->hasMovePosition = false;
    if (!r->builtKinematic) r->body->activate(true);
    // Bullet's broad phase finds bodies by their bounding boxes, so a stale box could hide the
    // body from a ray cast before the next step.
    if (r->inBullet) _world->state().world.updateSingleAabb(r->body.get());
    // Taken after the transform was written, so that this change does not pass for a move by hand
    // in the next step.
    r->stamp = transform()->worldStamp();
}

void Rigidbody::SetRotation(const Quaternion& rotation) {
    transform()->SetRotation(rotation);
    BodyRecord* r = Built();
    if (!r) return;
    btTransform pose = ToBullet(transform()->position(), rotation) * r->centerOfMass;
    r->body->setWorldTransform(pose);
    r->body->setInterpolationWorldTransform(pose);
    r->motion->target = pose;
    r->hasMoveRotation = false;
    if (!r->builtKinematic) r->body->activate(true);
    if (r->inBullet) _world->state().world.updateSingleAabb(r->body.get());
    r->stamp = transform()->worldStamp();
}

void Rigidbody::MovePosition(const Vector3& position) {
    if (!_record) {
        transform()->SetPosition(position);
        return;
    }
    // Uses the record without Built(), so nothing is flushed and the request can wait for a body
    // not built yet. A second call before the step replaces the first.
    _record->hasMovePosition = true;
    _record->movePosition = position;
    if (_record->resting) _world->state().restingMoves = true;
}

void Rigidbody::MoveRotation(const Quaternion& rotation) {
    if (!_record) {
        transform()->SetRotation(rotation);
        return;
    }
    _record->hasMoveRotation = true;
    _record->moveRotation = glm::normalize(rotation);
    if (_record->resting) _world->state().restingMoves = true;
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    BodyRecord* r = Built();
    if (!r || r->builtKinematic) return;
    btRigidBody& body = *r->body;
    btVector3 f = ToBullet(force);
    switch (mode) {
        case ForceMode::Force: body.applyCentralForce(f); break;
        // Dividing by the inverse mass multiplies by the mass, which cancels out when Bullet
        // integrates: at mass 2, an acceleration of 3 becomes a force of 6.
        case ForceMode::Acceleration: body.applyCentralForce(f / body.getInvMass()); break;
        case ForceMode::Impulse: body.applyCentralImpulse(f); break;
        case ForceMode::VelocityChange:
            body.setLinearVelocity(body.getLinearVelocity() + f * body.getLinearFactor());
            break;
    }
    body.activate(true);
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    BodyRecord* r = Built();
    if (!r || r->builtKinematic) return;
    btRigidBody& body = *r->body;
    btVector3 t = ToBullet(torque);
    switch (mode) {
        case ForceMode::Force: body.applyTorque(t); break;
        case ForceMode::Acceleration: {
            // Torque = inertia (world) times the angular acceleration.
            const btVector3& inverse = body.getInvInertiaDiagLocal();
            // An inverse of 0 marks an axis that cannot turn; it gets inertia 0 instead of a
            // division by zero. (0.5, 0.25, 0) becomes (2, 4, 0).
            btVector3 inertia(inverse.x() > 0 ? 1 / inverse.x() : 0, inverse.y() > 0 ? 1 / inverse.y() : 0,
                              inverse.z() > 0 ? 1 / inverse.z() : 0);
            const btMatrix3x3& basis = body.getWorldTransform().getBasis();
            // The inertia is diagonal only in the body's own axes, so the vector is turned into
            // them, scaled and turned back. The transpose serves as the inverse because the basis
            // is a pure rotation.
            btVector3 local = basis.transpose() * t;
            body.applyTorque(basis * (local * inertia));
            break;
        }
        case ForceMode::Impulse: body.applyTorqueImpulse(t); break;
        case ForceMode::VelocityChange:
            body.setAngularVelocity(body.getAngularVelocity() + t * body.getAngularFactor());
            break;
    }
    body.activate(true);
}

bool Rigidbody::IsSleeping() const {
    BodyRecord* r = Built();
    // False for a kinematic body and for one that is not built, not just for one that is awake.
    return r && !r->builtKinematic && !r->body->isActive();
}

void Rigidbody::WakeUp() {
    if (BodyRecord* r = Built()) r->body->activate(true);
}

void Rigidbody::Describe(TypeBuilder<Rigidbody>& t) {
    // Binds the fields themselves, so values written through them bypass the setters and
    // Changed(). Velocities are not described.
    t.Field("mass", &Rigidbody::_mass)
        .Field("drag", &Rigidbody::_drag)
        .Field("angularDrag", &Rigidbody::_angularDrag)
        .Field("useGravity", &Rigidbody::_useGravity)
        .Field("isKinematic", &Rigidbody::_isKinematic)
        .Field("constraints", &Rigidbody::_constraints);
}

}  // namespace engine
