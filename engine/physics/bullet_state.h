// The Bullet side of the physics world: one record per live Rigidbody, collider and joint,
// and the Bullet world that holds their objects. Internal to engine/physics (only its .cpp
// files include it), so no other header pulls in Bullet.
//
// Bullet objects:
//   - a Rigidbody is one btRigidBody whose shape is its one solid collider's shape, or a
//     compound of its solid colliders (child i is children[i]) centred on their centre;
//   - a solid collider with no body above it is a static btRigidBody of its own, made
//     kinematic (moved through its motion state) the first time its transform moves;
//   - a trigger collider is always an object of its own, with no contact response,
//     filtered so that it meets only bodies; like static geometry it starts static and
//     turns kinematic the first time it moves.
// A kinematic object sleeps while it stands still (see RestKinematic).
// Every shape's user pointer is its ColliderRecord; every object's user pointer is its
// record, with the user index telling which kind.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <btBulletDynamicsCommon.h>

#include "engine/core/transform.h"
#include "engine/math/math.h"
#include "engine/physics/capsule_box_contact.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"

namespace engine {

class Rigidbody;
class CharacterJoint;
class Transform;
class PhysicsWorld;

namespace physics_detail {

// Broadphase groups: who may meet whom is decided by these masks alone.
enum Group : int {
    kDynamicGroup = 1 << 0,
    kStaticGroup = 1 << 1,
    kKinematicGroup = 1 << 2,
    kTriggerGroup = 1 << 3,
};
inline constexpr int kDynamicMask = kDynamicGroup | kStaticGroup | kKinematicGroup | kTriggerGroup;
inline constexpr int kStaticMask = kDynamicGroup;
inline constexpr int kKinematicMask = kDynamicGroup | kTriggerGroup;
inline constexpr int kTriggerMask = kDynamicGroup | kKinematicGroup;

// Gap a dynamic body's swept move leaves before a solid surface that stops it, so the
// next sweep starts outside it.
inline constexpr float kTravelSkin = 1e-3f;
// A solid pair this close touches: a body that its move holds at a face (kTravelSkin
// short of it, give or take the sweep's rounding) meets it as one the solver stopped there.
inline constexpr float kHeldContactGap = 4.0f * kTravelSkin;

enum OwnerKind : int { kBodyOwner = 1, kColliderOwner = 2 };

inline btVector3 ToBullet(const Vector3& v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion ToBullet(const Quaternion& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline btTransform ToBullet(const Vector3& p, const Quaternion& q) {
    return btTransform(ToBullet(q), ToBullet(p));
}
inline Vector3 FromBullet(const btVector3& v) { return Vector3(v.x(), v.y(), v.z()); }
inline Quaternion FromBullet(const btQuaternion& q) { return Quaternion(q.w(), q.x(), q.y(), q.z()); }

/// Changes whenever a transform on the chain from `t` up to (not including) `stop`
/// changes or the chain itself changes (a place relative to a body; a place in the
/// world is Transform::worldStamp).
std::uint64_t ChainStamp(const Transform* t, const Transform* stop);
/// Number of parents above `t`.
int Depth(const Transform* t);

/// A collider's shape in its object's rigid frame (position and rotation, no scale).
struct ScaledShape {
    ColliderGeometry::Kind kind = ColliderGeometry::Kind::Box;
    Vector3 center{0.0f};       // offset in the rigid frame (the centre times the scale)
    Vector3 halfExtents{0.5f};  // box
    float radius = 0.5f;        // sphere, capsule
    float halfLength = 0.5f;    // capsule: half the length of its straight part
    int axis = 1;               // capsule
    bool operator==(const ScaledShape& o) const;
    [[nodiscard]] float Volume() const;
    /// Whether a point of the shape's own space (centred) lies inside or on it.
    [[nodiscard]] bool Contains(const Vector3& local) const;
};
ScaledShape ScaleShape(const ColliderGeometry& geometry, const Vector3& lossyScale);

/// Hands Bullet the pose we want for a kinematic object; dynamic poses are read from the
/// body itself after the step.
class TargetMotionState final : public btMotionState {
public:
    btTransform target = btTransform::getIdentity();
    void getWorldTransform(btTransform& worldTransform) const override { worldTransform = target; }
    void setWorldTransform(const btTransform&) override {}
};

/// Bullet's world, less the work whose results nothing reads:
///   - a body asleep at rest is left out when Bullet damps velocities and predicts poses at
///     the start of a step: its velocity is 0, so damping keeps it 0, and the predicted pose
///     is read only while a body is awake, by which time a step has predicted it again;
///   - a moving trigger takes its pose from its motion state without Bullet deriving its
///     velocity: a trigger pushes nothing, so the solver never sees it, and the physics
///     world reports velocities of bodies only;
///   - no pose is predicted for contacts ahead of time unless a body asks for continuous
///     collision (none does): the prediction only decides whether to make such contacts.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    void predictUnconstraintMotion(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (body->isStaticOrKinematicObject()) continue;
            if (body->getActivationState() == ISLAND_SLEEPING && body->getLinearVelocity().isZero() &&
                body->getAngularVelocity().isZero())
                continue;
            body->applyDamping(timeStep);
            body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
        }
    }

    void createPredictiveContacts(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != 0) {
                btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
                return;
            }
        }
        releasePredictiveContacts();
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) m_nonStaticRigidBodies[i]->setHitFraction(1);
    }

    // Bullet walks every object here, since an object could turn kinematic after joining
    // the world; ours are always made kinematic before they join it (the physics world takes
    // an object out to change its kind), so the list of non-static bodies holds them all.
    void saveKinematicState(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (body->getActivationState() == ISLAND_SLEEPING || !body->isKinematicObject()) continue;
            if (body->hasContactResponse() || !body->getMotionState() || timeStep == 0) {
                body->saveKinematicState(timeStep);
                continue;
            }
            btTransform pose;
            body->getMotionState()->getWorldTransform(pose);
            body->setWorldTransform(pose);
            body->setInterpolationWorldTransform(pose);
        }
    }
};

struct BodyRecord;

struct WorldState;

struct ColliderRecord {
    Collider* collider = nullptr;
    Transform* transform = nullptr;  // the collider's, kept for the step's many looks
    WorldState* owner = nullptr;
    std::size_t slot = 0;
    bool dirty = true;
    ScaledShape built;
    bool builtTrigger = false;
    std::unique_ptr<btCollisionShape> shape;
    // A solid collider of a body: part of that body's compound.
    BodyRecord* body = nullptr;
    // The body reported as attachedRigidbody (the same as `body` for a solid collider).
    BodyRecord* reportBody = nullptr;
    // Static geometry or trigger: an object of its own.
    std::unique_ptr<TargetMotionState> motion;
    std::unique_ptr<btRigidBody> object;
    bool inWorld = false;
    bool moving = false;      // kinematic in Bullet (once it has moved)
    std::uint64_t stamp = 0;  // own object: its world stamp; child of a body: chain up to the body
    std::uint64_t seen = 0;   // the world stamp found at the start of this step
    int idleSteps = 0;        // kinematic: steps in a row without a move
    bool awake = false;       // on WorldState::awake
};

struct JointRecord;

struct BodyRecord {
    Rigidbody* rigidbody = nullptr;
    Transform* transform = nullptr;  // the body's
    std::size_t slot = 0;
    bool dirty = true;
    std::vector<ColliderRecord*> children;      // compound order
    std::vector<ColliderRecord*> triggers;      // trigger colliders reporting this body
    std::vector<JointRecord*> joints;           // joints using this body
    std::unique_ptr<btCompoundShape> compound;  // only with two colliders or more
    std::unique_ptr<TargetMotionState> motion;
    std::unique_ptr<btRigidBody> body;
    btTransform centerOfMass = btTransform::getIdentity();  // body frame in the object's rigid frame
    bool inWorld = false;                                   // built and live
    bool inBullet = false;  // in Bullet's world (a body built parked stays out until a joint needs it)
    bool builtKinematic = false;
    std::uint64_t stamp = 0;
    std::uint64_t seen = 0;
    int depth = 0;
    int idleSteps = 0;  // kinematic: steps in a row without a move
    // Pending MovePosition / MoveRotation.
    bool hasMovePosition = false;
    bool hasMoveRotation = false;
    Vector3 movePosition{0.0f};
    Quaternion moveRotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool moved = false;  // a kinematic move to write back after the step
    Vector3 velocityAtStepStart{0.0f};
};

struct JointRecord {
    CharacterJoint* joint = nullptr;
    std::size_t slot = 0;
    bool dirty = true;
    BodyRecord* a = nullptr;
    BodyRecord* b = nullptr;
    std::unique_ptr<btConeTwistConstraint> constraint;
    bool hasRestPose = false;
    btTransform frameInA = btTransform::getIdentity();  // joint frame in A's object rigid frame
    btTransform frameInB = btTransform::getIdentity();  // ... in B's, or in the world without B
};

/// A kinematic body without colliders or working joints meets nothing: physics leaves
/// it asleep and does not follow its transform (its pose is read from the transform).
inline bool Parked(const BodyRecord& b) {
    if (!b.builtKinematic || !b.children.empty()) return false;
    for (const JointRecord* j : b.joints)
        if (j->constraint) return false;
    return true;
}

/// Two colliders by instance id, the older first.
struct PairKey {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    bool operator==(const PairKey& o) const { return first == o.first && second == o.second; }
    bool operator<(const PairKey& o) const { return first != o.first ? first < o.first : second < o.second; }
};
struct PairKeyHash {
    std::size_t operator()(const PairKey& k) const {
        return static_cast<std::size_t>(k.first * 0x9E3779B97F4A7C15ull ^ (k.second + 0x7F4A7C159E3779B9ull));
    }
};
PairKey MakeKey(const Collider& a, const Collider& b);

/// A pair with contact points after the last step. It touched once some point lay at
/// distance <= 0, and stays touching while it has points at all.
struct Contact {
    PairKey key;
    ColliderRecord* a = nullptr;  // older
    ColliderRecord* b = nullptr;
    bool trigger = false;
    bool touched = false;
    // Body velocities at the start of the step in which the pair first had points: the
    // solver may stop a body before its surfaces ever overlap.
    Vector3 velocityA{0.0f};
    Vector3 velocityB{0.0f};
};

/// One contact point of the last step, with the older collider as A.
struct ContactSample {
    PairKey key;
    ColliderRecord* a = nullptr;
    ColliderRecord* b = nullptr;
    float distance = 0.0f;
    Vector3 point{0.0f};
    Vector3 normalOnB{0.0f};  // from B towards A
};

struct PendingEvent {
    enum class Kind { TriggerExit, TriggerEnter, CollisionEnter };
    Kind kind = Kind::TriggerEnter;
    Ref<Collider> a;
    Ref<Collider> b;
    Ref<Rigidbody> bodyA;
    Ref<Rigidbody> bodyB;
    Vector3 velocityA{0.0f};
    Vector3 velocityB{0.0f};
    std::vector<ContactPoint> points;  // A's view: normals from B towards A
};

struct WorldState {
    explicit WorldState(PhysicsWorld& service);
    ~WorldState();

    PhysicsWorld& service;

    // Bullet's default pools hold 4,096 manifolds and algorithms and are laid out (every
    // page written) at start-up, which took longer than loading a level. The shipped
    // levels never hold more than 16 pairs at once; past the pools Bullet allocates as it
    // goes, so a bigger level only pays a little for the pairs beyond them.
    static btDefaultCollisionConstructionInfo PoolSizes() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 64;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 64;
        // Its blocks hold the capsule-box algorithm as well as Bullet's own.
        info.m_customCollisionAlgorithmMaxElementSize = CapsuleBoxCreateFunc::AlgorithmSize();
        return info;
    }
    btDefaultCollisionConfiguration configuration{PoolSizes()};
    // Before the world: the pairs the world frees last use its penetration solver.
    CapsuleBoxCreateFunc capsuleBox;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    DynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    std::unique_ptr<btOverlapFilterCallback> filter;
    btCompoundShape emptyShape;  // the shape of a body out of the world or without colliders

    std::vector<std::unique_ptr<BodyRecord>> bodies;
    std::vector<std::unique_ptr<ColliderRecord>> colliders;
    // Colliders with objects of their own are followed through the transforms that moved:
    // those are listed here, and each one's colliders found in ownObjectsAt. A kinematic
    // one stays on `awake` until it has stood still long enough to sleep.
    MovedList movedTransforms;
    std::unordered_map<const Transform*, std::vector<ColliderRecord*>> ownObjectsAt;
    std::vector<ColliderRecord*> awake;
    std::vector<Transform*> movedScratch;
    std::vector<ColliderRecord*> visit;
    std::vector<std::unique_ptr<JointRecord>> joints;
    bool dirty = false;
    bool flushing = false;
    bool queriesHitTriggers = true;

    std::unordered_set<PairKey, PairKeyHash> ignored;
    std::vector<Contact> contacts;  // sorted by key
    // Scratch of one step, kept to avoid allocating every step.
    std::vector<ContactSample> samples;
    // Triggers a move of this step passed through, found before the step (see CrossTriggers).
    std::vector<ContactSample> crossed;
    std::vector<Contact> nextContacts;
    std::vector<PendingEvent> events;
    std::vector<BodyRecord*> writeBack;

    // Structure (physics_world.cpp).
    void Flush();
    void PlaceCollider(ColliderRecord& c);
    void RebuildBody(BodyRecord& b);
    void RebuildJoint(JointRecord& j);
    void TakeBodyOut(BodyRecord& b);
    void DetachChild(ColliderRecord& c);
    void DropJointConstraint(JointRecord& j);
    void ForgetContacts(const Collider& c);
    void ForgetContact(const PairKey& key);
    [[nodiscard]] BodyRecord* LiveBodyFor(const Collider& c) const;
    [[nodiscard]] btTransform ColliderPose(const ColliderRecord& c) const;
    [[nodiscard]] btTransform BodyPoseFromTransform(const BodyRecord& b) const;
    void Teleport(BodyRecord& b, const btTransform& bodyPose);

    // Step (physics_world.cpp).
    void Step(float dt);
    void SyncTransformsToBullet();
    void MoveOwnObject(ColliderRecord& c);
    void FollowOwnObject(ColliderRecord& c);
    void StopFollowing(ColliderRecord& c);
    void MoveParked(BodyRecord& b);
    /// Where a dynamic body's move toward `goal` ends (object origin), stopped by solid surfaces.
    btVector3 TravelDynamic(BodyRecord& b, const btTransform& object, const btVector3& goal);
    void AddToBullet(BodyRecord& b);
    void PlaceKinematic(BodyRecord& b);
    void RestKinematic(btRigidBody& object, bool moved, int& idleSteps, bool parked);
    void WriteBack();

    // Events (physics_events.cpp).
    /// Notes the triggers that a body's shape passes on its way from `from` (body frame)
    /// by `travel`, so that a move longer than a trigger is deep still enters it.
    void CrossTriggers(BodyRecord& b, const btTransform& from, const btVector3& travel);
    void GatherContacts();
    void DeliverEvents();

    // Queries and ignore (physics_queries.cpp).
    [[nodiscard]] bool IsIgnored(std::uint64_t a, std::uint64_t b) const;
    [[nodiscard]] bool AllPairsIgnored(const btCollisionObject& a, const btCollisionObject& b) const;
    void ApplyIgnore(ColliderRecord& a, ColliderRecord& b, bool ignore);

    // Helpers shared by the files.
    [[nodiscard]] static ColliderRecord* ColliderAt(const btCollisionObject* object, int childIndex);
    [[nodiscard]] static BodyRecord* ReportBodyOf(const btCollisionObject* object);
    [[nodiscard]] static btRigidBody* ObjectOf(const ColliderRecord& c);
};

}  // namespace physics_detail
}  // namespace engine
