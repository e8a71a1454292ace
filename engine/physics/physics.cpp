/*
 * Forwards the static physics calls to the PhysicsWorld that is current at the time of the call,
 * and resolves the object links of hits and collisions. The entry points fetch the world through
 * Require, which logs when there is none; they then do nothing or return false or a zero vector.
 * RegisterPhysicsTypes supplies the factory that gives a World its PhysicsWorld.
 */
#include "engine/physics/physics.h"

#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/type_builder.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {
namespace {

// Looks the world up anew on each call, so callers must test the result for null. The operation is
// the bare name: "Raycast" logs "Physics.Raycast needs a running World."
PhysicsWorld* Require(const char* operation) {
    PhysicsWorld* world = PhysicsWorld::Current();
    if (!world) Log::Error(std::string("Physics.") + operation + " needs a running World.");
    return world;
}

}  // namespace

// The body is searched for now, not at the time of the cast, so the collider must still be alive
// and a reparented one may give another body.
Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
Transform* RaycastHit::transform() const { return collider ? collider->transform() : nullptr; }
Transform* Collision::transform() const { return gameObject ? gameObject->transform() : nullptr; }

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask, QueryTriggerInteraction triggers) {
    PhysicsWorld* world = Require("Raycast");
    // The hit is written only when the result is true; after a miss it keeps its earlier contents.
    return world && world->Raycast(origin, direction, maxDistance, &hit, triggers, layerMask);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit& hit,
                      QueryTriggerInteraction triggers) {
    PhysicsWorld* world = Require("Raycast");
    // This overload takes no mask, so it uses the default one, which has every bit set but bit 2.
    return world && world->Raycast(origin, direction, maxDistance, &hit, triggers, kDefaultRaycastLayers);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    PhysicsWorld* world = Require("Raycast");
    // A null hit skips filling in the details; the search for the closest collider is the same.
    return world && world->Raycast(origin, direction, maxDistance, nullptr, triggers, layerMask);
}

void Physics::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    if (PhysicsWorld* world = Require("IgnoreCollision")) world->IgnoreCollision(a, b, ignore);
}

bool Physics::GetIgnoreCollision(const Collider& a, const Collider& b) {
    PhysicsWorld* world = Require("GetIgnoreCollision");
    return world && world->IsIgnoring(a, b);
}

Vector3 Physics::gravity() {
    PhysicsWorld* world = Require("gravity");
    return world ? world->gravity() : Vector3(0.0f);
}

void Physics::SetGravity(const Vector3& gravity) {
    if (PhysicsWorld* world = Require("SetGravity")) world->SetGravity(gravity);
}

bool Physics::queriesHitTriggers() {
    PhysicsWorld* world = Require("queriesHitTriggers");
    return world && world->queriesHitTriggers();
}

void Physics::SetQueriesHitTriggers(bool hit) {
    if (PhysicsWorld* world = Require("SetQueriesHitTriggers")) world->SetQueriesHitTriggers(hit);
}

void RegisterPhysicsTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterType<Rigidbody, Component>("Rigidbody");
    RegisterType<Collider, Behaviour>("Collider");
    RegisterType<BoxCollider, Collider>("BoxCollider");
    RegisterType<SphereCollider, Collider>("SphereCollider");
    RegisterType<CapsuleCollider, Collider>("CapsuleCollider");
    RegisterType<CharacterJoint, Component>("CharacterJoint");
    // The factory makes a new PhysicsWorld on each run and hands over its ownership, so two Worlds
    // do not share one.
    World::RegisterServiceFactory(
        [](World& world) { world.AddService(ServicePhase::Physics, std::make_unique<PhysicsWorld>()); });
}

}  // namespace engine
