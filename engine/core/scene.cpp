/*
 * Destroys the root objects while the scene's other members still exist; new roots join through
 * Instantiator::Attach, without a parent.
 */
#include "engine/core/scene.h"

#include "engine/core/game_object.h"
#include "engine/core/instantiator.h"

namespace engine {

Scene::Scene(std::string name, int handle) : _name(std::move(name)), _handle(handle) {}

Scene::~Scene() { _roots.clear(); }

GameObject* Scene::AdoptRoot(std::unique_ptr<GameObject> root) {
    return Instantiator::Attach(std::move(root), nullptr, this);
}

}  // namespace engine
