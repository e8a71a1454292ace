// World: the frame loop and everything it schedules.
//
// World::Step(realDeltaSeconds) runs one frame, in this order, in every build:
//   1. finish scene loads and unloads requested earlier;
//   2. fixed steps: while the scaled-time accumulator holds a fixed step, FixedUpdate,
//      then the physics services (step, then trigger and contact events);
//   3. input services (pointer, touch pad axes);
//   4. Start for behaviours enabled since the last frame;
//   5. Update;
//   6. coroutines and timed calls that are due, delayed destructions;
//   7. tween services, then animator services;
//   8. LateUpdate;
//   9. render services (interactive build only);
//  10. destroy what was requested during the frame.
//
// One world is current at a time: the one being stepped or torn down, else the one made
// last (or made current with World::Scope); the engine's static facades (Time,
// SceneManager, Instantiate, Destroy, FindObjectsOfType, and every service state kept in
// a WorldLocal) act on it. Worlds share nothing else a session changes, so any number
// may live in one process and each plays as it would alone.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/coroutine.h"
#include "engine/core/fwd.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/math/math.h"

namespace engine {

enum class ServicePhase { Physics = 0, Input = 1, Tweens = 2, Animators = 3, Render = 4 };

/// A subsystem the world drives at one phase of the frame.
class WorldService {
public:
    virtual ~WorldService() = default;
    virtual void Run(float deltaTime) = 0;
    /// Called just before a scene's objects are destroyed by an unload.
    virtual void OnSceneUnloading(Scene& scene) {}
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Inline: every static facade and per-world state asks, many times a frame.
    [[nodiscard]] static World* Current() { return s_current; }

    /// Makes a world current until the scope ends, then restores the one before.
    class Scope {
    public:
        explicit Scope(World& world);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        World* _saved;
    };

    void Step(float realDeltaSeconds);
    /// Runs the quit sequence (OnApplicationQuit on every behaviour, then quit hooks).
    void Quit();
    [[nodiscard]] bool quitting() const { return _quitting; }

    [[nodiscard]] TimeState& time() { return _time; }
    [[nodiscard]] const TimeState& time() const { return _time; }

    /// Factories run by every new world, in registration order.
    using ServiceFactory = std::function<void(World&)>;
    static void RegisterServiceFactory(ServiceFactory factory);
    void AddService(ServicePhase phase, std::unique_ptr<WorldService> service);
    template <class S>
    [[nodiscard]] S* GetService() const {
        for (const auto& entry : _services)
            if (auto* s = dynamic_cast<S*>(entry.service.get())) return s;
        return nullptr;
    }

    // Scenes.
    [[nodiscard]] const std::vector<std::unique_ptr<Scene>>& scenes() const { return _scenes; }
    [[nodiscard]] Scene* activeScene() const { return _activeScene; }
    Scene& CreateScene(std::string name);
    bool SetActive(Scene* scene);
    /// The scene of DontDestroyOnLoad objects, made on first use.
    Scene& PersistentScene();

    // Used by the core; not for game code.
    void RegisterBehaviour(Behaviour* b);
    void UnregisterBehaviour(Behaviour* b);
    void ScheduleStart(Behaviour* b);
    void RequestDestroy(Object* object, float delaySeconds);
    void DestroyImmediately(Object* object);
    void MakePersistent(GameObject* object);
    void AddCoroutine(Behaviour& owner, Coroutine::Handle handle);
    void StopCoroutines(Behaviour& owner);
    void AddInvoke(Behaviour& owner, std::string method, float delay, float repeat);
    void CancelInvokes(Behaviour& owner, std::string_view method);
    [[nodiscard]] bool HasInvoke(const Behaviour& owner, std::string_view method) const;
    std::shared_ptr<AsyncOperation> QueueLoad(std::string name, LoadSceneMode mode);
    std::shared_ptr<AsyncOperation> QueueUnload(std::string name);
    [[nodiscard]] const std::vector<Behaviour*>& behaviours() const { return _behaviours; }
    /// Runs Start for behaviours waiting for it.
    void RunPendingStarts();

    // Storage behind WorldLocal<T> (engine/core/world_local.h).
    struct LocalValue {
        virtual ~LocalValue() = default;
    };
    using LocalSlot = std::unique_ptr<LocalValue>;
    [[nodiscard]] static std::size_t AllocateLocalSlot();
    [[nodiscard]] LocalSlot& Local(std::size_t slot) {
        if (slot >= _locals.size()) _locals.resize(slot + 1);
        return _locals[slot];
    }

private:
    struct ServiceEntry {
        ServicePhase phase;
        std::unique_ptr<WorldService> service;
    };
    struct RunningCoroutine {
        Ref<Behaviour> owner;
        Coroutine::Handle handle;
    };
    struct TimedCall {
        Ref<Behaviour> owner;
        std::string method;
        double due;
        float repeat;  // < 0: once
        bool cancelled = false;
    };
    struct PendingDestroy {
        Ref<Object> object;
        double due;  // scaled time
    };
    struct PendingSceneOp {
        bool load;
        std::string name;
        LoadSceneMode mode;
        std::shared_ptr<AsyncOperation> operation;
        std::vector<std::string> loadedBy;  // the scenes whose waking asked for it, first first
    };

    void RunServices(ServicePhase phase, float dt);
    void FinishSceneOperations();
    void LoadNow(const PendingSceneOp& op);
    void UnloadNow(Scene& scene);
    void RunCoroutines();
    void RunTimedCalls();
    void DestroyRequested();
    void DestroyObjectNow(Object* object);
    void CompactBehaviours();
    template <unsigned Callback, void (Behaviour::*Call)()>
    void RunCallbacks(const std::vector<std::size_t>& slots, const std::vector<std::size_t>& started);
    void ResumeCoroutine(RunningCoroutine& c);

    // First member, so the per-world states outlive everything torn down before them.
    std::vector<LocalSlot> _locals;
    TimeState _time;
    std::vector<ServiceEntry> _services;  // in order of phase
    std::array<std::size_t, static_cast<std::size_t>(ServicePhase::Render) + 1>
        _phaseStarts{};  // where each phase begins
    std::vector<std::unique_ptr<Scene>> _scenes;
    Scene* _activeScene = nullptr;
    Scene* _persistentScene = nullptr;
    int _nextSceneHandle = 1;
    std::vector<Behaviour*> _behaviours;
    // The callbacks each slot may still have, beside the pointers, and per callback the
    // slots that may have it, in order: the frame loops pass over the many behaviours
    // without an Update without touching them.
    std::vector<unsigned> _behaviourCallbacks;
    std::vector<std::size_t> _fixedUpdateSlots, _updateSlots, _lateUpdateSlots;
    bool _callbackSlotsStale = false;
    void RebuildCallbackSlots();
    // Of those, the slots whose behaviour has started, which alone can run: most
    // behaviours with an Update sit on objects that were never active. Good while no
    // behaviour has started since (in any world: a start counts s_starts up).
    std::vector<std::size_t> _fixedUpdateStarted, _updateStarted, _lateUpdateStarted;
    unsigned long long _startedAsOf = ~0ull;
    static inline unsigned long long s_starts = 0;
    void RebuildStartedSlots();
    bool _behavioursDirty = false;
    std::vector<Ref<Behaviour>> _pendingStarts;
    std::vector<RunningCoroutine> _coroutines;
    std::vector<TimedCall> _timedCalls;
    std::vector<PendingDestroy> _delayedDestroys;
    std::vector<Ref<Object>> _destroyQueue;
    std::vector<PendingSceneOp> _sceneOps;
    std::vector<std::string> _wakingChain;  // while a loaded scene wakes: it and the scenes that loaded it
    bool _startupHooksRun = false;
    bool _quitting = false;
    static inline World* s_current = nullptr;
};

// ---- Object operations on the current world ----

/// Destroys at the end of this frame (an object, with its children, or one component).
void Destroy(Object* object);
/// Destroys after `delaySeconds` of scaled time.
void Destroy(Object* object, float delaySeconds);
/// Destroys now. Refs to it read empty at once.
void DestroyImmediate(Object* object);
/// Moves a root object (or the root of its tree) to the scene that no load touches.
void DontDestroyOnLoad(GameObject* object);

/// A live copy of `original` (a template or a scene object), with its registered fields
/// copied and references inside the copied tree remapped to the copy. The copy goes under
/// `parent` (keeping the original's local placement) or to the active scene's root; Awake
/// runs on it at once when it is active.
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
/// The same, placed at a world position and rotation.
GameObject* Instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);

/// Components of type T on active objects of every loaded scene: scenes in load order
/// (the DontDestroyOnLoad scene last), objects depth-first in child order.
template <class T>
[[nodiscard]] std::vector<T*> FindObjectsOfType(bool includeInactive = false);
template <class T>
[[nodiscard]] T* FindObjectOfType(bool includeInactive = false);
/// The first active object of that name in the loaded scenes (same order), or nullptr.
[[nodiscard]] GameObject* FindGameObject(std::string_view name);

namespace detail {
std::vector<Scene*> ScenesInSearchOrder();
}

template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive) {
    std::vector<T*> out;
    for (Scene* scene : detail::ScenesInSearchOrder()) {
        for (const auto& root : scene->roots()) {
            auto found = root->GetComponentsInChildren<T>(includeInactive);
            out.insert(out.end(), found.begin(), found.end());
        }
    }
    return out;
}

template <class T>
T* FindObjectOfType(bool includeInactive) {
    for (Scene* scene : detail::ScenesInSearchOrder())
        for (const auto& root : scene->roots())
            if (T* t = root->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

}  // namespace engine
