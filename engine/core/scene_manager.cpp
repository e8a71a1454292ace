/*
 * Turns static scene calls into work on the current world: loads and unloads are queued there and
 * return an operation, while lookups read its scene list at once. BuildSceneContent fills a scene
 * from a registered builder if there is one, otherwise from its JSON file. Builders and the
 * failure observer are shared by the whole process, while the load observer is kept per world.
 * Without a current world, lookups return null or zero and load calls return an operation already
 * finished as failed.
 */
#include "engine/core/scene_manager.h"

#include <map>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene_format.h"
#include "engine/core/world.h"
#include "engine/core/world_local.h"

namespace engine {
namespace {

// A function-local static exists from its first use, so a builder can be registered during static
// initialisation. std::less<> lets find and count take a string_view without building a string.
std::map<std::string, SceneManager::Builder, std::less<>>& Builders() {
    static std::map<std::string, SceneManager::Builder, std::less<>> builders;
    return builders;
}

World* Need(const char* what) {
    World* w = World::Current();
    if (!w) Log::Error(std::string(what) + ": no world is running.");
    return w;
}

}  // namespace

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
    World* w = Need("LoadScene");
    if (!w) {
        auto op = std::make_shared<AsyncOperation>();
        op->Finish(false);
        return op;
    }
    // The name is copied because the load runs later, when the caller's string_view may no longer
    // be valid.
    return w->QueueLoad(std::string(name), mode);
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(std::string_view name) {
    World* w = Need("UnloadScene");
    if (!w) {
        auto op = std::make_shared<AsyncOperation>();
        op->Finish(false);
        return op;
    }
    return w->QueueUnload(std::string(name));
}

Scene* SceneManager::GetActiveScene() {
    World* w = World::Current();
    return w ? w->activeScene() : nullptr;
}

bool SceneManager::SetActiveScene(Scene* scene) {
    World* w = World::Current();
    if (!w || !scene || !scene->isLoaded()) return false;
    return w->SetActive(scene);
}

Scene* SceneManager::GetSceneByName(std::string_view name) {
    World* w = World::Current();
    if (!w) return nullptr;
    // The match is exact, and the first in list order wins when scenes share a name.
    for (const auto& s : w->scenes())
        if (s->name() == name) return s.get();
    return nullptr;
}

int SceneManager::sceneCount() {
    World* w = World::Current();
    return w ? static_cast<int>(w->scenes().size()) : 0;
}

Scene* SceneManager::GetSceneAt(int index) {
    World* w = World::Current();
    if (!w || index < 0 || index >= static_cast<int>(w->scenes().size())) {
        Log::Error("Scene index out of range: " + std::to_string(index));
        return nullptr;
    }
    return w->scenes()[static_cast<std::size_t>(index)].get();
}

void SceneManager::RegisterBuilder(std::string name, Builder builder) { Builders()[std::move(name)] = std::move(builder); }

void SceneManager::ClearBuilders() { Builders().clear(); }

bool SceneManager::Exists(std::string_view name) {
    if (Builders().count(name)) return true;
    return SceneFileExists(name);
}

Scene& SceneManager::CreateScene(std::string name) {
    // Call only while a world is current; the reference returned leaves no way to report its
    // absence.
    World* w = World::Current();
    return w->CreateScene(std::move(name));
}

namespace {
SceneManager::Observer& SceneWatcher() {
    static WorldLocal<SceneManager::Observer> observer;
    return *observer;
}
}  // namespace

void SceneManager::SetObserver(Observer observer) { SceneWatcher() = std::move(observer); }

void SceneManager::Notify(bool load, const std::string& name, LoadSceneMode mode) {
    // Calling an empty std::function throws, so with no observer set this does nothing.
    if (SceneWatcher()) SceneWatcher()(load, name, mode);
}

namespace {
SceneManager::FailureObserver& FailureWatcher() {
    static SceneManager::FailureObserver observer;
    return observer;
}
}  // namespace

void SceneManager::SetFailureObserver(FailureObserver observer) { FailureWatcher() = std::move(observer); }

void SceneManager::NotifyFailure(const std::string& name) {
    if (FailureWatcher()) FailureWatcher()(name);
}

bool BuildSceneContent(std::string_view name, Scene& scene) {
    auto it = Builders().find(name);
    if (it != Builders().end()) {
        // The builder goes before any file of that name, and it reports no outcome, so the result
        // is true once it has run.
        it->second(scene);
        return true;
    }
    return LoadSceneFile(SceneFilePath(name), scene);
}

}  // namespace engine
