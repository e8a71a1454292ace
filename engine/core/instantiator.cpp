/*
 * Copies trees of game objects in two passes, then can place a copy in the world. The first pass
 * builds the objects and components and records each original with its copy in _map; the second
 * copies field values, passing the instantiator along so that Map can redirect references within
 * the tree. A copy starts as a template without a scene; Attach gives it an owner and refreshes
 * activation, which is when its lifecycle runs.
 */
#include "engine/core/instantiator.h"

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"

namespace engine {

std::unique_ptr<GameObject> Instantiator::CopyStructure(const GameObject& original, GameObject* parentCopy) {
    std::unique_ptr<GameObject> copy(new GameObject(original.name()));
    copy->_tag = original._tag;
    copy->_layer = original._layer;
    copy->_activeSelf = original._activeSelf;
    copy->_parent = parentCopy;
    // Recorded before the components and children are made; CopyFields relies on the finished map,
    // not on the order of entries.
    _map[&original] = copy.get();
    for (const auto& c : original._components) {
        Component* target = nullptr;
        if (c.get() == original._transform) {
            // The copy already has a plain Transform, so a new component is made only when the
            // original's transform is of another registered type.
            if (c->type() && c->type() != TypeRegistry::Of<Transform>()) {
                auto replacement = c->type()->CreateComponent();
                replacement->_type = c->type();
                target = replacement.get();
                copy->AttachComponent(std::move(replacement));
            } else {
                target = copy->_transform;
            }
        } else {
            if (!c->type() || !c->type()->CanCreate()) {
                Log::Error("Component of '" + original.name() +
                           "' can't be copied: its type is not registered.");
                // With no _map entry, CopyFields passes over this component too.
                continue;
            }
            auto made = c->type()->CreateComponent();
            made->_type = c->type();
            target = made.get();
            copy->AttachComponent(std::move(made));
        }
        _map[c.get()] = target;
        // The enabled flag is written straight to the member, as the copy is still a template.
        if (const Behaviour* sourceBehaviour = c->AsBehaviour())
            if (Behaviour* targetBehaviour = target->AsBehaviour())
                targetBehaviour->_enabled = sourceBehaviour->enabled();
    }
    // Children are copied one for one and in order, because CopyFields pairs them by index.
    for (const auto& child : original._children) copy->_children.push_back(CopyStructure(*child, copy.get()));
    return copy;
}

// Needs the structure of the whole copy first: a field may refer to an object or component that
// comes later in the walk.
void Instantiator::CopyFields(const GameObject& original, GameObject& copy) {
    for (const auto& c : original._components) {
        auto it = _map.find(c.get());
        if (it == _map.end()) continue;
        auto* target = static_cast<Component*>(it->second);
        if (const TypeInfo* type = c->type()) {
            // Both pointers pass through Object* before becoming void*, so source and target
            // addresses mean the same base for the field's copy function.
            void* to = static_cast<void*>(static_cast<Object*>(target));
            const void* from = static_cast<const void*>(static_cast<const Object*>(c.get()));
            type->ForEachField([&](const FieldInfo& f) { f.copy(to, from, *this); });
        }
        // Runs once this component's own fields are in; components after it and those in child
        // objects still await theirs.
        target->OnCopied(*c);
    }
    for (std::size_t i = 0; i < original._children.size(); ++i)
        CopyFields(*original._children[i], *copy._children[i]);
}

std::unique_ptr<GameObject> Instantiator::Copy(const GameObject& original) {
    _map.clear();
    auto copy = CopyStructure(original, nullptr);
    CopyFields(original, *copy);
    copy->RefreshActivation();  // template: flags only
    return copy;
}

std::vector<std::unique_ptr<GameObject>> Instantiator::CopyTrees(
    const std::vector<std::unique_ptr<GameObject>>& originals) {
    _map.clear();
    std::vector<std::unique_ptr<GameObject>> copies;
    copies.reserve(originals.size());
    for (const auto& original : originals) copies.push_back(CopyStructure(*original, nullptr));
    // Starts only after every structure exists, so a field in the first tree can refer to an
    // object in the last.
    for (std::size_t i = 0; i < originals.size(); ++i) CopyFields(*originals[i], *copies[i]);
    for (auto& copy : copies) copy->RefreshActivation();  // templates: flags only
    return copies;
}

// A source outside the copied trees comes back unchanged, so such a reference is shared by
// original and copy.
Object* Instantiator::Map(Object* source) const {
    if (!source) return nullptr;
    auto it = _map.find(source);
    return it == _map.end() ? source : it->second;
}

// Takes ownership of the tree. A parent takes precedence over `scene`, and its own scene is used;
// with neither, the tree is destroyed on return and the result is nullptr.
GameObject* Instantiator::Attach(std::unique_ptr<GameObject> tree, Transform* parent, Scene* scene) {
    GameObject* raw = tree.get();
    if (parent) {
        GameObject* p = parent->gameObject();
        raw->_parent = p;
        raw->SetSceneRecursive(p->_scene);
        p->_children.push_back(std::move(tree));
    } else {
        if (!scene) {
            Log::Error("'" + raw->name() + "' can't be placed: no scene is loaded.");
            return nullptr;
        }
        raw->_parent = nullptr;
        raw->SetSceneRecursive(scene);
        scene->_roots.push_back(std::move(tree));
    }
    raw->transform()->InvalidateWorld();
    // Flags were computed as a template; recompute them live so the lifecycle runs.
    raw->ResetActivationFlags();
    raw->RefreshActivation();
    return raw;
}

namespace {

// Copies `original` and puts the copy in the world; `place` may set its pose first, so
// Awake already sees the final place.
template <class Place>
GameObject* CopyIntoWorld(const GameObject& original, Transform* parent, Place&& place) {
    World* world = World::Current();
    if (!world) {
        Log::Error("Instantiate: no world is running.");
        return nullptr;
    }
    Instantiator copier;
    auto tree = copier.Copy(original);
    tree->SetName(original.name() + "(Clone)");
    place(*tree->transform());
    Scene* scene = world->activeScene();
    // A parent brings its own scene, so one is created only for a root copy when none is active.
    if (!parent && !scene) scene = &world->CreateScene("Untitled");
    return Instantiator::Attach(std::move(tree), parent, scene);
}

}  // namespace

GameObject* Instantiate(const GameObject& original, Transform* parent) {
    return CopyIntoWorld(original, parent, [](Transform&) {});
}

GameObject* Instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent) {
    return CopyIntoWorld(original, parent, [&](Transform& t) {
        if (parent) {
            // The requested pose is in world space but the transform stores a local one. Under an
            // unrotated, unscaled parent at (10, 0, 0), position (12, 0, 0) becomes local (2, 0,
            // 0).
            t.SetLocalPosition(parent->InverseTransformPoint(position));
            t.SetLocalRotation(glm::inverse(parent->rotation()) * rotation);
        } else {
            t.SetLocalPosition(position);
            t.SetLocalRotation(rotation);
        }
    });
}

}  // namespace engine
