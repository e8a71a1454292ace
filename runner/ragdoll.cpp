/*
 * Switches a figure between animation and physics by giving the root the opposite state to its
 * bones. Awake gathers the colliders and bodies, Start sets the animated state from those lists,
 * and DoRagdoll reverses it.
 */
#include "runner/ragdoll.h"

#include "engine/anim/animator.h"

void Ragdoll::Awake() {
    _c.clear();
    _rb.clear();
    for (engine::Collider* c : gameObject()->GetComponentsInChildren<engine::Collider>()) _c.emplace_back(c);
    for (engine::Rigidbody* b : gameObject()->GetComponentsInChildren<engine::Rigidbody>())
        _rb.emplace_back(b);
}

void Ragdoll::Start() {
    ToggleCollider(false);
    ToggleRigidBody(true);
}

void Ragdoll::ToggleCollider(bool state) {
    for (auto& c : _c)
        if (engine::Collider* collider = c.get()) collider->SetEnabled(state);
    // The root's own collider is in the list too; this second write decides it.
    if (auto* own = GetComponent<engine::Collider>()) own->SetEnabled(!state);
}

void Ragdoll::ToggleRigidBody(bool state) {
    for (auto& b : _rb)
        if (engine::Rigidbody* body = b.get()) body->SetIsKinematic(state);
    // The root's body may be in the list as well, so this write must come after the loop.
    if (auto* own = GetComponent<engine::Rigidbody>()) own->SetIsKinematic(!state);
}

void Ragdoll::DoRagdoll() {
    // An enabled animator would go on posing the bones against the physics.
    if (auto* animator = GetComponent<engine::Animator>()) animator->SetEnabled(false);
    ToggleCollider(true);
    ToggleRigidBody(false);
}

void Ragdoll::Describe(engine::TypeBuilder<Ragdoll>&) {}
