// Scene: a named set of root objects, loaded and unloaded as one. The scene manager
// (scene_manager.h) owns the loaded scenes; a scene owns its root objects.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/fwd.h"

namespace engine {

class Scene {
public:
    Scene(std::string name, int handle);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    [[nodiscard]] const std::string& name() const { return _name; }
    [[nodiscard]] int handle() const { return _handle; }
    [[nodiscard]] bool isLoaded() const { return _loaded; }
    [[nodiscard]] const std::vector<std::unique_ptr<GameObject>>& roots() const { return _roots; }
    [[nodiscard]] int rootCount() const { return static_cast<int>(_roots.size()); }
    /// Takes a template tree as a root of this scene (its lifecycle follows if loaded).
    GameObject* AdoptRoot(std::unique_ptr<GameObject> root);

private:
    friend class GameObject;
    friend class Transform;
    friend class World;
    friend class SceneManager;
    friend class Instantiator;
    std::string _name;
    int _handle;
    bool _loaded = false;
    std::vector<std::unique_ptr<GameObject>> _roots;
};

}  // namespace engine
