// Vectors, quaternions and colours on GLM, with the engine's conventions:
// left-handed, +x right, +y up, +z forward; Euler angles in degrees, applied z, then x,
// then y. Quaternion arithmetic is GLM's own; only the Euler order and the look
// rotation follow the conventions above.
#pragma once

#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix3 = glm::mat3;
using Matrix4 = glm::mat4;

inline constexpr Vector3 kRight{1.0f, 0.0f, 0.0f};
inline constexpr Vector3 kUp{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 kForward{0.0f, 0.0f, 1.0f};

/// A colour of four floats; two colours are equal when the sum of their squared
/// component differences is below 1e-10.
struct Color {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;

    [[nodiscard]] bool operator==(const Color& o) const {
        float dr = r - o.r, dg = g - o.g, db = b - o.b, da = a - o.a;
        return dr * dr + dg * dg + db * db + da * da < 1e-10f;
    }
    [[nodiscard]] bool operator!=(const Color& o) const { return !(*this == o); }

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

inline constexpr float kDegreesToRadians = 3.14159265358979323846f / 180.0f;

[[nodiscard]] Quaternion QuaternionIdentity();
/// Rotation from Euler angles in degrees (z first, then x, then y).
// Inline: tweens turn things every frame, and across a call the result waited on its
// way back through memory.
[[nodiscard]] inline Quaternion EulerToQuaternion(const Vector3& degrees) {
    // The turn about y, then x, then z (Ry * Rx * Rz), multiplied out: the half angles'
    // sines and cosines are all it takes.
    const float hx = degrees.x * kDegreesToRadians * 0.5f;
    const float hy = degrees.y * kDegreesToRadians * 0.5f;
    const float hz = degrees.z * kDegreesToRadians * 0.5f;
    // Most turns are about one axis: the sine of a zero angle is that zero (its sign
    // kept) and its cosine is 1, exactly what the library would give, without the call.
    auto sine = [](float h) { return h == 0.0f ? h : std::sin(h); };
    auto cosine = [](float h) { return h == 0.0f ? 1.0f : std::cos(h); };
    const float sx = sine(hx), cx = cosine(hx);
    const float sy = sine(hy), cy = cosine(hy);
    const float sz = sine(hz), cz = cosine(hz);
    return Quaternion(cx * cy * cz + sx * sy * sz,   // w
                      cy * sx * cz + cx * sy * sz,   // x
                      cx * sy * cz - cy * sx * sz,   // y
                      cx * cy * sz - sx * sy * cz);  // z
}
/// Euler angles in degrees, each in [0, 360), of a rotation.
[[nodiscard]] Vector3 QuaternionToEuler(const Quaternion& q);
/// Rotation of `degrees` about `axis` (any length but zero).
[[nodiscard]] Quaternion AngleAxis(float degrees, const Vector3& axis);
/// Rotation whose forward is `forward` and whose up is as close to `up` as it can be.
[[nodiscard]] Quaternion LookRotation(const Vector3& forward, const Vector3& up = kUp);
/// Normalised linear interpolation, `t` clamped to [0, 1], taking the shorter way.
[[nodiscard]] Quaternion Nlerp(const Quaternion& a, const Quaternion& b, float t);
[[nodiscard]] float Clamp01(float v);
[[nodiscard]] bool Approximately(float a, float b, float epsilon = 1e-5f);

}  // namespace engine
