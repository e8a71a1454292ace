/*
 * Frees a scene's roots with it and hands adopted trees to Instantiator::Attach without a parent.
 */
#include "engine/core/scene.h"

#include "engine/core/game_object.h"
#include "engine/core/instantiator.h"

namespace engine {

Scene::~Scene() { _roots.clear(); }

GameObject* Scene::AdoptRoot(std::unique_ptr<GameObject> root) {
    return Instantiator::Attach(std::move(root), nullptr, this);
}

}  // namespace engine
