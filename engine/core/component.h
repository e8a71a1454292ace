// Component and Behaviour: what a GameObject is made of, and the lifecycle the world
// drives.
//
// Lifecycle of a Behaviour, as the world calls it:
//   Awake        once, when its object is first active in the hierarchy, even when the
//                behaviour itself is disabled;
//   OnEnable     after Awake and whenever it becomes enabled and active;
//   Start        once, before its first FixedUpdate or Update, only while enabled (a
//                behaviour that switches itself off in Awake gets no Start until it is
//                switched on again);
//   FixedUpdate  each fixed step; Update, LateUpdate each frame (only while enabled
//                and active, and only after Start);
//   OnDisable    when it stops being enabled and active;
//   OnDestroy    when it is destroyed (only if it was ever awake);
//   OnApplicationQuit  when the application quits.
// Trigger and contact events arrive after each physics step.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/fwd.h"
#include "engine/core/object.h"
#include "engine/core/value.h"

namespace engine {

class Component : public Object {
public:
    ~Component() override;

    [[nodiscard]] GameObject* gameObject() const { return _gameObject; }
    [[nodiscard]] Transform* transform() const;
    [[nodiscard]] const TypeInfo* type() const { return _type; }
    /// The object's tag.
    [[nodiscard]] const std::string& tag() const;
    [[nodiscard]] bool CompareTag(std::string_view tag) const;

    template <class T>
    [[nodiscard]] T* GetComponent() const;
    template <class T>
    [[nodiscard]] T* GetComponentInChildren(bool includeInactive = false) const;

    /// Calls `method` on every component of this object that registered it.
    bool SendMessage(std::string_view method, const Value& argument = {}) const;

    /// True for Behaviours and other components that can be switched off.
    [[nodiscard]] virtual bool CanBeDisabled() const { return false; }

    /// This component as a Behaviour or a Transform, or nullptr: what a dynamic_cast
    /// answers, without searching the class tree (the loops over every component of a
    /// loaded, copied or destroyed object ask it of each one).
    [[nodiscard]] Behaviour* AsBehaviour();
    [[nodiscard]] const Behaviour* AsBehaviour() const;
    [[nodiscard]] Transform* AsTransform();

protected:
    enum class Base : unsigned char { Component, Behaviour, Transform };
    Component() = default;
    explicit Component(Base base) : _base(base) {}

    // Engine hooks for engine components (physics, animator, UI): called when the
    // component becomes live in the world / stops being live.
    virtual void OnBecameLive() {}
    virtual void OnStoppedLive() {}
    /// Called on the copy after Instantiate copied its registered fields.
    virtual void OnCopied(const Component& source) {}

private:
    friend class GameObject;
    friend class World;
    friend class Instantiator;
    GameObject* _gameObject = nullptr;
    const TypeInfo* _type = nullptr;
    bool _destroyRequested = false;
    bool _live = false;
    Base _base = Base::Component;
};

class Behaviour : public Component {
public:
    Behaviour() : Component(Base::Behaviour) {}

    [[nodiscard]] bool enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    [[nodiscard]] bool isActiveAndEnabled() const;
    [[nodiscard]] bool CanBeDisabled() const override { return true; }

    // Lifecycle; the defaults do nothing.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate();
    virtual void Update();
    virtual void LateUpdate();
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationQuit() {}
    virtual void OnTriggerEnter(Collider& other) {}
    virtual void OnTriggerExit(Collider& other) {}
    virtual void OnCollisionEnter(const Collision& collision) {}

    /// Starts a coroutine owned by this behaviour; it runs at once up to its first wait.
    void StartCoroutine(Coroutine coroutine);
    /// Stops every coroutine this behaviour owns.
    void StopAllCoroutines();
    /// Calls the named method of this behaviour after `delaySeconds` of scaled time.
    void Invoke(std::string_view method, float delaySeconds);
    /// Calls it after `delaySeconds`, then every `repeatSeconds`, until cancelled.
    void InvokeRepeating(std::string_view method, float delaySeconds, float repeatSeconds);
    /// Cancels the pending timed calls of `method` (all of them when empty).
    void CancelInvoke(std::string_view method = {});
    [[nodiscard]] bool IsInvoking(std::string_view method = {}) const;

    [[nodiscard]] bool started() const { return _started; }
    [[nodiscard]] bool awake() const { return _awakeCalled; }

    enum Callback : unsigned { kFixedUpdate = 1, kUpdate = 2, kLateUpdate = 4 };

private:
    friend class GameObject;
    friend class World;
    friend class Instantiator;
    bool _enabled = true;
    bool _awakeCalled = false;
    bool _enableCalled = false;  // OnEnable ran and no OnDisable since
    bool _started = false;
    bool _startPending = false;
    // Until the first call proves otherwise, assume every per-frame callback is wanted.
    unsigned _callbacks = kFixedUpdate | kUpdate | kLateUpdate;
    int _slot = -1;  // index in the world's behaviour list
    int _coroutines = 0;
};

inline Behaviour* Component::AsBehaviour() {
    return _base == Base::Behaviour ? static_cast<Behaviour*>(this) : nullptr;
}

inline const Behaviour* Component::AsBehaviour() const {
    return _base == Base::Behaviour ? static_cast<const Behaviour*>(this) : nullptr;
}

}  // namespace engine

#include "engine/core/game_object.h"

namespace engine {

template <class T>
T* Component::GetComponent() const {
    return _gameObject->GetComponent<T>();
}

template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return _gameObject->GetComponentInChildren<T>(includeInactive);
}

}  // namespace engine
