// GameObject: a named, tagged node of a scene. It owns its components (the Transform
// always first) and its child objects; its scene owns it when it is a root.
//
// Look-ups: GetComponentInChildren and GetComponentsInChildren go depth-first, the object
// itself first, over active objects only unless asked; GetComponentInParent goes from the
// object up. A template object (a prefab's content) belongs to no scene and never runs
// its lifecycle; Instantiate makes live copies of it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_set>
#include <vector>

#include "engine/core/fwd.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/core/value.h"

namespace engine {

namespace detail {
void AfterComponentAdded(GameObject& object, Component& component);
}

class GameObject final : public Object {
public:
    /// A new active object at the root of the active scene.
    static GameObject* Create(std::string name = "New Game Object");
    /// A new active object at the root of `scene`.
    static GameObject* Create(std::string name, Scene& scene);
    /// A new active object under `parent` (placed at the parent's origin).
    static GameObject* Create(std::string name, Transform& parent);
    /// A template object that belongs to no scene (prefab content, test fixtures).
    static std::unique_ptr<GameObject> CreateTemplate(std::string name);
    ~GameObject() override;

    [[nodiscard]] const std::string& tag() const { return _tag; }
    void SetTag(std::string tag) { _tag = std::move(tag); }
    [[nodiscard]] bool CompareTag(std::string_view tag) const { return _tag == tag; }
    /// Layers are numbered 0 to kLayerCount - 1 (a ray cast's mask has a bit for each).
    static constexpr int kLayerCount = 32;
    [[nodiscard]] int layer() const { return _layer; }
    void SetLayer(int layer) { _layer = layer; }

    [[nodiscard]] bool activeSelf() const { return _activeSelf; }
    /// Active itself and every parent active (templates too, though they never run).
    [[nodiscard]] bool activeInHierarchy() const { return _activeInHierarchy; }
    /// Switches the object on or off; the lifecycle of its subtree follows at once.
    void SetActive(bool active);
    /// Observes every explicit SetActive call on a live object (the simulator's trace).
    using ActiveObserver = std::function<void(const GameObject&, bool)>;
    static void SetActiveObserver(ActiveObserver observer);

    /// Changes whenever a component is added to or removed from any object, or any object
    /// changes parent: what a cached component look-up compares to know it still holds.
    [[nodiscard]] static std::uint64_t hierarchyStamp() { return s_hierarchyStamp; }

    /// The scene this object lives in, or nullptr for a template.
    [[nodiscard]] Scene* scene() const { return _scene; }
    [[nodiscard]] bool IsTemplate() const { return _scene == nullptr; }
    [[nodiscard]] Transform* transform() const { return _transform; }
    [[nodiscard]] GameObject* parent() const { return _parent; }
    [[nodiscard]] const std::vector<std::unique_ptr<GameObject>>& children() const { return _children; }

    template <class T>
    T* AddComponent();
    /// Adds a component of a registered type; nullptr when the type cannot be created.
    Component* AddComponent(const TypeInfo& type);

    [[nodiscard]] const std::vector<std::unique_ptr<Component>>& components() const { return _components; }
    [[nodiscard]] Component* GetComponent(const TypeInfo& type) const;
    template <class T>
    [[nodiscard]] T* GetComponent() const;
    template <class T>
    [[nodiscard]] std::vector<T*> GetComponents() const;
    template <class T>
    [[nodiscard]] T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    [[nodiscard]] std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    [[nodiscard]] T* GetComponentInParent(bool includeInactive = false) const;

    /// Calls `method` on every component of this object that registered it, in component
    /// order; returns false (and logs an error) when none did.
    bool SendMessage(std::string_view method, const Value& argument = {}) const;
    /// The same without the error when nobody receives it.
    bool SendMessageIfReceived(std::string_view method, const Value& argument = {}) const;

    /// Visits this object and its descendants depth-first, the object itself first.
    template <class F>
    void VisitDepthFirst(F&& visit, bool includeInactive = true) const;

private:
    friend class Transform;
    friend class Scene;
    friend class World;
    friend class Instantiator;
    friend class Behaviour;
    explicit GameObject(std::string name);

    void AttachComponent(std::unique_ptr<Component> component);
    static void SetComponentType(Component& component, const TypeInfo* type);
    static void HierarchyChanged() { ++s_hierarchyStamp; }
    static inline std::uint64_t s_hierarchyStamp = 1;
    void RemoveComponentNow(Component* component);
    // Recomputes activeInHierarchy below this object and runs the lifecycle changes.
    void RefreshActivation();
    void ActivateComponent(Component& component);
    // Marks this object and the part of its subtree that wakes with it active, in
    // depth-first order, without callbacks (the first half of waking a tree).
    void MarkWaking(std::vector<Ref<GameObject>>& waking);
    // Marks the subtree inactive without callbacks, so the next refresh runs the lifecycle.
    void ResetActivationFlags();
    friend void detail::AfterComponentAdded(GameObject& object, Component& component);
    void SetSceneRecursive(Scene* scene);

    std::string _tag = "Untagged";
    int _layer = 0;
    bool _activeSelf = true;
    bool _activeInHierarchy = false;
    bool _destroyRequested = false;
    Scene* _scene = nullptr;
    GameObject* _parent = nullptr;
    Transform* _transform = nullptr;
    std::vector<std::unique_ptr<Component>> _components;
    std::vector<std::unique_ptr<GameObject>> _children;
};

template <class T>
T* GameObject::AddComponent() {
    auto component = std::make_unique<T>();
    T* raw = component.get();
    SetComponentType(*raw, TypeRegistry::Of<T>());
    AttachComponent(std::move(component));
    detail::AfterComponentAdded(*this, *raw);
    return raw;
}

namespace detail {

// dynamic_cast<T*> of a component. Most components a look-up meets are not a T, and a cast
// that fails walks the class's whole tree of bases: the classes found not to be a T are
// noted, so that each is asked once. Like the worlds, look-ups run on one thread; the
// notes are never freed, so a look-up made while the process exits still finds them.
template <class T, class C>
T* ComponentAs(C* component) {
    static auto& notT = *new std::unordered_set<const std::type_info*>();
    if (!component) return nullptr;
    const std::type_info* type = &typeid(*component);
    if (notT.count(type)) return nullptr;
    T* t = dynamic_cast<T*>(component);
    if (!t) notT.insert(type);
    return t;
}

}  // namespace detail

template <class T>
T* GameObject::GetComponent() const {
    for (const auto& c : _components)
        if (auto* t = detail::ComponentAs<T>(c.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : _components)
        if (auto* t = detail::ComponentAs<T>(c.get())) out.push_back(t);
    return out;
}

template <class F>
void GameObject::VisitDepthFirst(F&& visit, bool includeInactive) const {
    if (!includeInactive && !_activeInHierarchy) return;
    visit(const_cast<GameObject&>(*this));
    for (const auto& child : _children) child->VisitDepthFirst(visit, includeInactive);
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    T* found = nullptr;
    // A plain recursive search so the first hit ends the walk.
    struct Walker {
        static T* Find(const GameObject& o, bool inactive) {
            if (!inactive && !o.activeInHierarchy()) return nullptr;
            if (T* t = o.GetComponent<T>()) return t;
            for (const auto& child : o.children())
                if (T* t = Find(*child, inactive)) return t;
            return nullptr;
        }
    };
    found = Walker::Find(*this, includeInactive);
    return found;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    VisitDepthFirst(
        [&](GameObject& o) {
            for (const auto& c : o._components)
                if (auto* t = detail::ComponentAs<T>(c.get())) out.push_back(t);
        },
        includeInactive);
    return out;
}

template <class T>
T* GameObject::GetComponentInParent(bool includeInactive) const {
    for (const GameObject* o = this; o; o = o->_parent) {
        if (!includeInactive && !o->activeInHierarchy()) continue;
        if (T* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
}

}  // namespace engine
