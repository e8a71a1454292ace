// Scene singletons. A manager derives from Singleton<T> with itself as T and is reached
// through T::Instance(), which adopts the one component of its type in the loaded scenes,
// sorts out duplicates, or creates one when there is none. Singleton<> (the non-generic
// base) holds the one flag every singleton type shares: whether the application is
// quitting. Subclasses put their set-up in OnAwake instead of replacing the creation step.
//
// The adopted component is held through a Ref, so it reads empty once its scene is gone
// and the next request searches again; each world has its own instance and quitting flag.
// Each T has its own re-entrant lock: a component created by the request may itself ask
// for Instance() while being created.
#pragma once

#include <mutex>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/format.h"
#include "utilities/singleton_messages.h"
#include "engine/core/log.h"
#include "engine/core/type_builder.h"
#include "engine/core/type_registry.h"
#include "engine/core/world.h"
#include "engine/core/world_local.h"

namespace KORVEN {

template <class T = void>
class Singleton;

template <>
class Singleton<void> : public engine::Behaviour {
public:
    /// True once the application has begun to quit; never cleared.
    [[nodiscard]] static bool Quitting() { return *QuittingFlag(); }

protected:
    // The quit handler the engine calls on every live singleton component.
    void OnApplicationQuit() override { *QuittingFlag() = true; }

    /// The full name of a registered type ("KORVEN.Timer"), for messages.
    template <class U>
    static std::string FullNameOf() {
        const engine::TypeInfo* info = engine::TypeRegistry::Of<U>();
        return info ? info->fullName() : std::string(typeid(U).name());
    }

private:
    static engine::WorldLocal<bool>& QuittingFlag() {
        static engine::WorldLocal<bool> quitting;
        return quitting;
    }
};

template <class T>
class Singleton : public Singleton<void> {
public:
    /// The component of type T, or nullptr while the application is quitting.
    static T* Instance();

    /// Registers the base's scene field on T.
    static void DescribeSingleton(engine::TypeBuilder<T>& t) { t.Field("_persistent", &Singleton<T>::_persistent); }

    bool _persistent = false;

protected:
    // The creation step: keep the object across loads when asked, then the hook.
    void Awake() override {
        if (_persistent) engine::DontDestroyOnLoad(gameObject());
        OnAwake();
    }
    virtual void OnAwake() {}

private:
    static std::recursive_mutex& Lock() {
        static std::recursive_mutex lock;
        return lock;
    }
    static engine::Ref<T>& Adopted() {
        static engine::WorldLocal<engine::Ref<T>> instance;
        return *instance;
    }
};

template <class T>
T* Singleton<T>::Instance() {
    if (Quitting()) {
        engine::Log::Warning(SingletonMessages::Quitting("Singleton", FullNameOf<T>()));
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> guard(Lock());
    engine::Ref<T>& _instance = Adopted();
    if (T* alive = _instance.get()) return alive;
    std::vector<T*> found = engine::FindObjectsOfType<T>();
    const std::size_t n = found.size();
    if (n == 1) {
        _instance = engine::Ref<T>(found[0]);
    } else if (n > 1) {
        engine::Log::Warning(SingletonMessages::Duplicates("Singleton", FullNameOf<T>(), static_cast<int>(n)));
        for (std::size_t i = 1; i < n; ++i) engine::Destroy(found[i]);
        _instance = engine::Ref<T>(found[0]);
    } else {
        engine::Log::Info(SingletonMessages::Creating("Singleton", FullNameOf<T>()));
        engine::GameObject* object = engine::GameObject::Create(engine::Format("({0}){1}", "Singleton", FullNameOf<T>()));
        if (!object) return nullptr;
        T* made = object->AddComponent<T>();
        // The creation step may already have adopted it through a nested request.
        if (!_instance) _instance = engine::Ref<T>(made);
    }
    return _instance.get();
}

}  // namespace KORVEN
