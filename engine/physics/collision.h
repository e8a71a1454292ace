// Collision: what OnCollisionEnter hands to a Behaviour, seen from its own side: the other
// collider, its object and body, where the two touch, and how fast they met. Built for
// the call only; its pointers are valid while those objects live.
#pragma once

#include <vector>

#include "engine/core/fwd.h"
#include "engine/math/math.h"

namespace engine {

class Rigidbody;

struct ContactPoint {
    /// Midway between the two surfaces, world space.
    Vector3 point{0.0f};
    /// Unit vector from the other collider towards this one.
    Vector3 normal{0.0f};
    /// Distance between the surfaces; negative while they overlap.
    float separation = 0.0f;
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

struct Collision {
    /// The other collider, its object and the body it belongs to (nullptr when static).
    Collider* collider = nullptr;
    GameObject* gameObject = nullptr;
    Rigidbody* rigidbody = nullptr;
    /// This side's velocity minus the other side's, at the start of the step that made
    /// the contact (zero for static geometry).
    Vector3 relativeVelocity{0.0f};
    std::vector<ContactPoint> contacts;

    [[nodiscard]] Transform* transform() const;
};

}  // namespace engine
