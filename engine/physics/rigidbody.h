// Rigidbody: a body the physics world simulates, or, while kinematic, moves only where
// its transform or MovePosition puts it. Every enabled, non-trigger collider on its object
// and below it (down to the next Rigidbody) makes up its shape; its centre of mass is the
// volume-weighted centre of those shapes.
//
// Time base: AddForce in Force or Acceleration mode acts during the next physics step;
// Impulse and VelocityChange change the velocity at once (and wake the body).
// MovePosition / MoveRotation take effect in the next step: a kinematic body travels there
// during the step (pushing what it meets, contacts reported); a dynamic one travels there
// at the start of the step, stopped by the solid static and kinematic colliders in its way
// (it slides along them and never ends inside one; a face that holds it is touched, so
// its contact is reported), and keeps its velocity. Either kind enters the triggers it
// passes on the way, however far the move. Poses are written back to the transform
// after every step. Switching isKinematic takes the body out of the Bullet
// world, changes it and puts it back; its mass is kept, and the body restarts at rest.
// Forces on a kinematic body do nothing. Never calls game code.
#pragma once

#include <nlohmann/json.hpp>

#include "engine/core/component.h"
#include "engine/core/field_codec.h"
#include "engine/math/math.h"

namespace engine {

class PhysicsWorld;
namespace physics_detail {
struct BodyRecord;
struct WorldState;
}  // namespace physics_detail

enum class ForceMode { Force = 0, Acceleration = 5, Impulse = 1, VelocityChange = 2 };

/// Axes a body may not move along or turn about (world axes); flags, combined with |.
enum class RigidbodyConstraints : unsigned {
    None = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
    FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
    FreezeAll = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5) | (1u << 6),
};

[[nodiscard]] constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
[[nodiscard]] constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<unsigned>(a) & static_cast<unsigned>(b));
}
/// True when every flag of `flags` is set in `value`.
[[nodiscard]] constexpr bool HasAll(RigidbodyConstraints value, RigidbodyConstraints flags) {
    return (value & flags) == flags;
}

class Rigidbody final : public Component {
public:
    Rigidbody() = default;
    ~Rigidbody() override;

    [[nodiscard]] float mass() const { return _mass; }
    /// Kilograms; values at or below zero are raised to a tiny positive mass, with a warning.
    void SetMass(float mass);
    [[nodiscard]] bool isKinematic() const { return _isKinematic; }
    void SetIsKinematic(bool kinematic);
    [[nodiscard]] bool useGravity() const { return _useGravity; }
    void SetUseGravity(bool use);
    [[nodiscard]] RigidbodyConstraints constraints() const { return _constraints; }
    void SetConstraints(RigidbodyConstraints constraints);
    /// Linear and angular damping per second (0: none).
    [[nodiscard]] float drag() const { return _drag; }
    void SetDrag(float drag);
    [[nodiscard]] float angularDrag() const { return _angularDrag; }
    void SetAngularDrag(float drag);

    /// Velocity of the centre of mass, units per second.
    [[nodiscard]] Vector3 velocity() const;
    void SetVelocity(const Vector3& velocity);
    /// Radians per second about a world axis.
    [[nodiscard]] Vector3 angularVelocity() const;
    void SetAngularVelocity(const Vector3& velocity);

    /// Where the body is as the physics world sees it (the transform after each step).
    [[nodiscard]] Vector3 position() const;
    [[nodiscard]] Quaternion rotation() const;
    /// Places the body (and its transform) at once, without velocity.
    void SetPosition(const Vector3& position);
    void SetRotation(const Quaternion& rotation);
    /// The body travels to `position` during the next physics step.
    void MovePosition(const Vector3& position);
    void MoveRotation(const Quaternion& rotation);

    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);

    /// A dynamic body at rest long enough is put to sleep until something wakes it.
    [[nodiscard]] bool IsSleeping() const;
    void WakeUp();

    static void Describe(TypeBuilder<Rigidbody>& t);

protected:
    void OnBecameLive() override;
    void OnStoppedLive() override;

private:
    friend class PhysicsWorld;
    friend struct physics_detail::WorldState;
    void Changed();
    [[nodiscard]] physics_detail::BodyRecord* Built() const;

    float _mass = 1.0f;
    float _drag = 0.0f;
    float _angularDrag = 0.05f;
    bool _useGravity = true;
    bool _isKinematic = false;
    RigidbodyConstraints _constraints = RigidbodyConstraints::None;
    // Kept while the body is not in a physics world.
    Vector3 _velocity{0.0f};
    Vector3 _angularVelocity{0.0f};

    PhysicsWorld* _world = nullptr;
    physics_detail::BodyRecord* _record = nullptr;
};

/// Scene data for constraints: a number of flags, one name, or a list of names
/// (["FreezeRotationX", "FreezeRotationZ"]).
template <>
struct FieldCodec<RigidbodyConstraints> {
    static bool Read(RigidbodyConstraints& v, const nlohmann::json& d, LoadContext& ctx);
    static void Copy(RigidbodyConstraints& t, const RigidbodyConstraints& s, CopyContext&) { t = s; }
};

}  // namespace engine
