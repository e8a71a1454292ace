// Physics: the static entry points of the physics world of the current World: ray casts,
// per-pair collision ignore, gravity and the engine-wide trigger setting of queries.
//
// Ray casts report the closest hit within the distance. They hit trigger colliders by
// default (queriesHitTriggers, which SetQueriesHitTriggers changes for every later cast);
// a cast can say otherwise with QueryTriggerInteraction. They never report a collider
// that contains the ray's origin, and skip the layer "Ignore Raycast" (2) unless a layer
// mask asks for it. They see the bodies where the last physics step left them, and reach
// at most 10000 units.
// With no World running every call logs an error and does nothing.
#pragma once

#include "engine/core/fwd.h"
#include "engine/math/math.h"

namespace engine {

class Rigidbody;

enum class QueryTriggerInteraction { UseGlobal = 0, Ignore = 1, Collide = 2 };

struct RaycastHit {
    Collider* collider = nullptr;
    /// Where the ray meets the collider, world space.
    Vector3 point{0.0f};
    /// Surface normal at the hit, unit length, facing the ray's origin side.
    Vector3 normal{0.0f};
    /// From the ray's origin to the point.
    float distance = 0.0f;

    [[nodiscard]] Rigidbody* rigidbody() const;
    [[nodiscard]] Transform* transform() const;
};

class Physics {
public:
    static constexpr int kIgnoreRaycastLayer = 2;
    static constexpr int kDefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);
    static constexpr float kInfinity = 1e30f;

    /// Closest hit along `direction` (any length but zero) from `origin`.
    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit& hit,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    /// Whether anything is hit, without the details.
    static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = kInfinity,
                        int layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    /// Makes the two colliders pass through each other (or collide again), at once, even
    /// while they touch. Holds while both colliders exist, enabled or not.
    static void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
    [[nodiscard]] static bool GetIgnoreCollision(const Collider& a, const Collider& b);

    /// (0, -9.81, 0) unless set.
    [[nodiscard]] static Vector3 gravity();
    static void SetGravity(const Vector3& gravity);
    [[nodiscard]] static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool hit);
};

/// Registers the physics components and the physics world service (once per process).
void RegisterPhysicsTypes();

}  // namespace engine
