/*
 * Shared geometry for pieces that hurt: world bounds of a box, the largest axis of a scale, and
 * the ground a swinging capsule sweeps. SwingDanger computes the swing from sampled poses instead
 * of watching the live object, so its answer does not depend on how far the arm has turned.
 */
#include "runner/hazard.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"

WorldBounds BoundsOf(const engine::BoxCollider& box) {
    // Starts inside out, so the first corner replaces both limits.
    WorldBounds out{engine::Vector3(std::numeric_limits<float>::max()),
                    engine::Vector3(std::numeric_limits<float>::lowest())};
    const engine::Transform* t = box.transform();
    engine::Vector3 h = box.size() * 0.5f;
    for (int i = 0; i < 8; ++i) {
        // The three bits of i pick the sign on x, y and z: i = 5 is +x, -y, +z.
        engine::Vector3 corner(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
        engine::Vector3 p = t->TransformPoint(box.center() + corner);
        out.min = glm::min(out.min, p);
        out.max = glm::max(out.max, p);
    }
    return out;
}

float MaxAbs(const engine::Vector3& v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

DangerReach SwingDanger(const engine::GameObject& volume, const RunnerBody& runner, float fromAngle,
                        float toAngle, int damage, DangerArea& out) {
    using engine::Vector3;
    auto* capsule = volume.GetComponent<engine::CapsuleCollider>();
    if (!capsule) return DangerReach::Unknown;
    engine::Transform* arm = volume.transform();
    engine::Transform* parent = arm->parent();
    // The sampled angles are local to the parent, so its rotation is applied first; a root object
    // has none.
    engine::Quaternion base = parent ? parent->rotation() : engine::QuaternionIdentity();
    Vector3 pivot = arm->position();
    Vector3 scale = arm->lossyScale();
    Vector3 axis(capsule->direction() == 0, capsule->direction() == 1, capsule->direction() == 2);
    float radius = capsule->radius() * MaxAbs(scale);
    // Half the length of the capsule's straight middle: height 2 and radius 0.5 leave 0.5. A
    // capsule no taller than its two caps becomes a sphere at 0.
    float half = std::max(0.0f, capsule->height() * 0.5f - capsule->radius());
    float x0 = std::numeric_limits<float>::max(), x1 = std::numeric_limits<float>::lowest();
    for (float angle = fromAngle; angle <= toAngle; angle += 5.0f) {
        engine::Quaternion q = base * engine::EulerToQuaternion(Vector3(0.0f, 0.0f, angle));
        // Nine points along the middle line, from one cap's centre to the other.
        for (float f = -1.0f; f <= 1.0f; f += 0.25f) {
            Vector3 local = (capsule->center() + axis * (half * f)) * scale;
            Vector3 p = pivot + q * local;
            // Skips a point whose lowest reach clears the runner's head and margin; only the rest
            // widen the strip.
            if (p.y - radius > runner.height + runner.margin) continue;
            x0 = std::min(x0, p.x - radius);
            x1 = std::max(x1, p.x + radius);
        }
    }
    // The limits are still inside out when every sample was skipped.
    if (x0 > x1) return DangerReach::Nowhere;
    float reach = radius + runner.radius;
    out.shape = DangerArea::Shape::Strip;
    out.x0 = x0 - runner.radius;
    out.x1 = x1 + runner.radius;
    out.z0 = pivot.z - reach;
    out.z1 = pivot.z + reach;
    out.damage = damage;
    return DangerReach::Somewhere;
}
