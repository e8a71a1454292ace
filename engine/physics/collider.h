// Colliders: the shapes the physics world knows, a box, a sphere or a capsule placed in
// their object's space and scaled by the object's world scale.
//
// A collider belongs to the nearest Rigidbody on its object or above it and is then part
// of that body's shape; with no Rigidbody above it it is static geometry that follows
// its transform. A trigger collider takes part in no contact; it reports bodies (dynamic
// or kinematic) that enter and leave it, never static geometry or other triggers. A
// disabled collider, or one on an inactive object, is not in the physics world at all
// and sends nothing. A trigger below a moving body follows the pose the body had at the
// end of the previous step. Changes to a collider take effect before the next physics
// step or query.
#pragma once

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;
namespace physics_detail {
struct ColliderRecord;
struct WorldState;
}  // namespace physics_detail

/// The shape of a collider in its object's own (unscaled) space.
struct ColliderGeometry {
    enum class Kind { Box, Sphere, Capsule };
    Kind kind = Kind::Box;
    Vector3 center{0.0f};
    Vector3 size{1.0f};   // box: full edge lengths
    float radius = 0.5f;  // sphere, capsule
    float height = 2.0f;  // capsule: end to end, caps included
    int direction = 1;    // capsule: 0, 1, 2 = along x, y, z
};

class Collider : public Behaviour {
public:
    ~Collider() override;

    [[nodiscard]] bool isTrigger() const { return _isTrigger; }
    void SetIsTrigger(bool trigger);
    /// The Rigidbody this collider belongs to, or nullptr for static geometry.
    [[nodiscard]] Rigidbody* attachedRigidbody() const;
    [[nodiscard]] virtual ColliderGeometry geometry() const = 0;

    static void Describe(TypeBuilder<Collider>& t);

protected:
    Collider() = default;
    void OnEnable() override;
    void OnDisable() override;
    /// Tells the physics world that the shape changed.
    void Changed();

private:
    friend class PhysicsWorld;
    friend struct physics_detail::WorldState;
    bool _isTrigger = false;
    PhysicsWorld* _world = nullptr;
    physics_detail::ColliderRecord* _record = nullptr;
    bool _hasIgnores = false;  // may have entries in its world's ignore list
};

class BoxCollider final : public Collider {
public:
    [[nodiscard]] const Vector3& center() const { return _center; }
    void SetCenter(const Vector3& center);
    [[nodiscard]] const Vector3& size() const { return _size; }
    void SetSize(const Vector3& size);
    [[nodiscard]] ColliderGeometry geometry() const override;
    static void Describe(TypeBuilder<BoxCollider>& t);

private:
    Vector3 _center{0.0f};
    Vector3 _size{1.0f};
};

class SphereCollider final : public Collider {
public:
    [[nodiscard]] const Vector3& center() const { return _center; }
    void SetCenter(const Vector3& center);
    [[nodiscard]] float radius() const { return _radius; }
    void SetRadius(float radius);
    [[nodiscard]] ColliderGeometry geometry() const override;
    static void Describe(TypeBuilder<SphereCollider>& t);

private:
    Vector3 _center{0.0f};
    float _radius = 0.5f;
};

class CapsuleCollider final : public Collider {
public:
    [[nodiscard]] const Vector3& center() const { return _center; }
    void SetCenter(const Vector3& center);
    [[nodiscard]] float radius() const { return _radius; }
    void SetRadius(float radius);
    /// End to end, the caps included; never shorter than the diameter.
    [[nodiscard]] float height() const { return _height; }
    void SetHeight(float height);
    /// Axis of the capsule: 0 = x, 1 = y, 2 = z (others are read as y, with a warning).
    [[nodiscard]] int direction() const { return _direction; }
    void SetDirection(int direction);
    [[nodiscard]] ColliderGeometry geometry() const override;
    static void Describe(TypeBuilder<CapsuleCollider>& t);

private:
    Vector3 _center{0.0f};
    float _radius = 0.5f;
    float _height = 2.0f;
    int _direction = 1;
};

}  // namespace engine
