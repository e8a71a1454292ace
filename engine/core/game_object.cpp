/*
 * Builds and tears down trees of game objects and drives their components through waking, enabling
 * and disabling. A scene owns its root objects and a parent owns its children, so the pointers
 * handed out by Create own nothing. Creation and SetActive both end in RefreshActivation, which
 * compares the wanted state with the stored one, collects a waking subtree through MarkWaking and
 * passes its components to ActivateComponent. Callbacks may add components or destroy the very
 * object being processed, so the loops go by index and hold Ref handles that they test again after
 * a call.
 */
#include "engine/core/game_object.h"

#include <algorithm>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/core/world_local.h"

namespace engine {

// The Transform is wired by hand and not through AttachComponent, which reads the values of an
// existing transform. From here on _transform is set and the list holds at least one component.
GameObject::GameObject(std::string name) {
    _name = std::move(name);
    auto transform = std::make_unique<Transform>();
    transform->_gameObject = this;
    transform->_type = TypeRegistry::Of<Transform>();
    _transform = transform.get();
    _components.push_back(std::move(transform));
}

GameObject::~GameObject() {
    // Children first, then components, so a component never outlives what it points into.
    _children.clear();
    // There may be no current world at teardown, hence the null test. All behaviours are
    // unregistered before the first component is destroyed.
    World* world = World::Current();
    for (auto& c : _components) {
        if (auto* b = c->AsBehaviour(); b && world) world->UnregisterBehaviour(b);
    }
    _components.clear();
}

GameObject* GameObject::Create(std::string name) {
    World* world = World::Current();
    if (!world) {
        Log::Error("GameObject '" + name + "' can't be created: no world is running.");
        return nullptr;
    }
    Scene* scene = world->activeScene();
    // With a world but no active scene, a scene named "Untitled" is made to hold the object; only
    // a missing world gives null.
    if (!scene) scene = &world->CreateScene("Untitled");
    return Create(std::move(name), *scene);
}

GameObject* GameObject::Create(std::string name, Scene& scene) {
    std::unique_ptr<GameObject> object(new GameObject(std::move(name)));
    GameObject* raw = object.get();
    // The scene must be set before RefreshActivation, which reads it to decide whether callbacks
    // run or only flags are set.
    raw->_scene = &scene;
    scene._roots.push_back(std::move(object));
    raw->RefreshActivation();
    return raw;
}

GameObject* GameObject::Create(std::string name, Transform& parent) {
    GameObject* parentObject = parent.gameObject();
    std::unique_ptr<GameObject> object(new GameObject(std::move(name)));
    GameObject* raw = object.get();
    raw->_parent = parentObject;
    raw->_scene = parentObject->_scene;
    parentObject->_children.push_back(std::move(object));
    raw->RefreshActivation();
    return raw;
}

// The caller owns the result, which belongs to no scene. RefreshActivation is not run, so nothing
// wakes; the flag is set by hand because children created below it derive their own state from it.
std::unique_ptr<GameObject> GameObject::CreateTemplate(std::string name) {
    std::unique_ptr<GameObject> object(new GameObject(std::move(name)));
    object->_activeInHierarchy = true;
    return object;
}

namespace {
GameObject::ActiveObserver& ActiveWatcher() {
    static WorldLocal<GameObject::ActiveObserver> observer;
    return *observer;
}
}  // namespace

void GameObject::SetActiveObserver(ActiveObserver observer) { ActiveWatcher() = std::move(observer); }

void GameObject::SetActive(bool active) {
    // The observer is told before the test for a change, so it also sees calls that change
    // nothing, and it sees the object in its old state.
    if (ActiveWatcher() && !IsTemplate()) ActiveWatcher()(*this, active);
    if (_activeSelf == active) return;
    _activeSelf = active;
    // Stays last: the callbacks it runs may destroy this object, so no member may be touched
    // afterwards.
    RefreshActivation();
}

void GameObject::SetComponentType(Component& component, const TypeInfo* type) { component._type = type; }

// Takes ownership and links the component but runs none of its callbacks; AddComponent does the
// waking afterwards.
void GameObject::AttachComponent(std::unique_ptr<Component> component) {
    HierarchyChanged();
    component->_gameObject = this;
    if (auto* newTransform = component->AsTransform()) {
        // A specialised transform (a UI rectangle) takes the place of the plain one.
        Transform* old = _transform;
        newTransform->SetLocalPosition(old->localPosition());
        newTransform->SetLocalRotation(old->localRotation());
        newTransform->SetLocalScale(old->localScale());
        _transform = newTransform;
        for (auto& c : _components) {
            if (c.get() == old) {
                // Takes over the old transform's slot, keeping the order of components, and
                // destroys the old one. Its values were copied and _transform redirected before
                // this, and pointers to the old transform are dead from here on.
                c = std::move(component);
                return;
            }
        }
    }
    _components.push_back(std::move(component));
}

Component* GameObject::AddComponent(const TypeInfo& type) {
    if (type.kind() != TypeKind::Component) {
        Log::Error("'" + type.fullName() + "' is not a component type.");
        return nullptr;
    }
    auto component = type.CreateComponent();
    if (!component) {
        Log::Error("Component type '" + type.fullName() + "' can't be created.");
        return nullptr;
    }
    Component* raw = component.get();
    // Set before AfterComponentAdded, which may run Awake: GetComponent and message delivery skip
    // a component without a type.
    raw->_type = &type;
    AttachComponent(std::move(component));
    detail::AfterComponentAdded(*this, *raw);
    return raw;
}

Component* GameObject::GetComponent(const TypeInfo& type) const {
    // The first match in list order wins, and IsA lets a query for a base type find a derived
    // component.
    for (const auto& c : _components)
        if (c->type() && c->type()->IsA(type)) return c.get();
    return nullptr;
}

namespace {

// Calls the method on each component whose type has it, not just the first. The list is held by
// reference and its size read anew each round, so a component added by a receiver gets the message
// too.
bool Deliver(const GameObject& object, std::string_view method, const Value& argument) {
    bool received = false;
    // Index loop: a receiver may add components.
    const auto& components = object.components();
    for (std::size_t i = 0; i < components.size(); ++i) {
        Component* c = components[i].get();
        const TypeInfo* type = c->type();
        if (!type) continue;
        if (const MethodInfo* m = type->FindMethod(method)) {
            received = true;
            Ref<Component> alive(c);
            // The cast to Object* before void* gives invoke the address of the Object part,
            // whatever the component's class.
            m->invoke(static_cast<void*>(static_cast<Object*>(c)), argument);
            // A receiver that destroyed itself may have taken the whole object along, so the list
            // must not be touched again.
            if (!alive) break;
        }
    }
    return received;
}

}  // namespace

bool GameObject::SendMessage(std::string_view method, const Value& argument) const {
    // Reading _name after a false result is sound, as false means that no receiver ran and so none
    // could destroy this object.
    if (Deliver(*this, method, argument)) return true;
    Log::Error("SendMessage " + std::string(method) + " has no receiver on '" + _name + "'!");
    return false;
}

bool GameObject::SendMessageIfReceived(std::string_view method, const Value& argument) const {
    return Deliver(*this, method, argument);
}

// Changes only the scene pointers. Activation also depends on whether the scene is loaded, but it
// is not worked out again here.
void GameObject::SetSceneRecursive(Scene* scene) {
    _scene = scene;
    for (auto& child : _children) child->SetSceneRecursive(scene);
}

void GameObject::RefreshActivation() {
    bool parentActive = _parent ? _parent->_activeInHierarchy : true;
    bool shouldBeActive = _activeSelf && parentActive;
    bool live = _scene && _scene->_loaded;
    World* world = World::Current();

    // Without a loaded scene and a world only the flags are brought up to date, with no callbacks.
    if (!live || !world) {
        _activeInHierarchy = shouldBeActive;
        for (std::size_t i = 0; i < _children.size(); ++i) _children[i]->RefreshActivation();
        return;
    }

    Ref<GameObject> self(this);
    if (shouldBeActive && !_activeInHierarchy) {
        // The whole subtree that wakes counts as active before the first of its components
        // wakes, so an Awake that looks through its children finds them. Components then
        // wake object by object, depth-first, as before.
        std::vector<Ref<GameObject>> waking;
        MarkWaking(waking);
        // An earlier callback may have destroyed or deactivated an object further down the list,
        // so each handle is resolved again before every component. The size is read again too,
        // which picks up components added meanwhile.
        for (const Ref<GameObject>& ref : waking) {
            for (std::size_t i = 0;; ++i) {
                GameObject* o = ref.get();
                if (!o || !o->_activeInHierarchy || i >= o->_components.size()) break;
                o->ActivateComponent(*o->_components[i]);
            }
        }
        return;
    } else if (!shouldBeActive && _activeInHierarchy) {
        // Cleared before the callbacks so that OnDisable already sees the object as inactive.
        // Children follow in the loop at the end, so a parent's components are disabled before
        // theirs.
        _activeInHierarchy = false;
        for (std::size_t i = 0; i < _components.size(); ++i) {
            if (!self) return;
            Component* c = _components[i].get();
            if (auto* b = c->AsBehaviour()) {
                if (b->_coroutines > 0) world->StopCoroutines(*b);
                if (b->_enableCalled) {
                    // Cleared before the call, so a nested deactivation from within OnDisable
                    // doesn't call it twice.
                    b->_enableCalled = false;
                    b->OnDisable();
                }
            }
            if (self && c->_live) {
                c->_live = false;
                c->OnStoppedLive();
            }
        }
    }
    for (std::size_t i = 0; self && i < _children.size(); ++i) _children[i]->RefreshActivation();
}

// Lists parents before their children. The flag must be set before descending because each child
// reads its parent's. With A holding B, and C switched off by itself, the list is A, B, and
// everything below C stays asleep.
void GameObject::MarkWaking(std::vector<Ref<GameObject>>& waking) {
    bool parentActive = _parent ? _parent->_activeInHierarchy : true;
    if (!_activeSelf || !parentActive || _activeInHierarchy) return;
    _activeInHierarchy = true;
    waking.emplace_back(this);
    for (auto& child : _children) child->MarkWaking(waking);
}

// Components wake only when the flag goes from false to true. Flags already set while the scene
// was not loaded would hide that change, so clearing them lets a later RefreshActivation wake the
// tree.
void GameObject::ResetActivationFlags() {
    _activeInHierarchy = false;
    for (auto& child : _children) child->ResetActivationFlags();
}

// Takes one component through OnBecameLive, Awake, OnEnable and the scheduling of Start. Each flag
// is set before its callback, so a call that comes back here doesn't repeat it. Awake runs once in
// a behaviour's life, even if it is disabled; OnEnable runs again after each disabling.
void GameObject::ActivateComponent(Component& c) {
    World* world = World::Current();
    if (!world) return;
    Ref<GameObject> self(this);
    if (!c._live) {
        c._live = true;
        c.OnBecameLive();
    }
    auto* b = c.AsBehaviour();
    if (!b) return;
    Ref<Behaviour> alive(b);
    if (!b->_awakeCalled) {
        b->_awakeCalled = true;
        world->RegisterBehaviour(b);
        b->Awake();
        // Awake may destroy the behaviour or its object, or deactivate the object; in each case
        // OnEnable must not follow.
        if (!alive || !self || !_activeInHierarchy) return;
    }
    if (b->_enabled && !b->_enableCalled) {
        b->_enableCalled = true;
        b->OnEnable();
        if (!alive) return;
    }
    // _enabled is tested again because OnEnable may have switched the behaviour off.
    if (b->_enabled && !b->_started) world->ScheduleStart(b);
}

// Unregisters a behaviour before erase destroys it, and the pointer passed in is dead afterwards.
// OnDisable is not called here, and a component that is not in the list is ignored.
void GameObject::RemoveComponentNow(Component* component) {
    for (auto it = _components.begin(); it != _components.end(); ++it) {
        if (it->get() == component) {
            HierarchyChanged();
            if (auto* b = component->AsBehaviour())
                if (World* world = World::Current()) world->UnregisterBehaviour(b);
            _components.erase(it);
            return;
        }
    }
}

namespace detail {

void AfterComponentAdded(GameObject& object, Component& component) {
    Scene* scene = object.scene();
    // On an inactive object or in a scene that is not loaded, the component stays asleep until
    // RefreshActivation wakes the object.
    if (!scene || !scene->isLoaded() || !object.activeInHierarchy()) return;
    object.ActivateComponent(component);
}

}  // namespace detail

}  // namespace engine
