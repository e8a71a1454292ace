// Copies object trees: the work behind Instantiate and prefab instances in scene files.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/field_codec.h"
#include "engine/core/game_object.h"

namespace engine {

class Instantiator : public CopyContext {
public:
    /// A template copy of `original`'s tree (no lifecycle), fields copied and references
    /// inside the tree remapped.
    std::unique_ptr<GameObject> Copy(const GameObject& original);
    /// Template copies of several trees as one: references from one to another are
    /// remapped too, as between the roots of a scene file.
    std::vector<std::unique_ptr<GameObject>> CopyTrees(
        const std::vector<std::unique_ptr<GameObject>>& originals);
    [[nodiscard]] Object* Map(Object* source) const override;

    /// Puts a template tree into the world: under `parent`, or at the root of `scene`.
    static GameObject* Attach(std::unique_ptr<GameObject> tree, Transform* parent, Scene* scene);

private:
    std::unique_ptr<GameObject> CopyStructure(const GameObject& original, GameObject* parentCopy);
    void CopyFields(const GameObject& original, GameObject& copy);
    std::unordered_map<const Object*, Object*> _map;
};

}  // namespace engine
