/*
 * Reports colliders and their edits to the physics world. OnEnable hands the collider to the
 * current world and OnDisable takes it out; in between, the setters store their value first and
 * then call Changed(), which forwards only while the collider has both a world and a record.
 * geometry() copies the fields of the concrete shape into one plain struct tagged by kind, so
 * edits made while disabled still show when it is next called.
 */
#include "engine/physics/collider.h"

#include "engine/core/component.h"
#include "engine/core/type_builder.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

Collider::~Collider() {
    if (!_world) return;
    if (_record) _world->RemoveCollider(*this);
    // _world can be set without a record: IgnoreCollision does that for a collider that has no
    // world yet. The ignore entries are keyed by instance id and would outlive the collider if
    // they were not erased here.
    if (_hasIgnores) _world->ForgetIgnores(*this);
}

void Collider::OnEnable() {
    if (auto* world = PhysicsWorld::Current()) world->AddCollider(*this);
}

void Collider::OnDisable() {
    if (_world && _record) _world->RemoveCollider(*this);
}

void Collider::Changed() {
    if (_world && _record) _world->ColliderChanged(*this);
}

void Collider::SetIsTrigger(bool trigger) {
    // An unchanged value sends nothing, unlike in the shape setters, which report even an equal
    // one.
    if (trigger == _isTrigger) return;
    _isTrigger = trigger;
    Changed();
}

Rigidbody* Collider::attachedRigidbody() const {
    // Starts at the collider's own object, so the nearest body wins: with bodies on both parent
    // and grandparent, the parent's is returned.
    for (GameObject* o = gameObject(); o; o = o->parent())
        if (auto* body = o->GetComponent<Rigidbody>()) return body;
    return nullptr;
}

void Collider::Describe(TypeBuilder<Collider>& t) { t.Field("isTrigger", &Collider::_isTrigger); }

// ---- box ----

void BoxCollider::SetCenter(const Vector3& center) {
    _center = center;
    Changed();
}

void BoxCollider::SetSize(const Vector3& size) {
    _size = size;
    Changed();
}

ColliderGeometry BoxCollider::geometry() const {
    ColliderGeometry g;
    g.kind = ColliderGeometry::Kind::Box;
    g.center = _center;
    g.size = _size;
    return g;
}

void BoxCollider::Describe(TypeBuilder<BoxCollider>& t) {
    t.Field("center", &BoxCollider::_center).Field("size", &BoxCollider::_size);
}

// ---- sphere ----

void SphereCollider::SetCenter(const Vector3& center) {
    _center = center;
    Changed();
}

void SphereCollider::SetRadius(float radius) {
    _radius = radius;
    Changed();
}

ColliderGeometry SphereCollider::geometry() const {
    ColliderGeometry g;
    g.kind = ColliderGeometry::Kind::Sphere;
    g.center = _center;
    g.radius = _radius;
    return g;
}

void SphereCollider::Describe(TypeBuilder<SphereCollider>& t) {
    t.Field("center", &SphereCollider::_center).Field("radius", &SphereCollider::_radius);
}

// ---- capsule ----

void CapsuleCollider::SetCenter(const Vector3& center) {
    _center = center;
    Changed();
}

void CapsuleCollider::SetRadius(float radius) {
    _radius = radius;
    Changed();
}

void CapsuleCollider::SetHeight(float height) {
    _height = height;
    Changed();
}

void CapsuleCollider::SetDirection(int direction) {
    _direction = direction;
    Changed();
}

// Height and direction go out as they were set; nothing is clamped here.
ColliderGeometry CapsuleCollider::geometry() const {
    ColliderGeometry g;
    g.kind = ColliderGeometry::Kind::Capsule;
    g.center = _center;
    g.radius = _radius;
    g.height = _height;
    g.direction = _direction;
    return g;
}

void CapsuleCollider::Describe(TypeBuilder<CapsuleCollider>& t) {
    t.Field("center", &CapsuleCollider::_center)
        .Field("radius", &CapsuleCollider::_radius)
        .Field("height", &CapsuleCollider::_height)
        .Field("direction", &CapsuleCollider::_direction);
}

}  // namespace engine
