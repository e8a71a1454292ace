#include "engine/math/math.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

constexpr float kRadiansToDegrees = 180.0f / 3.14159265358979323846f;

float WrapDegrees(float d) {
    d = std::fmod(d, 360.0f);
    if (d < 0.0f) d += 360.0f;
    if (d >= 360.0f) d -= 360.0f;
    return d;
}

}  // namespace

Quaternion QuaternionIdentity() { return Quaternion(1.0f, 0.0f, 0.0f, 0.0f); }

Quaternion AngleAxis(float degrees, const Vector3& axis) {
    return glm::angleAxis(degrees * kDegreesToRadians, glm::normalize(axis));
}

Vector3 QuaternionToEuler(const Quaternion& qIn) {
    Quaternion q = glm::normalize(qIn);
    // Rotation matrix R = Ry * Rx * Rz; read the angles back from its entries.
    glm::mat3 m = glm::mat3_cast(q);
    // GLM is column-major: m[col][row].
    float sinX = -m[2][1];
    sinX = std::clamp(sinX, -1.0f, 1.0f);
    float x = std::asin(sinX);
    float y, z;
    if (std::fabs(sinX) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: put all of the remaining turn into y.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return {WrapDegrees(x * kRadiansToDegrees), WrapDegrees(y * kRadiansToDegrees),
            WrapDegrees(z * kRadiansToDegrees)};
}

Quaternion LookRotation(const Vector3& forwardIn, const Vector3& upIn) {
    if (glm::length(forwardIn) < 1e-6f) return QuaternionIdentity();
    Vector3 forward = glm::normalize(forwardIn);
    Vector3 right = glm::cross(upIn, forward);
    if (glm::length(right) < 1e-6f) {
        // Forward is parallel to up: any right will do; pick one that is stable.
        right = glm::cross(std::fabs(forward.x) < 0.9f ? kRight : kForward, forward);
        right = glm::cross(forward, right);
    }
    right = glm::normalize(right);
    Vector3 up = glm::cross(forward, right);
    glm::mat3 m(right, up, forward);
    return glm::normalize(glm::quat_cast(m));
}

Quaternion Nlerp(const Quaternion& a, const Quaternion& bIn, float t) {
    t = Clamp01(t);
    Quaternion b = bIn;
    if (glm::dot(a, b) < 0.0f) b = -b;
    Quaternion r(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
    return glm::normalize(r);
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

bool Approximately(float a, float b, float epsilon) { return std::fabs(a - b) <= epsilon; }

}  // namespace engine
