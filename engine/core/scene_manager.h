// SceneManager: loads scenes by name, beside the loaded ones or as the only one, and
// unloads them. A load or unload is begun when asked and carried out at the start of the
// next frame (World::Step, first phase); its AsyncOperation is done from then on.
//
// Scenes come from builders registered in code (tests) or from content files
// "<content>/scenes/<name>.json" (docs/scene-format.md). A scene that cannot be found or
// read loads nothing and logs one error. The first loaded scene becomes the active scene;
// a single-mode load makes the new scene active; objects created without a scene go to
// the active scene. Objects marked DontDestroyOnLoad live in a scene of their own,
// "DontDestroyOnLoad", which no load or unload touches.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/async_operation.h"
#include "engine/core/fwd.h"

namespace engine {

enum class LoadSceneMode { Single, Additive };

class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;

    static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name, LoadSceneMode mode);
    static std::shared_ptr<AsyncOperation> LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single) {
        return LoadSceneAsync(name, mode);
    }
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(std::string_view name);

    [[nodiscard]] static Scene* GetActiveScene();
    static bool SetActiveScene(Scene* scene);
    [[nodiscard]] static Scene* GetSceneByName(std::string_view name);
    [[nodiscard]] static int sceneCount();
    [[nodiscard]] static Scene* GetSceneAt(int index);

    /// Makes `name` loadable from code; replaces an earlier builder of that name.
    static void RegisterBuilder(std::string name, Builder builder);
    static void ClearBuilders();
    /// True when a builder or a content file for `name` exists.
    [[nodiscard]] static bool Exists(std::string_view name);

    /// Creates an empty scene, loaded at once (for tests and generated content).
    static Scene& CreateScene(std::string name);

    /// Observes loads (when carried out: name, mode) and unloads (name); the trace uses it.
    using Observer = std::function<void(bool load, const std::string& name, LoadSceneMode mode)>;
    static void SetObserver(Observer observer);
    static void Notify(bool load, const std::string& name, LoadSceneMode mode);
    /// Observes loads that failed (no such scene, or a bad file); the simulator uses it.
    using FailureObserver = std::function<void(const std::string& name)>;
    static void SetFailureObserver(FailureObserver observer);
    static void NotifyFailure(const std::string& name);
};

}  // namespace engine
