#include "runner/hazard.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/transform.h"
#include "engine/physics/collider.h"

WorldBounds BoundsOf(const engine::BoxCollider& box) {
    WorldBounds out{engine::Vector3(std::numeric_limits<float>::max()),
                    engine::Vector3(std::numeric_limits<float>::lowest())};
    const engine::Transform* t = box.transform();
    engine::Vector3 h = box.size() * 0.5f;
    for (int i = 0; i < 8; ++i) {
        engine::Vector3 corner(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
        engine::Vector3 p = t->TransformPoint(box.center() + corner);
        out.min = glm::min(out.min, p);
        out.max = glm::max(out.max, p);
    }
    return out;
}

float MaxAbs(const engine::Vector3& v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }
