// Settings assets reached through a static accessor: SingletonScriptable<T>::Instance()
// adopts the one asset of type T among the game's resources, sorts out duplicates, or
// makes one in memory with its defaults. SingletonScriptable<> holds the quitting flag of
// all asset singletons (separate from the scene singletons' flag). Each world has its own
// adopted asset and quitting flag.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/type_registry.h"
#include "engine/core/world.h"
#include "engine/core/world_local.h"
#include "utilities/singleton_messages.h"

namespace KORVEN {

template <class T = void>
class SingletonScriptable;

template <>
class SingletonScriptable<void> : public engine::Asset {
public:
    [[nodiscard]] static bool Quitting() { return *QuittingFlag(); }
    /// The quit handler; installed as an application quit hook by the game's registration.
    static void OnApplicationQuit() { *QuittingFlag() = true; }

protected:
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
class SingletonScriptable : public SingletonScriptable<void> {
public:
    /// The asset, or nullptr while the application is quitting.
    static T* Instance();

protected:
    /// Called once when the asset has been adopted.
    virtual void OnAdopted() {}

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
T* SingletonScriptable<T>::Instance() {
    if (Quitting()) {
        engine::Log::Warning(SingletonMessages::Quitting("SingletonScriptable", FullNameOf<T>()));
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> guard(Lock());
    engine::Ref<T>& _instance = Adopted();
    if (T* alive = _instance.get()) return alive;
    // Only the data assets that can be a T: loading every asset here cost start-up time
    // and memory for prefabs and sounds the session may never use.
    std::vector<T*> found;
    const engine::TypeInfo* type = engine::TypeRegistry::Of<T>();
    for (engine::Asset* a :
         type ? engine::Resources::LoadDataAssetsOfType("", *type) : engine::Resources::LoadAllAssets(""))
        if (auto* t = dynamic_cast<T*>(a)) found.push_back(t);
    const std::size_t n = found.size();
    if (n == 1) {
        _instance = engine::Ref<T>(found[0]);
    } else if (n > 1) {
        engine::Log::Warning(
            SingletonMessages::Duplicates("SingletonScriptable", FullNameOf<T>(), static_cast<int>(n)));
        for (std::size_t i = 1; i < n; ++i) engine::Destroy(found[i]);
        _instance = engine::Ref<T>(found[0]);
    } else {
        engine::Log::Info(SingletonMessages::Creating("SingletonScriptable", FullNameOf<T>()));
        auto made = std::make_unique<T>();
        made->SetType(engine::TypeRegistry::Of<T>());
        _instance = engine::Ref<T>(static_cast<T*>(engine::Resources::Add("", std::move(made))));
    }
    if (T* adopted = _instance.get()) static_cast<SingletonScriptable<T>*>(adopted)->OnAdopted();
    return _instance.get();
}

}  // namespace KORVEN
