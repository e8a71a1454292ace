#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/bullet_state.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"

namespace engine {
namespace physics_detail {
namespace {

constexpr btScalar kDefaultGravity = -9.81f;
// Shapes never shrink below this, so a zero size or scale cannot make Bullet divide by 0.
constexpr float kSmallestDimension = 1e-4f;
// Bullet's own box margin; a smaller box gets a margin of a fifth of its smallest half
// extent, since the margin lies inside the box.
constexpr btScalar kBoxMargin = 0.04f;
constexpr btScalar kBoxMarginShare = 0.2f;
constexpr float kMinimumMass = 1e-7f;
// Below these speeds (units and radians per second) for two seconds a body falls asleep.
// Bullet's defaults (0.8, 1.0) would also put slowly sliding bodies to sleep.
constexpr btScalar kSleepingLinearSpeed = 0.1f;
constexpr btScalar kSleepingAngularSpeed = 0.1f;
constexpr btScalar kFriction = 0.6f;
constexpr btScalar kRestitution = 0.0f;
// Bullet's capsule contacts feed a rolling capsule a little energy each step (it speeds
// up while rolling on flat ground); a touch of rolling friction takes it out again.
constexpr btScalar kRollingFriction = 0.01f;
constexpr float kLargestJointLimit = 179.0f;
constexpr int kFlushRounds = 4;
// About three steps of a runner at full speed (8 units a second, 60 steps a second).
constexpr btScalar kBroadphaseMargin = 0.4f;

// Who may meet whom beyond the group masks: never a body and its own trigger, never two
// joined bodies, never a pair whose every collider pair is ignored.
class PairFilter final : public btOverlapFilterCallback {
public:
    explicit PairFilter(const WorldState& state) : _state(state) {}

    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
        if (!o0 || !o1) return true;
        BodyRecord* b0 = WorldState::ReportBodyOf(o0);
        if (b0 && b0 == WorldState::ReportBodyOf(o1)) return false;
        if (!o0->checkCollideWith(o1) || !o1->checkCollideWith(o0)) return false;
        if (_state.ignored.empty()) return true;
        return !_state.AllPairsIgnored(*o0, *o1);
    }

private:
    const WorldState& _state;
};

// Bullet asks this for every pair of child shapes inside a compound: the per-collider
// ignore for bodies made of several colliders.
bool ChildShapesMayMeet(const btCollisionShape* s0, const btCollisionShape* s1) {
    auto* c0 = static_cast<const ColliderRecord*>(s0->getUserPointer());
    auto* c1 = static_cast<const ColliderRecord*>(s1->getUserPointer());
    if (!c0 || !c1 || !c0->collider || !c1->collider || !c0->owner || c0->owner->ignored.empty()) return true;
    return !c0->owner->IsIgnored(c0->collider->instanceId(), c1->collider->instanceId());
}

std::unique_ptr<btCollisionShape> MakeShape(const ScaledShape& s) {
    switch (s.kind) {
        case ColliderGeometry::Kind::Box: {
            auto box = std::make_unique<btBoxShape>(ToBullet(s.halfExtents));
            btScalar smallest = std::min({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z});
            box->setMargin(std::min(kBoxMargin, smallest * kBoxMarginShare));
            return box;
        }
        case ColliderGeometry::Kind::Sphere: return std::make_unique<btSphereShape>(s.radius);
        case ColliderGeometry::Kind::Capsule: {
            btScalar length = 2.0f * s.halfLength;
            if (s.axis == 0) return std::make_unique<btCapsuleShapeX>(s.radius, length);
            if (s.axis == 2) return std::make_unique<btCapsuleShapeZ>(s.radius, length);
            return std::make_unique<btCapsuleShape>(s.radius, length);
        }
    }
    return std::make_unique<btSphereShape>(s.radius);
}

// Bullet damps by (1 - d)^dt per step; a drag of k should slow by 1 / (1 + k dt) per step.
btScalar DampingFor(float drag, float dt) {
    if (!(drag > 0.0f) || !(dt > 0.0f)) return 0.0f;
    double perStep = 1.0 / (1.0 + static_cast<double>(drag) * dt);
    double damping = 1.0 - std::pow(perStep, 1.0 / dt);
    return static_cast<btScalar>(std::clamp(damping, 0.0, 1.0));
}

btVector3 FreeAxes(RigidbodyConstraints c, RigidbodyConstraints x, RigidbodyConstraints y,
                   RigidbodyConstraints z) {
    return btVector3(HasAll(c, x) ? 0.0f : 1.0f, HasAll(c, y) ? 0.0f : 1.0f, HasAll(c, z) ? 0.0f : 1.0f);
}

template <class T>
void Erase(std::vector<T*>& list, T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// Removes `record` from `list` by moving the last one into its slot.
template <class R>
void RemoveSlot(std::vector<std::unique_ptr<R>>& list, R* record) {
    std::size_t slot = record->slot;
    if (slot >= list.size() || list[slot].get() != record) return;
    if (slot + 1 != list.size()) {
        list[slot] = std::move(list.back());
        list[slot]->slot = slot;
    }
    list.pop_back();
}

btTransform RigidPose(const Transform& t) { return ToBullet(t.position(), t.rotation()); }

}  // namespace

// ---- Bullet's world ----

void DynamicsWorld::RefreshObjectLists() {
    if (!_objectsChanged) return;
    _objectsChanged = false;
    _islandMarksStale = true;
    _nonStatic.resize(0);
    _dynamic.resize(0);
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
        btCollisionObject* object = m_collisionObjects[i];
        if (!object->isStaticObject()) _nonStatic.push_back(object);
        if (!object->isStaticOrKinematicObject()) _dynamic.push_back(object);
    }
}

void DynamicsWorld::updateAabbs() {
    if (m_forceUpdateAllAabbs) {
        btDiscreteDynamicsWorld::updateAabbs();
        return;
    }
    RefreshObjectLists();
    for (int i = 0; i < _nonStatic.size(); ++i)
        if (_nonStatic[i]->isActive()) updateSingleAabb(_nonStatic[i]);
}

void DynamicsWorld::calculateSimulationIslands() {
    RefreshObjectLists();
    if (_islandMarksStale) {
        btDiscreteDynamicsWorld::calculateSimulationIslands();
        _islandMarksStale = false;
        return;
    }
    // Bullet's own steps, less the static and kinematic objects: its first walk gives them
    // no island and sets their companion and hit fraction, its last one marks them again.
    btSimulationIslandManager& islands = *getSimulationIslandManager();
    for (int i = 0; i < _dynamic.size(); ++i) {
        _dynamic[i]->setIslandTag(i);
        _dynamic[i]->setCompanionId(-1);
        _dynamic[i]->setHitFraction(1);
    }
    islands.initUnionFind(_dynamic.size());
    islands.findUnions(getDispatcher(), this);
    btUnionFind& unions = islands.getUnionFind();
    for (int i = 0; i < m_predictiveManifolds.size(); ++i) {
        const btCollisionObject* a = m_predictiveManifolds[i]->getBody0();
        const btCollisionObject* b = m_predictiveManifolds[i]->getBody1();
        if (a && !a->isStaticOrKinematicObject() && b && !b->isStaticOrKinematicObject())
            unions.unite(a->getIslandTag(), b->getIslandTag());
    }
    for (int i = 0; i < m_constraints.size(); ++i) {
        const btTypedConstraint* constraint = m_constraints[i];
        if (!constraint->isEnabled()) continue;
        const btRigidBody& a = constraint->getRigidBodyA();
        const btRigidBody& b = constraint->getRigidBodyB();
        if (!a.isStaticOrKinematicObject() && !b.isStaticOrKinematicObject())
            unions.unite(a.getIslandTag(), b.getIslandTag());
    }
    for (int i = 0; i < _dynamic.size(); ++i) {
        _dynamic[i]->setIslandTag(unions.find(i));
        unions.getElement(i).m_sz = _dynamic[i]->getWorldArrayIndex();
        _dynamic[i]->setCompanionId(-1);
    }
}

// ---- shared helpers ----

std::uint64_t ChainStamp(const Transform* t, const Transform* stop) {
    constexpr std::uint64_t kPrime = 1099511628211ull;
    std::uint64_t h = 1469598103934665603ull;
    for (; t && t != stop; t = t->parent()) {
        h = (h ^ static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(t))) * kPrime;
        h = (h ^ t->changeCount()) * kPrime;
    }
    return h;
}

int Depth(const Transform* t) {
    int depth = 0;
    for (t = t ? t->parent() : nullptr; t; t = t->parent()) ++depth;
    return depth;
}

bool ScaledShape::operator==(const ScaledShape& o) const {
    return kind == o.kind && center == o.center && halfExtents == o.halfExtents && radius == o.radius &&
           halfLength == o.halfLength && axis == o.axis;
}

float ScaledShape::Volume() const {
    constexpr float kPi = 3.14159265358979f;
    switch (kind) {
        case ColliderGeometry::Kind::Box: return 8.0f * halfExtents.x * halfExtents.y * halfExtents.z;
        case ColliderGeometry::Kind::Sphere: return 4.0f / 3.0f * kPi * radius * radius * radius;
        case ColliderGeometry::Kind::Capsule:
            return kPi * radius * radius * 2.0f * halfLength + 4.0f / 3.0f * kPi * radius * radius * radius;
    }
    return 0.0f;
}

bool ScaledShape::Contains(const Vector3& p) const {
    switch (kind) {
        case ColliderGeometry::Kind::Box:
            return std::abs(p.x) <= halfExtents.x && std::abs(p.y) <= halfExtents.y &&
                   std::abs(p.z) <= halfExtents.z;
        case ColliderGeometry::Kind::Sphere: return glm::dot(p, p) <= radius * radius;
        case ColliderGeometry::Kind::Capsule: {
            Vector3 q = p;
            q[axis] -= std::clamp(p[axis], -halfLength, halfLength);
            return glm::dot(q, q) <= radius * radius;
        }
    }
    return false;
}

ScaledShape ScaleShape(const ColliderGeometry& g, const Vector3& lossyScale) {
    Vector3 s = glm::abs(lossyScale);
    ScaledShape out;
    out.kind = g.kind;
    out.center = g.center * lossyScale;
    switch (g.kind) {
        case ColliderGeometry::Kind::Box:
            out.halfExtents = glm::max(glm::abs(g.size) * s * 0.5f, Vector3(kSmallestDimension));
            break;
        case ColliderGeometry::Kind::Sphere:
            out.radius = std::max(std::abs(g.radius) * std::max({s.x, s.y, s.z}), kSmallestDimension);
            break;
        case ColliderGeometry::Kind::Capsule: {
            int axis = g.direction >= 0 && g.direction <= 2 ? g.direction : 1;
            int a1 = (axis + 1) % 3;
            int a2 = (axis + 2) % 3;
            out.axis = axis;
            out.radius = std::max(std::abs(g.radius) * std::max(s[a1], s[a2]), kSmallestDimension);
            out.halfLength = std::max(0.0f, std::abs(g.height) * s[axis] * 0.5f - out.radius);
            break;
        }
    }
    return out;
}

PairKey MakeKey(const Collider& a, const Collider& b) {
    std::uint64_t x = a.instanceId();
    std::uint64_t y = b.instanceId();
    return x < y ? PairKey{x, y} : PairKey{y, x};
}

BodyRecord* WorldState::ReportBodyOf(const btCollisionObject* object) {
    if (!object) return nullptr;
    if (object->getUserIndex() == kBodyOwner) return static_cast<BodyRecord*>(object->getUserPointer());
    if (object->getUserIndex() == kColliderOwner) {
        auto* c = static_cast<ColliderRecord*>(object->getUserPointer());
        return c ? c->reportBody : nullptr;
    }
    return nullptr;
}

btRigidBody* WorldState::ObjectOf(const ColliderRecord& c) {
    if (c.body) return c.body->inWorld ? c.body->body.get() : nullptr;
    return c.inWorld ? c.object.get() : nullptr;
}

// ---- the world ----

WorldState::WorldState(PhysicsWorld& owner) : service(owner) {
    world.setGravity(btVector3(0.0f, kDefaultGravity, 0.0f));
    RegisterCapsuleBox(dispatcher, capsuleBox);
    filter = std::make_unique<PairFilter>(*this);
    world.getPairCache()->setOverlapFilterCallback(filter.get());
    // Static objects never move without first becoming kinematic, so only active objects
    // need their bounds refreshed each step.
    world.setForceUpdateAllAabbs(false);
    // Bullet files a moving object anew in its broadphase tree, and looks for its new pairs
    // there, each time it leaves its bounds grown by this margin; with Bullet's 0.05 a runner
    // did so at every step, and a swinging hammer or a rolling log nearly as often. Wider
    // bounds only keep pairs that do not touch a little longer: contact points still come
    // from the same narrow-phase tests.
    gDbvtMargin = kBroadphaseMargin;
    gCompoundChildShapePairCallback = &ChildShapesMayMeet;
    gCompoundCompoundChildShapePairCallback = &ChildShapesMayMeet;
}

WorldState::~WorldState() {
    // Everything leaves the Bullet world before it is deleted: constraints, then objects.
    for (auto& j : joints) {
        if (j->constraint) world.removeConstraint(j->constraint.get());
        j->constraint.reset();
        if (j->joint) j->joint->_record = nullptr;
    }
    for (auto& b : bodies) {
        if (b->inBullet) world.removeRigidBody(b->body.get());
        if (b->rigidbody) b->rigidbody->_record = nullptr;
    }
    for (auto& c : colliders) {
        if (c->inWorld) world.removeRigidBody(c->object.get());
        if (c->collider) c->collider->_record = nullptr;
    }
    joints.clear();
    bodies.clear();
    colliders.clear();
}

BodyRecord* WorldState::LiveBodyFor(const Collider& c) const {
    for (GameObject* o = c.gameObject(); o; o = o->parent()) {
        if (auto* rb = o->GetComponent<Rigidbody>(); rb && rb->_record && rb->_world == &service)
            return rb->_record;
    }
    return nullptr;
}

btTransform WorldState::ColliderPose(const ColliderRecord& c) const {
    const Transform& t = *c.collider->transform();
    Quaternion rotation = t.rotation();
    return ToBullet(t.position() + rotation * c.built.center, rotation);
}

btTransform WorldState::BodyPoseFromTransform(const BodyRecord& b) const {
    return RigidPose(*b.rigidbody->transform()) * b.centerOfMass;
}

void WorldState::Teleport(BodyRecord& b, const btTransform& bodyPose) {
    b.body->setWorldTransform(bodyPose);
    b.body->setInterpolationWorldTransform(bodyPose);
    b.motion->target = bodyPose;
    b.body->activate(true);
}

void WorldState::DropJointConstraint(JointRecord& j) {
    if (j.constraint) {
        world.removeConstraint(j.constraint.get());
        j.constraint.reset();
    }
    j.dirty = true;
    dirty = true;
    NoteBodiesChanged();
}

void WorldState::TakeBodyOut(BodyRecord& b) {
    for (JointRecord* j : b.joints) DropJointConstraint(*j);
    if (b.inBullet) world.removeRigidBody(b.body.get());
    b.inBullet = false;
    b.inWorld = false;
    b.dirty = true;
    dirty = true;
    NoteBodiesChanged();
}

void WorldState::DetachChild(ColliderRecord& c) {
    BodyRecord* b = c.body;
    if (!b) return;
    TakeBodyOut(*b);
    if (b->compound && c.shape) b->compound->removeChildShape(c.shape.get());
    // The body may use the collider's shape itself; it must not keep pointing at it.
    if (b->body) b->body->setCollisionShape(&emptyShape);
    Erase(b->children, &c);
    c.body = nullptr;
    NoteBodiesChanged();
}

void WorldState::ForgetContacts(const Collider& collider) {
    contacts.erase(std::remove_if(contacts.begin(), contacts.end(),
                                  [&](const Contact& k) {
                                      return k.a->collider == &collider || k.b->collider == &collider;
                                  }),
                   contacts.end());
}

void WorldState::ForgetContact(const PairKey& key) {
    contacts.erase(
        std::remove_if(contacts.begin(), contacts.end(), [&](const Contact& k) { return k.key == key; }),
        contacts.end());
}

// ---- structural changes ----

void WorldState::Flush() {
    if (!dirty || flushing) return;
    flushing = true;
    for (int round = 0; round < kFlushRounds && dirty; ++round) {
        dirty = false;
        for (std::size_t i = 0; i < colliders.size(); ++i)
            if (colliders[i]->dirty) PlaceCollider(*colliders[i]);
        for (std::size_t i = 0; i < bodies.size(); ++i)
            if (bodies[i]->dirty) RebuildBody(*bodies[i]);
        for (std::size_t i = 0; i < joints.size(); ++i)
            if (joints[i]->dirty) RebuildJoint(*joints[i]);
    }
    flushing = false;
}

void WorldState::PlaceCollider(ColliderRecord& c) {
    Collider& collider = *c.collider;
    Transform* t = collider.transform();
    ColliderGeometry geometry = collider.geometry();
    if (geometry.kind == ColliderGeometry::Kind::Capsule &&
        (geometry.direction < 0 || geometry.direction > 2))
        Log::Warning("CapsuleCollider on '" + collider.gameObject()->name() + "' has direction " +
                     std::to_string(geometry.direction) +
                     "; only 0, 1 and 2 (x, y, z) exist, so 1 (y) is used.");
    ScaledShape shape = ScaleShape(geometry, t->lossyScale());
    bool trigger = collider.isTrigger();
    BodyRecord* owner = LiveBodyFor(collider);

    // Leave the old place first: nothing in the Bullet world may point at an old shape.
    DetachChild(c);
    if (c.object && c.inWorld) {
        world.removeRigidBody(c.object.get());
        c.inWorld = false;
    }
    if (c.reportBody) Erase(c.reportBody->triggers, &c);
    c.reportBody = owner;
    if (!c.shape || !(shape == c.built)) {
        c.shape = MakeShape(shape);
        c.shape->setUserPointer(&c);
        c.built = shape;
    }
    c.builtTrigger = trigger;
    c.dirty = false;
    c.idleSteps = 0;

    if (!trigger && owner) {
        c.object.reset();
        c.motion.reset();
        c.moving = false;
        c.body = owner;
        owner->children.push_back(&c);
        owner->dirty = true;
        dirty = true;
        NoteBodiesChanged();
        StopFollowing(c);
        return;
    }
    if (trigger && owner) owner->triggers.push_back(&c);

    btTransform pose = ColliderPose(c);
    if (!c.motion) c.motion = std::make_unique<TargetMotionState>();
    c.motion->target = pose;
    if (!c.object) {
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, c.motion.get(), c.shape.get());
        info.m_friction = kFriction;
        info.m_restitution = kRestitution;
        c.object = std::make_unique<btRigidBody>(info);
        c.object->setUserPointer(&c);
        c.object->setUserIndex(kColliderOwner);
    } else {
        c.object->setCollisionShape(c.shape.get());
    }
    c.object->setWorldTransform(pose);
    c.object->setInterpolationWorldTransform(pose);
    int flags = c.object->getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (c.moving) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    } else {
        flags |= btCollisionObject::CF_STATIC_OBJECT;
    }
    c.object->setCollisionFlags(flags);
    c.object->forceActivationState(c.moving ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    world.addRigidBody(c.object.get(), trigger ? kTriggerGroup : kStaticGroup,
                       trigger ? kTriggerMask : kStaticMask);
    c.inWorld = true;
    FollowOwnObject(c);
    c.stamp = t->worldStamp();
    c.seen = c.stamp;
}

void WorldState::FollowOwnObject(ColliderRecord& c) {
    c.transform->ListMoves(&movedTransforms);
    std::vector<ColliderRecord*>& here = ownObjectsAt[c.transform];
    if (std::find(here.begin(), here.end(), &c) == here.end()) here.push_back(&c);
    if (c.moving && !c.awake) {
        awake.push_back(&c);
        c.awake = true;
    }
}

// The transform stays on the list (its moves are then passed over): a collider is removed
// while its object is destroyed, after the object's transform may already be gone.
void WorldState::StopFollowing(ColliderRecord& c) {
    if (auto it = ownObjectsAt.find(c.transform); it != ownObjectsAt.end()) {
        Erase(it->second, &c);
        if (it->second.empty()) ownObjectsAt.erase(it);
    }
    if (c.awake) {
        Erase(awake, &c);
        c.awake = false;
    }
}

void WorldState::RebuildBody(BodyRecord& b) {
    Rigidbody& rb = *b.rigidbody;
    Transform* t = rb.transform();
    TakeBodyOut(b);
    b.dirty = false;
    b.idleSteps = 0;

    Vector3 origin = t->position();
    Quaternion turn = t->rotation();
    Quaternion unturn = glm::inverse(turn);
    struct Part {
        Vector3 position;
        Quaternion rotation;
    };
    std::vector<Part> parts;
    parts.reserve(b.children.size());
    Vector3 weighted(0.0f);
    float volume = 0.0f;
    for (ColliderRecord* c : b.children) {
        Transform* ct = c->collider->transform();
        Quaternion r = ct->rotation();
        Vector3 p = ct->position() + r * c->built.center;
        parts.push_back({unturn * (p - origin), glm::normalize(unturn * r)});
        float v = c->built.Volume();
        weighted += parts.back().position * v;
        volume += v;
        c->stamp = ChainStamp(ct, t);
        c->seen = ct->worldStamp();
    }
    // One collider (the usual case) is the body's shape itself, its frame the body's frame.
    // Several go into a compound centred on their volume-weighted centre. (A lone capsule
    // inside a compound gains spin while lying on the ground in Bullet 3.24.)
    std::unique_ptr<btCompoundShape> compound;
    btCollisionShape* shape = &emptyShape;
    if (parts.size() == 1) {
        b.centerOfMass = ToBullet(parts[0].position, parts[0].rotation);
        shape = b.children[0]->shape.get();
    } else {
        Vector3 center = volume > 0.0f ? weighted / volume : Vector3(0.0f);
        b.centerOfMass = btTransform(btQuaternion::getIdentity(), ToBullet(center));
        if (!parts.empty()) {
            compound = std::make_unique<btCompoundShape>();
            for (std::size_t i = 0; i < parts.size(); ++i)
                compound->addChildShape(ToBullet(parts[i].position - center, parts[i].rotation),
                                        b.children[i]->shape.get());
            shape = compound.get();
        }
    }

    float mass = rb._mass;
    if (!(mass > 0.0f)) {
        Log::Warning("Rigidbody on '" + rb.gameObject()->name() +
                     "' has a mass of 0 or less; 1e-07 is used.");
        mass = kMinimumMass;
    }
    btVector3 inertia(0.0f, 0.0f, 0.0f);
    if (!b.children.empty()) {
        shape->calculateLocalInertia(mass, inertia);
    } else {
        btSphereShape unit(0.5f);
        unit.calculateLocalInertia(mass, inertia);
    }

    btTransform pose = RigidPose(*t) * b.centerOfMass;
    if (!b.motion) b.motion = std::make_unique<TargetMotionState>();
    b.motion->target = pose;
    bool created = false;
    if (!b.body) {
        btRigidBody::btRigidBodyConstructionInfo info(mass, b.motion.get(), shape, inertia);
        info.m_friction = kFriction;
        info.m_restitution = kRestitution;
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setUserPointer(&b);
        b.body->setUserIndex(kBodyOwner);
        created = true;
    } else {
        b.body->setCollisionShape(shape);
        b.body->setMassProps(mass, inertia);
    }
    b.compound = std::move(compound);
    b.body->setWorldTransform(pose);
    b.body->setInterpolationWorldTransform(pose);
    b.body->updateInertiaTensor();

    bool kinematic = rb._isKinematic;
    int flags = b.body->getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    btVector3 zero(0.0f, 0.0f, 0.0f);
    if (kinematic) {
        // Kinematic: moved through its motion state only. Its mass stays set (Bullet's
        // setMassProps(0) would silently make it static); zero factors keep the solver
        // from moving it.
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        b.body->setLinearFactor(zero);
        b.body->setAngularFactor(zero);
        b.body->setLinearVelocity(zero);
        b.body->setAngularVelocity(zero);
        b.body->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        RigidbodyConstraints c = rb._constraints;
        btVector3 linear =
            FreeAxes(c, RigidbodyConstraints::FreezePositionX, RigidbodyConstraints::FreezePositionY,
                     RigidbodyConstraints::FreezePositionZ);
        btVector3 angular =
            FreeAxes(c, RigidbodyConstraints::FreezeRotationX, RigidbodyConstraints::FreezeRotationY,
                     RigidbodyConstraints::FreezeRotationZ);
        b.body->setLinearFactor(linear);
        b.body->setAngularFactor(angular);
        if (created) {
            b.body->setLinearVelocity(ToBullet(rb._velocity) * linear);
            b.body->setAngularVelocity(ToBullet(rb._angularVelocity) * angular);
        } else if (b.builtKinematic) {
            b.body->setLinearVelocity(zero);
            b.body->setAngularVelocity(zero);
        } else {
            b.body->setLinearVelocity(b.body->getLinearVelocity() * linear);
            b.body->setAngularVelocity(b.body->getAngularVelocity() * angular);
        }
        b.body->forceActivationState(ACTIVE_TAG);
        b.body->activate(true);
    }
    b.body->setCollisionFlags(flags);
    int bodyFlags = b.body->getFlags();
    if (rb._useGravity) {
        b.body->setFlags(bodyFlags & ~BT_DISABLE_WORLD_GRAVITY);
    } else {
        b.body->setFlags(bodyFlags | BT_DISABLE_WORLD_GRAVITY);
        b.body->setGravity(zero);
    }
    float dt = Time::fixedDeltaTime();
    b.body->setDamping(DampingFor(rb._drag, dt), DampingFor(rb._angularDrag, dt));
    b.body->setSleepingThresholds(kSleepingLinearSpeed, kSleepingAngularSpeed);
    // A body that cannot turn has nothing for rolling friction to act on; leaving it out
    // spares the solver its rows at every contact.
    const bool turns = !b.body->getAngularFactor().isZero();
    btScalar rolling = turns ? kRollingFriction : 0.0f;
    b.body->setRollingFriction(rolling);
    b.body->setSpinningFriction(rolling);
    // Nor has the gyroscopic term, which Bullet works out for every body at every step: a
    // body that cannot turn keeps an angular velocity of 0, for which the term is 0.
    if (turns)
        b.body->setFlags(b.body->getFlags() | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
    else
        b.body->setFlags(b.body->getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
    b.builtKinematic = kinematic;

    // A kinematic body without colliders meets nothing; Bullet would still visit it in
    // every pass of every step, so it stays out until a joint needs it.
    if (!(kinematic && b.children.empty())) AddToBullet(b);
    b.inWorld = true;
    NoteBodiesChanged();
    b.stamp = t->worldStamp();
    b.seen = b.stamp;
    b.depth = Depth(t);
    for (JointRecord* j : b.joints) j->dirty = true;
    if (!b.joints.empty()) dirty = true;
}

void WorldState::RebuildJoint(JointRecord& j) {
    NoteBodiesChanged();
    if (j.constraint) {
        world.removeConstraint(j.constraint.get());
        j.constraint.reset();
    }
    if (j.a) Erase(j.a->joints, &j);
    if (j.b) Erase(j.b->joints, &j);
    j.a = nullptr;
    j.b = nullptr;
    j.dirty = false;

    CharacterJoint& joint = *j.joint;
    Rigidbody* own = joint.gameObject()->GetComponent<Rigidbody>();
    Rigidbody* other = joint._connectedBody.get();
    BodyRecord* a = own && own->_world == &service ? own->_record : nullptr;
    BodyRecord* b = other && other->_world == &service ? other->_record : nullptr;
    // Waits until both bodies are live (AddBody marks every joint again).
    if (!a || (other && !b) || a == b) return;
    j.a = a;
    j.b = b;
    a->joints.push_back(&j);
    if (b) b->joints.push_back(&j);
    if (!a->inWorld || (b && !b->inWorld)) return;
    if (!j.hasRestPose) {
        Transform* ta = own->transform();
        Vector3 x = glm::length(joint._axis) > 1e-6f ? glm::normalize(joint._axis) : kRight;
        Vector3 y = joint._swingAxis - x * glm::dot(x, joint._swingAxis);
        if (glm::length(y) < 1e-6f) y = std::abs(x.y) < 0.9f ? glm::cross(kUp, x) : glm::cross(kRight, x);
        y = glm::normalize(y);
        Vector3 z = glm::cross(x, y);
        btMatrix3x3 basis(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
        j.frameInA = btTransform(basis, ToBullet(joint._anchor * ta->lossyScale()));
        btTransform world = RigidPose(*ta) * j.frameInA;
        j.frameInB = b ? RigidPose(*other->transform()).inverse() * world : world;
        j.hasRestPose = true;
    }
    // Between two kinematic bodies a joint has nothing to do (its rest pose is kept).
    if (a->builtKinematic && (!b || b->builtKinematic)) return;
    float low = std::min(joint._lowTwistLimit, joint._highTwistLimit);
    float high = std::max(joint._lowTwistLimit, joint._highTwistLimit);
    // Bullet's twist range is symmetric: turn A's frame to the middle of ours.
    btTransform twistMiddle(btQuaternion(btVector3(1.0f, 0.0f, 0.0f), btRadians((low + high) * 0.5f)));
    btScalar twistSpan = btRadians(std::min((high - low) * 0.5f, kLargestJointLimit));
    btScalar swing1 = btRadians(std::clamp(joint._swing1Limit, 0.0f, kLargestJointLimit));
    btScalar swing2 = btRadians(std::clamp(joint._swing2Limit, 0.0f, kLargestJointLimit));
    // A parked partner's Bullet pose was not kept up: it is no longer parked from here on.
    for (BodyRecord* partner : {a, b}) {
        if (!partner || !Parked(*partner)) continue;
        PlaceKinematic(*partner);
        if (!partner->inBullet) AddToBullet(*partner);
    }
    btTransform frameA = a->centerOfMass.inverse() * j.frameInA * twistMiddle;
    btTransform frameB = b ? b->centerOfMass.inverse() * j.frameInB : j.frameInB;
    if (b)
        j.constraint = std::make_unique<btConeTwistConstraint>(*a->body, *b->body, frameA, frameB);
    else
        j.constraint = std::make_unique<btConeTwistConstraint>(*a->body, btTypedConstraint::getFixedBody(),
                                                               frameA, frameB);
    // Bullet's first swing span turns about the frame's z axis, the second about its y.
    j.constraint->setLimit(swing2, swing1, twistSpan);
    world.addConstraint(j.constraint.get(), true);
    if (b) {
        // Joined bodies never collide; forget a pair they may already have.
        btBroadphaseProxy* pa = a->body->getBroadphaseHandle();
        btBroadphaseProxy* pb = b->body->getBroadphaseHandle();
        if (pa && pb) world.getPairCache()->removeOverlappingPair(pa, pb, &dispatcher);
    }
    a->body->activate(true);
    if (b) b->body->activate(true);
}

// ---- the step ----

void WorldState::RefreshBodyLists() {
    if (!bodyListsStale) return;
    bodyListsStale = false;
    stepping.clear();
    resting.clear();
    for (auto& b : bodies) {
        if (!b->inWorld) continue;
        b->resting = Parked(*b) && !b->inBullet;
        if (b->resting) {
            resting.push_back(b.get());
            restingMoves = restingMoves || b->hasMovePosition || b->hasMoveRotation;
            // Out of Bullet's world its velocity stands as its build left it, which the walk
            // after each step would read again.
            b->velocityAtStepStart = FromBullet(b->body->getLinearVelocity());
        } else {
            stepping.push_back(b.get());
        }
    }
}

void WorldState::Step(float dt) {
    Flush();
    SyncTransformsToBullet();
    RefreshBodyLists();
    for (BodyRecord* b : stepping)
        if (!b->builtKinematic) b->velocityAtStepStart = FromBullet(b->body->getLinearVelocity());
    // No substeps and no interpolation: exactly one step of dt.
    world.stepSimulation(dt, 0, dt);
    for (BodyRecord* b : stepping)
        if (b->builtKinematic) b->velocityAtStepStart = FromBullet(b->body->getLinearVelocity());
    WriteBack();
    GatherContacts();
    DeliverEvents();
}

void WorldState::SyncTransformsToBullet() {
    // First find what moved; a change of scale or of a collider's place inside its body
    // rebuilds the shape, which takes its pose from the transform.
    RefreshBodyLists();
    for (BodyRecord* bp : stepping) {
        BodyRecord& b = *bp;
        if (Parked(b)) continue;
        Transform* t = b.transform;
        b.seen = t->worldStamp();
        for (ColliderRecord* c : b.children) {
            Transform* ct = c->transform;
            std::uint64_t world = ct->worldStamp();
            if (world == c->seen) continue;
            c->seen = world;
            if (ChainStamp(ct, t) != c->stamp ||
                (b.seen != b.stamp && !(ScaleShape(c->collider->geometry(), ct->lossyScale()) == c->built))) {
                c->dirty = true;
                dirty = true;
            }
        }
    }
    // Objects of their own follow their transform here; one whose scale changed is rebuilt
    // by the flush instead, which places it where its transform is. Only those whose
    // transform moved, and kinematic ones not yet asleep, have anything to do; they are
    // visited in the order of the list of colliders, as a walk over all of it would.
    movedTransforms.Take(movedScratch);
    visit.clear();
    for (Transform* t : movedScratch) {
        static_cast<void>(t->worldStamp());  // read, so that its next move lists it again
        if (auto it = ownObjectsAt.find(t); it != ownObjectsAt.end())
            visit.insert(visit.end(), it->second.begin(), it->second.end());
    }
    visit.insert(visit.end(), awake.begin(), awake.end());
    std::sort(visit.begin(), visit.end(),
              [](const ColliderRecord* x, const ColliderRecord* y) { return x->slot < y->slot; });
    visit.erase(std::unique(visit.begin(), visit.end()), visit.end());
    for (ColliderRecord* cp : visit) {
        ColliderRecord& c = *cp;
        if (!c.inWorld) continue;
        Transform* t = c.transform;
        c.seen = t->worldStamp();
        bool moved = c.seen != c.stamp;
        if (moved && !(ScaleShape(c.collider->geometry(), t->lossyScale()) == c.built)) {
            c.dirty = true;
            dirty = true;
            continue;
        }
        if (moved) MoveOwnObject(c);
        if (c.moving) RestKinematic(*c.object, moved, c.idleSteps, false);
        if (c.moving && c.idleSteps < 2 && !c.awake) {
            awake.push_back(&c);
            c.awake = true;
        }
    }
    // Asleep, a kinematic object waits for its next move.
    awake.erase(std::remove_if(awake.begin(), awake.end(),
                               [](ColliderRecord* c) {
                                   c->awake = c->inWorld && c->moving && c->idleSteps < 2;
                                   return !c->awake;
                               }),
                awake.end());
    Flush();

    // A parked body asked to move sets its transform there and then, which a body after it
    // in the list may read: then the walk takes every body in order, as it always did.
    RefreshBodyLists();
    if (restingMoves) {
        restingMoves = false;
        for (auto& bp : bodies)
            if (bp->inWorld) SyncBody(*bp);
    } else {
        for (BodyRecord* b : stepping) SyncBody(*b);
    }
}

void WorldState::SyncBody(BodyRecord& b) {
    if (Parked(b)) {
        if (b.hasMovePosition || b.hasMoveRotation) MoveParked(b);
        if (b.inBullet) RestKinematic(*b.body, false, b.idleSteps, true);
        return;
    }
    bool moved = b.seen != b.stamp || b.hasMovePosition || b.hasMoveRotation;
    if (b.seen != b.stamp) {
        b.stamp = b.seen;
        b.depth = Depth(b.transform);
        btTransform pose = BodyPoseFromTransform(b);
        if (b.builtKinematic)
            b.motion->target = pose;
        else
            Teleport(b, pose);
    }
    if (b.hasMovePosition || b.hasMoveRotation) {
        btTransform current = b.builtKinematic ? b.motion->target : b.body->getWorldTransform();
        btTransform object = current * b.centerOfMass.inverse();
        if (b.hasMoveRotation) object.setRotation(ToBullet(b.moveRotation));
        if (b.hasMovePosition) {
            btVector3 goal = ToBullet(b.movePosition);
            btVector3 start = object.getOrigin();
            object.setOrigin(b.builtKinematic ? goal : TravelDynamic(b, object, goal));
            CrossTriggers(b, current, object.getOrigin() - start);
        }
        btTransform pose = object * b.centerOfMass;
        if (b.builtKinematic) {
            b.motion->target = pose;
            b.moved = true;
        } else {
            Teleport(b, pose);
        }
        b.hasMovePosition = false;
        b.hasMoveRotation = false;
    }
    if (b.builtKinematic) RestKinematic(*b.body, moved, b.idleSteps, false);
}

// A kinematic object standing still sleeps, so that Bullet neither refreshes its bounds nor
// derives its velocity every step; it falls asleep after one whole step without a move, in
// which Bullet set its velocity to 0. A parked body sleeps even while it moves.
void WorldState::RestKinematic(btRigidBody& object, bool moved, int& idleSteps, bool parked) {
    idleSteps = moved ? 0 : std::min(idleSteps + 1, 2);
    int state = parked || idleSteps >= 2 ? ISLAND_SLEEPING : DISABLE_DEACTIVATION;
    if (object.getActivationState() != state) object.forceActivationState(state);
}

void WorldState::AddToBullet(BodyRecord& b) {
    int group = b.builtKinematic ? kKinematicGroup : kDynamicGroup;
    int mask = b.children.empty() ? 0 : (b.builtKinematic ? kKinematicMask : kDynamicMask);
    world.addRigidBody(b.body.get(), group, mask);
    b.inBullet = true;
    NoteBodiesChanged();
}

namespace {

// The up share of the normal of the steepest surface a body can stand on (about 72°).
constexpr btScalar kStandable = 0.3f;

// Whether another object can stop a body's own moves: solid, not the body itself, and not
// a pair whose collisions are switched off.
bool CanStop(const btCollisionObject& self, const btOverlapFilterCallback& filter, btBroadphaseProxy* proxy) {
    auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!other || other == &self || !other->hasContactResponse()) return false;
    auto* own = const_cast<btBroadphaseProxy*>(self.getBroadphaseHandle());
    return !own || filter.needBroadphaseCollision(own, proxy);
}

// What can stop a dynamic body's own moves: the level and what moves it.
constexpr int kStopperGroups = kStaticGroup | kKinematicGroup;

// A box face is certainly standable when the up share of its normal is this far above
// kStandable; closer to it, the full test decides.
constexpr btScalar kSurelyStandable = kStandable + 0.2f;

// Whether a convex shape at `pose`, moved by up to `travel`, can only meet `object` on a
// face that it could stand on. The ground under a runner is met at every move and stops
// none, so this spares the narrow phase its one costly pair. It holds when `object` is a
// box and the shape's core (what lies inside its margin) stays above the box's core on
// the side that faces up and within its edges: then every closest point of the box lies
// on that face and every contact normal is that face's normal.
bool MeetsOnlyStandableFace(const btConvexShape& shape, const btTransform& pose, const btVector3& travel,
                            const btCollisionObject& object, const btVector3& up) {
    if (object.getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
    const auto& box = *static_cast<const btBoxShape*>(object.getCollisionShape());
    const btTransform& boxPose = object.getWorldTransform();
    const btVector3 localUp = boxPose.getBasis().transpose() * up;
    const int faceAxis = localUp.closestAxis();  // largest absolute component
    const btScalar side = localUp[faceAxis] > 0 ? 1 : -1;
    if (localUp[faceAxis] * side <= kSurelyStandable) return false;
    // The shape's bounds in the box's frame, less its margin, hold its core; the move
    // stretches them along the travel.
    btVector3 low, high;
    shape.getAabb(boxPose.inverseTimes(pose), low, high);
    const btVector3 margin(shape.getMargin(), shape.getMargin(), shape.getMargin());
    const btVector3 localTravel = boxPose.getBasis().transpose() * travel;
    low += margin;
    high -= margin;
    low.setMin(low + localTravel);
    high.setMax(high + localTravel);
    const btVector3& core = box.getHalfExtentsWithoutMargin();
    const btScalar lowest = side > 0 ? low[faceAxis] : -high[faceAxis];
    if (lowest <= core[faceAxis]) return false;  // not all above the face
    for (int axis = 0; axis < 3; ++axis)
        if (axis != faceAxis && (high[axis] > core[axis] || low[axis] < -core[axis])) return false;
    return true;
}

// The same for a body's whole shape (every convex part of a compound); false for a shape
// it cannot tell.
bool AllMeetOnlyStandableFace(const btCollisionShape& shape, const btTransform& pose, const btVector3& travel,
                              const btCollisionObject& object, const btVector3& up) {
    if (shape.isConvex())
        return MeetsOnlyStandableFace(static_cast<const btConvexShape&>(shape), pose, travel, object, up);
    if (!shape.isCompound()) return false;
    const auto& compound = static_cast<const btCompoundShape&>(shape);
    for (int i = 0; i < compound.getNumChildShapes(); ++i) {
        const btCollisionShape* child = compound.getChildShape(i);
        if (!child->isConvex() ||
            !MeetsOnlyStandableFace(*static_cast<const btConvexShape*>(child),
                                    pose * compound.getChildTransform(i), travel, object, up))
            return false;
    }
    return true;
}

// Whether anything within a move's whole reach is a candidate that the move's sweeps or
// its push-out would test (see TravelCallback and OverlapCallback below).
class StopperSearch final : public btBroadphaseAabbCallback {
public:
    StopperSearch(const btCollisionObject& self, const btOverlapFilterCallback& filter,
                  const btTransform& pose, const btVector3& travel, const btVector3& up)
        : _self(self), _filter(filter), _pose(pose), _travel(travel), _up(up) {}
    bool process(const btBroadphaseProxy* proxy) override {
        auto* candidate = const_cast<btBroadphaseProxy*>(proxy);
        if (found || !(candidate->m_collisionFilterGroup & kStopperGroups) ||
            !(candidate->m_collisionFilterMask & kDynamicGroup) || !CanStop(_self, _filter, candidate))
            return !found;
        auto* other = static_cast<const btCollisionObject*>(candidate->m_clientObject);
        found = !AllMeetOnlyStandableFace(*_self.getCollisionShape(), _pose, _travel, *other, _up);
        return !found;
    }
    bool found = false;

private:
    const btCollisionObject& _self;
    const btOverlapFilterCallback& _filter;
    btTransform _pose;
    btVector3 _travel;
    btVector3 _up;
};

// What stops a dynamic body's move: solid static and kinematic colliders (the level and
// what moves it), never triggers, dynamic bodies (the solver pushes those) or ignored
// pairs. Only steep surfaces the motion runs into count: one it moves along or away from
// does not, and one it could stand on (a ramp, the ground) is left to the contact solver,
// which lifts the body onto it and reports the contact, as for any other dynamic body.
class TravelCallback final : public btCollisionWorld::ConvexResultCallback {
public:
    TravelCallback(const btCollisionObject& self, const btOverlapFilterCallback& filter,
                   const btVector3& direction, const btVector3& up)
        : _self(self), _filter(filter), _direction(direction), _up(up) {
        m_collisionFilterGroup = kDynamicGroup;
        m_collisionFilterMask = kStopperGroups;
    }
    /// The shape swept next, from `from` by `travel`.
    void Sweeping(const btConvexShape& shape, const btTransform& from, const btVector3& travel) {
        _shape = &shape;
        _from = from;
        _travel = travel;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!ConvexResultCallback::needsCollision(proxy) || !CanStop(_self, _filter, proxy)) return false;
        auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return !_shape || !MeetsOnlyStandableFace(*_shape, _from, _travel, *other, _up);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
        btVector3 normal = normalInWorldSpace ? result.m_hitNormalLocal
                                              : result.m_hitCollisionObject->getWorldTransform().getBasis() *
                                                    result.m_hitNormalLocal;
        if (normal.dot(_direction) > -kFacingSurface || normal.dot(_up) > kStandable)
            return m_closestHitFraction;
        if (result.m_hitFraction < m_closestHitFraction) {
            m_closestHitFraction = result.m_hitFraction;
            hitNormal = normal;
        }
        return m_closestHitFraction;
    }
    btVector3 hitNormal{0, 0, 0};

private:
    // The cosine below which a surface is grazed rather than met.
    static constexpr btScalar kFacingSurface = 1e-3f;
    const btCollisionObject& _self;
    const btOverlapFilterCallback& _filter;
    btVector3 _direction;
    btVector3 _up;
    const btConvexShape* _shape = nullptr;
    btTransform _from = btTransform::getIdentity();
    btVector3 _travel{0, 0, 0};
};

// The deepest overlap of a body with the steep solid surfaces that stop its moves.
class OverlapCallback final : public btCollisionWorld::ContactResultCallback {
public:
    OverlapCallback(const btCollisionObject& self, const btOverlapFilterCallback& filter, const btVector3& up)
        : _self(self), _filter(filter), _up(up) {
        m_collisionFilterGroup = kDynamicGroup;
        m_collisionFilterMask = kStopperGroups;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!ContactResultCallback::needsCollision(proxy) || !CanStop(_self, _filter, proxy)) return false;
        auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return !AllMeetOnlyStandableFace(*_self.getCollisionShape(), _self.getWorldTransform(),
                                         btVector3(0, 0, 0), *other, _up);
    }
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        // The point's normal lies on B and points toward A.
        btVector3 out = a->getCollisionObject() == &_self ? point.m_normalWorldOnB : -point.m_normalWorldOnB;
        btScalar overlap = -point.getDistance();
        if (overlap > depth && out.dot(_up) <= kStandable) {
            depth = overlap;
            normal = out;
        }
        return 0;
    }
    btScalar depth = 0;
    btVector3 normal{0, 0, 0};

private:
    const btCollisionObject& _self;
    const btOverlapFilterCallback& _filter;
    btVector3 _up;
};

// A move that meets surfaces slides along each in turn; corners need two or three.
constexpr int kTravelSlides = 4;
constexpr btScalar kShortestTravel = 1e-6f;
// Widens the bounds of a move's search past the few rounding errors by which the sweeps'
// and the push-out's own bounds may exceed them.
constexpr btScalar kSearchSlack = 1e-3f;

}  // namespace

namespace {

// How far past a move's bounds the static objects near it are looked for, so that the
// moves of the next steps (a runner's is some 0.13) fall within the same search.
constexpr btScalar kNearReach = 2.0f;

class CollectStatics final : public btBroadphaseAabbCallback {
public:
    explicit CollectStatics(std::vector<btBroadphaseProxy*>& out) : _out(out) { _out.clear(); }
    bool process(const btBroadphaseProxy* proxy) override {
        auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object && object->isStaticObject()) _out.push_back(const_cast<btBroadphaseProxy*>(proxy));
        return true;
    }

private:
    std::vector<btBroadphaseProxy*>& _out;
};

bool Within(const btVector3& low, const btVector3& high, const btVector3& outerLow,
            const btVector3& outerHigh) {
    return low.x() >= outerLow.x() && low.y() >= outerLow.y() && low.z() >= outerLow.z() &&
           high.x() <= outerHigh.x() && high.y() <= outerHigh.y() && high.z() <= outerHigh.z();
}

bool Meets(const btBroadphaseProxy* proxy, const btDbvtVolume& volume) {
    const auto* leaf = static_cast<const btDbvtProxy*>(proxy)->leaf;
    return leaf && Intersect(leaf->volume, volume);
}

}  // namespace

// Bullet's query walks both of its broadphase trees, some 90 leaves, for the two or three
// objects near a move. The same objects are found as the static ones near it (looked up once
// for a wider box and kept while no object joins or leaves, since static objects never
// move) and the non-static ones, which are few, whose broadphase bounds meet the box; the
// search only asks whether any of them could stop the move, so their order does not matter.
void WorldState::SearchNear(BodyRecord& b, const btVector3& low, const btVector3& high,
                            btBroadphaseAabbCallback& search) {
    if (b.nearVersion != world.objectsVersion() || !Within(low, high, b.nearLow, b.nearHigh)) {
        const btVector3 reach(kNearReach, kNearReach, kNearReach);
        b.nearLow = low - reach;
        b.nearHigh = high + reach;
        b.nearVersion = world.objectsVersion();
        CollectStatics collect(b.nearStatics);
        broadphase.aabbTest(b.nearLow, b.nearHigh, collect);
    }
    const btDbvtVolume volume = btDbvtVolume::FromMM(low, high);
    for (btBroadphaseProxy* proxy : b.nearStatics)
        if (Meets(proxy, volume)) search.process(proxy);
    const btAlignedObjectArray<btCollisionObject*>& moving = world.NonStaticObjects();
    for (int i = 0; i < moving.size(); ++i) {
        const btBroadphaseProxy* proxy = moving[i]->getBroadphaseHandle();
        if (proxy && Meets(proxy, volume)) search.process(proxy);
    }
}

// A dynamic body's MovePosition sweeps its shape from where it is toward the goal: it stops
// at the first solid surface in the way and slides along it with what is left of the move,
// so it never ends a step inside a wall; forces, contacts and its velocity act as before.
btVector3 WorldState::TravelDynamic(BodyRecord& b, const btTransform& object, const btVector3& goal) {
    btRigidBody& body = *b.body;
    const btCollisionShape* shape = body.getCollisionShape();
    if (!shape || shape == &emptyShape || !b.inBullet || !filter) return goal;
    btTransform pose = object * b.centerOfMass;  // the body frame, which the shape is in
    btVector3 origin = object.getOrigin();
    btVector3 remaining = goal - origin;
    // Up is against gravity; without gravity no surface can be stood on.
    btVector3 up = -world.getGravity();
    up = up.length2() > 0 ? up.normalized() : btVector3(0, 0, 0);
    // Over open ground nothing within the whole move could stop it: one look at the
    // broadphase over the move's bounds says so, and the sweeps and the push-out, which
    // would find nothing, are left out (the move ends where the first sweep would put it).
    {
        btVector3 low, high, endLow, endHigh;
        shape->getAabb(pose, low, high);
        btTransform end = pose;
        end.setOrigin(pose.getOrigin() + remaining);
        shape->getAabb(end, endLow, endHigh);
        low.setMin(endLow);
        high.setMax(endHigh);
        const btVector3 slack(kSearchSlack, kSearchSlack, kSearchSlack);
        StopperSearch search(body, *filter, pose, remaining, up);
        SearchNear(b, low - slack, high + slack, search);
        if (!search.found) {
            if (remaining.length() >= kShortestTravel) origin += remaining;
            return origin;
        }
    }
    for (int slide = 0; slide < kTravelSlides; ++slide) {
        btScalar length = remaining.length();
        if (length < kShortestTravel) break;
        btVector3 direction = remaining / length;
        TravelCallback hit(body, *filter, direction, up);
        auto sweep = [&](const btConvexShape& convex, const btTransform& local) {
            btTransform from = pose * local;
            btTransform to = from;
            to.setOrigin(from.getOrigin() + remaining);
            hit.Sweeping(convex, from, remaining);
            world.convexSweepTest(&convex, from, to, hit);
        };
        if (shape->isCompound()) {
            auto* compound = static_cast<const btCompoundShape*>(shape);
            for (int i = 0; i < compound->getNumChildShapes(); ++i)
                if (compound->getChildShape(i)->isConvex())
                    sweep(*static_cast<const btConvexShape*>(compound->getChildShape(i)),
                          compound->getChildTransform(i));
        } else if (shape->isConvex()) {
            sweep(*static_cast<const btConvexShape*>(shape), btTransform::getIdentity());
        }
        if (!hit.hasHit()) {
            origin += remaining;
            break;
        }
        btScalar travelled = std::max<btScalar>(0, hit.m_closestHitFraction - kTravelSkin / length);
        origin += remaining * travelled;
        pose.setOrigin(pose.getOrigin() + remaining * travelled);
        remaining *= 1 - travelled;
        remaining -= hit.hitNormal * remaining.dot(hit.hitNormal);
    }
    // A sweep that starts against a surface can miss it; what the body would still overlap
    // there pushes it out along that surface's normal.
    btTransform saved = body.getWorldTransform();
    for (int round = 0; round < kTravelSlides; ++round) {
        btTransform at = object;
        at.setOrigin(origin);
        body.setWorldTransform(at * b.centerOfMass);
        OverlapCallback overlap(body, *filter, up);
        world.contactTest(&body, overlap);
        if (overlap.depth <= 0) break;
        origin += overlap.normal * overlap.depth;
    }
    body.setWorldTransform(saved);
    return origin;
}

// A parked body has nothing to push on its way, so a move puts it there at once.
void WorldState::MoveParked(BodyRecord& b) {
    Transform* t = b.transform;
    if (b.hasMovePosition) t->SetPosition(b.movePosition);
    if (b.hasMoveRotation) t->SetRotation(b.moveRotation);
    b.hasMovePosition = false;
    b.hasMoveRotation = false;
}

// Bullet's pose of a kinematic body made current from its transform, as when it is built.
void WorldState::PlaceKinematic(BodyRecord& b) {
    btTransform pose = BodyPoseFromTransform(b);
    b.motion->target = pose;
    b.body->setWorldTransform(pose);
    b.body->setInterpolationWorldTransform(pose);
    b.stamp = b.transform->worldStamp();
    b.seen = b.stamp;
    b.depth = Depth(b.transform);
}

void WorldState::MoveOwnObject(ColliderRecord& c) {
    c.stamp = c.seen;
    if (!c.moving) {
        // Static geometry (or a trigger) that moves becomes kinematic, for good: Bullet
        // then gives it the velocity of its motion, and bodies resting on it wake up.
        world.removeRigidBody(c.object.get());
        c.object->setCollisionFlags((c.object->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                    btCollisionObject::CF_KINEMATIC_OBJECT);
        c.object->forceActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(c.object.get(), c.builtTrigger ? kTriggerGroup : kStaticGroup,
                           c.builtTrigger ? kTriggerMask : kStaticMask);
        c.moving = true;
    }
    c.motion->target = ColliderPose(c);
}

void WorldState::WriteBack() {
    writeBack.clear();
    for (BodyRecord* b : stepping)
        if (b->moved || (!b->builtKinematic && b->body->isActive())) writeBack.push_back(b);
    // Parents first: a child's world pose is only right once its parent has moved. A few
    // bodies, in an insertion sort, which keeps equal depths in order as a stable sort does
    // without the buffer one allocates.
    for (std::size_t i = 1; i < writeBack.size(); ++i)
        for (std::size_t j = i; j > 0 && writeBack[j]->depth < writeBack[j - 1]->depth; --j)
            std::swap(writeBack[j], writeBack[j - 1]);
    for (BodyRecord* b : writeBack) {
        const btTransform& pose = b->builtKinematic ? b->motion->target : b->body->getWorldTransform();
        btTransform object = pose * b->centerOfMass.inverse();
        Transform* t = b->rigidbody->transform();
        t->SetPosition(FromBullet(object.getOrigin()));
        t->SetRotation(FromBullet(object.getRotation()));
        b->moved = false;
    }
    for (BodyRecord* b : writeBack) b->stamp = b->rigidbody->transform()->worldStamp();
}

}  // namespace physics_detail

// ---- the service ----

using namespace physics_detail;

namespace {
World* g_cachedWorld = nullptr;
PhysicsWorld* g_cachedPhysics = nullptr;
}  // namespace

PhysicsWorld::PhysicsWorld() : _state(std::make_unique<WorldState>(*this)) {}

PhysicsWorld::~PhysicsWorld() {
    if (g_cachedPhysics == this) {
        g_cachedPhysics = nullptr;
        g_cachedWorld = nullptr;
    }
}

PhysicsWorld* PhysicsWorld::Current() {
    World* world = World::Current();
    if (!world) return nullptr;
    if (world == g_cachedWorld && g_cachedPhysics) return g_cachedPhysics;
    g_cachedWorld = world;
    g_cachedPhysics = world->GetService<PhysicsWorld>();
    return g_cachedPhysics;
}

void PhysicsWorld::Run(float deltaTime) {
    if (!(deltaTime > 0.0f)) return;
    _state->Step(deltaTime);
}

Vector3 PhysicsWorld::gravity() const { return FromBullet(_state->world.getGravity()); }

void PhysicsWorld::SetGravity(const Vector3& gravity) {
    // Bullet hands the new gravity to every body that uses it; sleeping ones wake to feel it.
    _state->world.setGravity(ToBullet(gravity));
    for (auto& b : _state->bodies)
        if (b->inWorld && !b->builtKinematic) b->body->activate(true);
}

bool PhysicsWorld::queriesHitTriggers() const { return _state->queriesHitTriggers; }
void PhysicsWorld::SetQueriesHitTriggers(bool hit) { _state->queriesHitTriggers = hit; }

void PhysicsWorld::Flush() { _state->Flush(); }

std::uint64_t PhysicsWorld::StateDigest() const {
    // FNV-1a over the raw bits: two runs match only when every bit does.
    std::uint64_t hash = 14695981039346656037ull;
    auto mix = [&hash](const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    };
    auto mixVector = [&mix](const btVector3& v) {
        const btScalar xyz[3] = {v.x(), v.y(), v.z()};
        mix(xyz, sizeof xyz);
    };
    const btCollisionObjectArray& objects = _state->world.getCollisionObjectArray();
    const int count = objects.size();
    mix(&count, sizeof count);
    for (int i = 0; i < count; ++i) {
        const btCollisionObject* object = objects[i];
        const btTransform& pose = object->getWorldTransform();
        mixVector(pose.getOrigin());
        for (int row = 0; row < 3; ++row) mixVector(pose.getBasis()[row]);
        if (const btRigidBody* body = btRigidBody::upcast(object)) {
            mixVector(body->getLinearVelocity());
            mixVector(body->getAngularVelocity());
        }
    }
    return hash;
}

void PhysicsWorld::AddBody(Rigidbody& rb) {
    if (rb._record) return;
    auto record = std::make_unique<BodyRecord>();
    record->rigidbody = &rb;
    record->transform = rb.transform();
    record->slot = _state->bodies.size();
    rb._record = record.get();
    rb._world = this;
    _state->bodies.push_back(std::move(record));
    _state->dirty = true;
    _state->NoteBodiesChanged();
    // Colliders below may belong to it now, and joints may have waited for it.
    for (Collider* c : rb.gameObject()->GetComponentsInChildren<Collider>())
        if (c->_record) c->_record->dirty = true;
    for (auto& j : _state->joints) j->dirty = true;
}

void PhysicsWorld::RemoveBody(Rigidbody& rb) {
    BodyRecord* b = rb._record;
    if (!b) return;
    WorldState& s = *_state;
    if (b->body && !b->builtKinematic) {
        rb._velocity = FromBullet(b->body->getLinearVelocity());
        rb._angularVelocity = FromBullet(b->body->getAngularVelocity());
    }
    s.TakeBodyOut(*b);
    for (JointRecord* j : b->joints) {
        if (j->a == b) j->a = nullptr;
        if (j->b == b) j->b = nullptr;
        j->dirty = true;
    }
    for (ColliderRecord* c : b->children) {
        c->body = nullptr;
        c->reportBody = nullptr;
        c->dirty = true;
    }
    for (ColliderRecord* c : b->triggers) {
        c->reportBody = nullptr;
        c->dirty = true;
    }
    s.dirty = true;
    rb._record = nullptr;
    rb._world = nullptr;
    RemoveSlot(s.bodies, b);
    s.NoteBodiesChanged();
}

void PhysicsWorld::BodyChanged(Rigidbody& rb) {
    if (!rb._record) return;
    rb._record->dirty = true;
    _state->dirty = true;
}

void PhysicsWorld::AddCollider(Collider& collider) {
    if (collider._record) return;
    auto record = std::make_unique<ColliderRecord>();
    record->collider = &collider;
    record->transform = collider.transform();
    record->owner = _state.get();
    record->slot = _state->colliders.size();
    collider._record = record.get();
    collider._world = this;
    _state->colliders.push_back(std::move(record));
    _state->dirty = true;
}

void PhysicsWorld::RemoveCollider(Collider& collider) {
    ColliderRecord* c = collider._record;
    if (!c) return;
    WorldState& s = *_state;
    s.StopFollowing(*c);
    s.DetachChild(*c);
    if (c->object && c->inWorld) s.world.removeRigidBody(c->object.get());
    c->inWorld = false;
    if (c->reportBody) {
        auto& list = c->reportBody->triggers;
        list.erase(std::remove(list.begin(), list.end(), c), list.end());
    }
    s.ForgetContacts(collider);
    collider._record = nullptr;
    RemoveSlot(s.colliders, c);
}

void PhysicsWorld::ColliderChanged(Collider& collider) {
    if (!collider._record) return;
    collider._record->dirty = true;
    _state->dirty = true;
}

void PhysicsWorld::AddJoint(CharacterJoint& joint) {
    if (joint._record) return;
    auto record = std::make_unique<JointRecord>();
    record->joint = &joint;
    record->slot = _state->joints.size();
    joint._record = record.get();
    joint._world = this;
    _state->joints.push_back(std::move(record));
    _state->dirty = true;
}

void PhysicsWorld::RemoveJoint(CharacterJoint& joint) {
    JointRecord* j = joint._record;
    if (!j) return;
    WorldState& s = *_state;
    if (j->constraint) {
        s.world.removeConstraint(j->constraint.get());
        j->constraint.reset();
    }
    s.NoteBodiesChanged();
    for (BodyRecord* b : {j->a, j->b}) {
        if (!b) continue;
        b->joints.erase(std::remove(b->joints.begin(), b->joints.end(), j), b->joints.end());
    }
    joint._record = nullptr;
    joint._world = nullptr;
    RemoveSlot(s.joints, j);
}

void PhysicsWorld::JointChanged(CharacterJoint& joint) {
    if (!joint._record) return;
    joint._record->dirty = true;
    _state->dirty = true;
}

}  // namespace engine
