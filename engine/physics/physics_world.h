// Physics world: the Bullet world behind Rigidbody, the colliders and CharacterJoint, run
// by the World in its Physics phase, once per fixed step, right after FixedUpdate.
//
// One step, always in this order:
//   1. structural changes since the last step: bodies, colliders and joints that became
//      live, stopped being live, or were changed (kinematic switch, mass, shape, ...);
//   2. transforms to Bullet: kinematic bodies and colliders without a body follow their
//      transforms (moved by a tween, by hand or by a parent); dynamic bodies whose
//      transform was moved by hand are teleported, keeping their velocity; pending
//      MovePosition / MoveRotation calls are applied (a dynamic body's move is swept,
//      stopping at solid surfaces; every move at least half the body's thinnest width
//      is swept for the triggers it passes);
//   3. Bullet steps by exactly the fixed step, in one substep;
//   4. Bullet to transforms: simulated poses are written back, parents before children;
//   5. events, derived from the contact manifolds (distance <= 0; for a solid pair,
//      within the gap a swept move leaves before a face that holds it) and the
//      triggers the moves passed, diffed with the last step (a trigger passed right
//      through is entered in this step and left in the next): first every
//      OnTriggerExit, then every OnTriggerEnter, then every OnCollisionEnter. Within
//      one kind, pairs come in the order of their older collider (lower instance id),
//      then of the other one; of one pair, the older collider's side is told first. A
//      side is told through every Behaviour of the collider's object, enabled or not,
//      then through every Behaviour of its Rigidbody's object when that is another
//      object. Only active objects are told.
// Queries (ray casts) see the world as it was after the last step, with structural
// changes applied first.
//
// Ownership: this service owns every Bullet object; the components hold handles to their
// records. A component that stops being live (disabled, object deactivated, destroyed,
// scene unloaded) leaves the Bullet world at once and its pairs are forgotten without
// events. Never keeps a component alive and never calls game code outside step 5.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/world.h"
#include "engine/math/math.h"

namespace engine {

class Rigidbody;
class Collider;
class CharacterJoint;
struct RaycastHit;
enum class QueryTriggerInteraction;

namespace physics_detail {
struct WorldState;
}

class PhysicsWorld final : public WorldService {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// The physics world of the current World, or nullptr.
    [[nodiscard]] static PhysicsWorld* Current();

    /// One physics step of `deltaTime` seconds (the fixed step).
    void Run(float deltaTime) override;

    [[nodiscard]] Vector3 gravity() const;
    void SetGravity(const Vector3& gravity);
    /// Whether ray casts that do not say otherwise hit trigger colliders.
    [[nodiscard]] bool queriesHitTriggers() const;
    void SetQueriesHitTriggers(bool hit);

    /// Closest hit along the ray within maxDistance; colliders that contain the origin
    /// are never reported. `hit` may be nullptr.
    bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit* hit,
                 QueryTriggerInteraction triggers, int layerMask);
    /// Switches contacts between two colliders off (or back on) at once.
    void IgnoreCollision(Collider& a, Collider& b, bool ignore);
    [[nodiscard]] bool IsIgnoring(const Collider& a, const Collider& b) const;

    /// Applies pending structural changes now (the step and the queries do it themselves).
    void Flush();

    /// A hash of the bits of every Bullet object's pose and velocities and of their number,
    /// as the last step left them. It only reads (no pending change is applied), so taking
    /// it never changes a run; replays compare runs by it.
    [[nodiscard]] std::uint64_t StateDigest() const;

    // Used by the physics components; not for game code.
    void AddBody(Rigidbody& body);
    void RemoveBody(Rigidbody& body);
    void BodyChanged(Rigidbody& body);
    void AddCollider(Collider& collider);
    void RemoveCollider(Collider& collider);
    void ColliderChanged(Collider& collider);
    void AddJoint(CharacterJoint& joint);
    void RemoveJoint(CharacterJoint& joint);
    void JointChanged(CharacterJoint& joint);
    void ForgetIgnores(Collider& collider);
    [[nodiscard]] physics_detail::WorldState& state() { return *_state; }

private:
    std::unique_ptr<physics_detail::WorldState> _state;
};

}  // namespace engine
