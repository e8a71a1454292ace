// The ragdoll switch of an animated figure: while alive the animator drives the bones
// (bone colliders off, bone bodies kinematic) and physics moves only the root; as a
// ragdoll the bones fall freely and the root stays where it is. There is no way back.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/type_builder.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

class Ragdoll : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::Collider>> _c;
    std::vector<engine::Ref<engine::Rigidbody>> _rb;

    void DoRagdoll();

    static void Describe(engine::TypeBuilder<Ragdoll>& t);

protected:
    void Awake() override;
    void Start() override;

private:
    void ToggleCollider(bool state);
    void ToggleRigidBody(bool state);
};
