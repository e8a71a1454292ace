// Small scenes for the physics tests: a world with one loaded scene, helpers that place
// boxes, spheres and capsules, and a behaviour that writes down the physics events its
// object hears.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/component.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"

namespace physics_test {

using namespace engine;

/// Every physics event its object hears, in order, as "TriggerEnter Other" lines.
class EventLog : public Behaviour {
public:
    std::vector<std::string> lines;
    std::vector<Collision> collisions;
    std::vector<std::string>* shared = nullptr;  // a journal across objects, when set

    void OnTriggerEnter(Collider& other) override { Note("TriggerEnter " + other.gameObject()->name()); }
    void OnTriggerExit(Collider& other) override { Note("TriggerExit " + other.gameObject()->name()); }
    void OnCollisionEnter(const Collision& c) override {
        collisions.push_back(c);
        Note("CollisionEnter " + c.gameObject->name());
    }
    [[nodiscard]] int Count(const std::string& line) const {
        int n = 0;
        for (const auto& l : lines) n += l == line ? 1 : 0;
        return n;
    }

private:
    void Note(const std::string& line) {
        lines.push_back(line);
        if (shared) shared->push_back(gameObject()->name() + ": " + line);
    }
};

inline float Degrees(const Quaternion& q) {
    float w = std::min(1.0f, std::abs(q.w));
    return 2.0f * std::acos(w) * 57.2957795f;
}

class PhysicsTest : public ::testing::Test {
protected:
    static constexpr float kStep = 0.02f;

    PhysicsTest() : scene(world.CreateScene("Physics")) {}

    GameObject* Object(const std::string& name, const Vector3& position, Transform* parent = nullptr) {
        GameObject* o = parent ? GameObject::Create(name, *parent) : GameObject::Create(name, scene);
        o->transform()->SetPosition(position);
        return o;
    }
    /// A box of `size` centred at `position`.
    BoxCollider* Box(const std::string& name, const Vector3& position, const Vector3& size,
                     bool trigger = false, Transform* parent = nullptr) {
        auto* box = Object(name, position, parent)->AddComponent<BoxCollider>();
        box->SetSize(size);
        box->SetIsTrigger(trigger);
        return box;
    }
    /// A 60 x 1 x 60 static slab whose top face is at y = top.
    BoxCollider* Ground(const std::string& name = "Ground", float top = 0.0f) {
        BoxCollider* g = Box(name, Vector3(0.0f, top - 0.5f, 0.0f), Vector3(60.0f, 1.0f, 60.0f));
        g->gameObject()->SetTag("Ground");
        return g;
    }
    SphereCollider* Sphere(const std::string& name, const Vector3& position, float radius = 0.5f) {
        auto* s = Object(name, position)->AddComponent<SphereCollider>();
        s->SetRadius(radius);
        return s;
    }
    /// A runner's body: a capsule of radius 0.4 standing on `at`, upright for good.
    CapsuleCollider* Runner(const std::string& name, const Vector3& at) {
        auto* capsule = Object(name, at)->AddComponent<CapsuleCollider>();
        capsule->SetCenter(Vector3(0.0f, 1.0f, 0.0f));
        capsule->SetRadius(0.4f);
        Body(capsule)->SetConstraints(RigidbodyConstraints::FreezeRotation);
        return capsule;
    }
    Rigidbody* Body(Component* on, float mass = 1.0f, bool kinematic = false) {
        auto* rb = on->gameObject()->AddComponent<Rigidbody>();
        rb->SetMass(mass);
        rb->SetIsKinematic(kinematic);
        return rb;
    }
    EventLog* Log(Component* on) { return on->gameObject()->AddComponent<EventLog>(); }

    void Steps(int n) {
        for (int i = 0; i < n; ++i) world.Step(kStep);
    }
    void Seconds(float s) { Steps(static_cast<int>(std::lround(s / kStep))); }

    World world;
    Scene& scene;
};

}  // namespace physics_test
