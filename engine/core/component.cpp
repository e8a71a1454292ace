/*
 * Implements the parts of components that need the game object or the world. Behaviour keeps its
 * own lifecycle flags and calls OnEnable and OnDisable directly, while starts, coroutines and
 * timed calls are handed to the current world. Without a world, timed calls are dropped silently
 * and a coroutine is refused with an error.
 */
#include "engine/core/component.h"

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"

namespace engine {

Component::~Component() = default;

Transform* Component::transform() const { return _gameObject ? _gameObject->transform() : nullptr; }

// Needs an attached game object, unlike transform(), which returns nullptr without one.
const std::string& Component::tag() const { return _gameObject->tag(); }

bool Component::CompareTag(std::string_view tag) const { return _gameObject->CompareTag(tag); }

bool Component::SendMessage(std::string_view method, const Value& argument) const {
    return _gameObject->SendMessage(method, argument);
}

// Reaching this default clears the bit that marks the callback as wanted. An override must not
// call it, or its own bit is cleared too.
void Behaviour::FixedUpdate() { _callbacks &= ~kFixedUpdate; }
void Behaviour::Update() { _callbacks &= ~kUpdate; }
void Behaviour::LateUpdate() { _callbacks &= ~kLateUpdate; }

bool Behaviour::isActiveAndEnabled() const {
    return _enabled && gameObject() && gameObject()->activeInHierarchy() && !gameObject()->IsTemplate();
}

void Behaviour::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    GameObject* object = gameObject();
    // Before Awake, or while the object is inactive, only the flag changes and no callback runs.
    if (!object || object->IsTemplate() || !_awakeCalled || !object->activeInHierarchy()) return;
    World* world = World::Current();
    if (enabled) {
        if (!_enableCalled) {
            // Set before the call, so a SetEnabled(false) inside OnEnable still runs OnDisable.
            _enableCalled = true;
            OnEnable();
        }
        if (!_started && world) world->ScheduleStart(this);
    } else if (_enableCalled) {
        _enableCalled = false;
        OnDisable();
    }
}

void Behaviour::StartCoroutine(Coroutine coroutine) {
    World* world = World::Current();
    // The handle is now owned here, so each path below has to destroy it or pass it on.
    auto handle = coroutine.Release();
    if (!handle) return;
    if (!world || !gameObject() || !gameObject()->activeInHierarchy()) {
        Log::Error("Coroutine couldn't be started because the game object '" +
                   (gameObject() ? gameObject()->name() : std::string("?")) + "' is inactive!");
        handle.destroy();
        return;
    }
    world->AddCoroutine(*this, handle);
}

void Behaviour::StopAllCoroutines() {
    if (World* world = World::Current()) world->StopCoroutines(*this);
}

void Behaviour::Invoke(std::string_view method, float delaySeconds) {
    // The negative repeat time marks a single call; InvokeRepeating refuses such values.
    if (World* world = World::Current()) world->AddInvoke(*this, std::string(method), delaySeconds, -1.0f);
}

void Behaviour::InvokeRepeating(std::string_view method, float delaySeconds, float repeatSeconds) {
    if (repeatSeconds <= 0.0f) {
        Log::Error("InvokeRepeating of '" + std::string(method) + "' needs a repeat time above 0.");
        return;
    }
    if (World* world = World::Current()) world->AddInvoke(*this, std::string(method), delaySeconds, repeatSeconds);
}

void Behaviour::CancelInvoke(std::string_view method) {
    if (World* world = World::Current()) world->CancelInvokes(*this, method);
}

bool Behaviour::IsInvoking(std::string_view method) const {
    World* world = World::Current();
    return world && world->HasInvoke(*this, method);
}

}  // namespace engine
