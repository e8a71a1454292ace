/*
 * Drives one game session: Step advances the clock, applies queued scene work, then calls
 * services, behaviours, coroutines and timed calls in a fixed order. Requests made from inside
 * those callbacks are mostly queued or marked rather than applied in place, so the loop that is
 * running user code keeps valid indices. Behaviours sit in a slot array with a parallel array of
 * callback masks and slot lists derived from it; holes left by removals are closed at the end of
 * Step. The static s_current tells the free functions which world to act on, so entry points that
 * run user code set it first and settle it afterwards.
 */
#include "engine/core/world.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/core/application.h"
#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene_format.h"
#include "engine/core/transform.h"

namespace engine {
namespace {

// Live worlds in the order they were made: when the current one goes, the newest left
// becomes current.
std::vector<World*>& LiveWorlds() {
    static std::vector<World*> worlds;
    return worlds;
}

// A function-local static is built on first use, so a factory may be registered from another
// file's static initialiser, whatever order those run in.
std::vector<World::ServiceFactory>& ServiceFactories() {
    static std::vector<World::ServiceFactory> factories;
    return factories;
}

}  // namespace

// The world is already current when the factories run, so a factory may reach it through
// World::Current() as well as through its argument.
World::World() {
    RegisterEngineTypes();
    LiveWorlds().push_back(this);
    s_current = this;
    for (auto& factory : ServiceFactories()) factory(*this);
}

// Coroutine frames go first, so locals held in a suspended frame are destructed while the scenes'
// objects still exist. Services go after the scenes, because they are told of each scene's
// unloading. Roots are cleared directly, not through DestroyObjectNow, so the OnDisable and
// OnDestroy calls made there are not made from here.
World::~World() {
    // Tear down scenes while this world is still current, so destructors can reach it.
    World* saved = s_current;
    s_current = this;
    for (auto& c : _coroutines)
        if (c.handle) c.handle.destroy();
    _coroutines.clear();
    _timedCalls.clear();
    while (!_scenes.empty()) {
        Scene& s = *_scenes.back();
        for (auto& entry : _services) entry.service->OnSceneUnloading(s);
        // The scene stays in _scenes until its objects are gone; only then is it popped.
        s._roots.clear();
        _scenes.pop_back();
    }
    _services.clear();
    auto& live = LiveWorlds();
    // This world must leave the list before the next one is picked, or live.back() could be
    // itself. With A, B and C made in that order and C current, destroying C makes B current,
    // while destroying A leaves C current.
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    s_current = saved != this ? saved : live.empty() ? nullptr : live.back();
}

World::Scope::Scope(World& world) : _saved(s_current) { s_current = &world; }

World::Scope::~Scope() {
    // The saved world may have gone meanwhile.
    auto& live = LiveWorlds();
    // The saved pointer is only compared, never dereferenced, so it may belong to a destroyed
    // world. In that case the newest live world takes over, or none.
    const bool savedLives = std::find(live.begin(), live.end(), _saved) != live.end();
    s_current = savedLives ? _saved : live.empty() ? nullptr : live.back();
}

// Slot numbers are shared by the whole process and never reused. Each world indexes its own
// _locals with them and grows that vector on demand, so a slot allocated after a world was made
// still works there.
std::size_t World::AllocateLocalSlot() {
    static std::atomic<std::size_t> next{0};
    return next++;
}

// Factories run only in the constructor: worlds that already exist do not get a service registered
// now.
void World::RegisterServiceFactory(ServiceFactory factory) {
    ServiceFactories().push_back(std::move(factory));
}

void World::AddService(ServicePhase phase, std::unique_ptr<WorldService> service) {
    // Stable by phase: services of one phase run in the order they were added.
    auto it = std::upper_bound(_services.begin(), _services.end(), phase,
                               [](ServicePhase p, const ServiceEntry& e) { return p < e.phase; });
    // upper_bound lands after the entries of the same phase, which is what keeps them in the order
    // added.
    _services.insert(it, ServiceEntry{phase, std::move(service)});
    // A phase without services gets the index where the next later phase begins, or the list's
    // size. Adding an Input service to one Physics and one Render service gives starts 0, 1, 2, 2,
    // 2: Tweens and Animators point at the Render entry, and RunServices stops there at once.
    for (std::size_t p = 0; p < _phaseStarts.size(); ++p)
        _phaseStarts[p] = static_cast<std::size_t>(
            std::lower_bound(_services.begin(), _services.end(), static_cast<ServicePhase>(p),
                             [](const ServiceEntry& e, ServicePhase q) { return e.phase < q; }) -
            _services.begin());
}

void World::RunServices(ServicePhase phase, float dt) {
    // The list stays ordered by phase (a service added meanwhile is put in its place), so
    // the phase's services are the run from its first one to the first of a later phase.
    for (std::size_t i = _phaseStarts[static_cast<std::size_t>(phase)];
         i < _services.size() && !(phase < _services[i].phase); ++i)
        if (_services[i].phase == phase) _services[i].service->Run(dt);
}

// The new scene becomes active only when no other is; otherwise the caller has to use SetActive.
// Scenes are held by pointer, so the returned reference survives later growth of _scenes.
Scene& World::CreateScene(std::string name) {
    _scenes.push_back(std::make_unique<Scene>(std::move(name), _nextSceneHandle++));
    Scene& scene = *_scenes.back();
    scene._loaded = true;
    if (!_activeScene) _activeScene = &scene;
    return scene;
}

// The pointer is only compared with the scenes held here. Null, a scene of another world or the
// persistent scene gives false and leaves the active scene as it was.
bool World::SetActive(Scene* scene) {
    for (auto& s : _scenes)
        if (s.get() == scene && scene != _persistentScene) {
            _activeScene = scene;
            return true;
        }
    return false;
}

// The persistent scene lives in _scenes like the others, but is left out wherever a scene is
// unloaded or chosen as active, which is done by comparing with _persistentScene.
Scene& World::PersistentScene() {
    if (!_persistentScene) {
        _scenes.push_back(std::make_unique<Scene>("DontDestroyOnLoad", _nextSceneHandle++));
        _persistentScene = _scenes.back().get();
        _persistentScene->_loaded = true;
    }
    return *_persistentScene;
}

// ---- behaviours ----

void World::RegisterBehaviour(Behaviour* b) {
    // The slot is the behaviour's index in both parallel arrays. New ones go at the end, so the
    // per-callback lists stay sorted by slot, which the upper_bound in RunCallbacks relies on.
    b->_slot = static_cast<int>(_behaviours.size());
    _behaviours.push_back(b);
    _behaviourCallbacks.push_back(b->_callbacks);
    std::size_t slot = _behaviours.size() - 1;
    if (b->_callbacks & Behaviour::kFixedUpdate) _fixedUpdateSlots.push_back(slot);
    if (b->_callbacks & Behaviour::kUpdate) _updateSlots.push_back(slot);
    if (b->_callbacks & Behaviour::kLateUpdate) _lateUpdateSlots.push_back(slot);
    // A behaviour that has already started adds nothing to s_starts, so the started lists would
    // miss it. The value ~0ull differs from the start count and forces a rebuild.
    if (b->_started) _startedAsOf = ~0ull;
}

void World::UnregisterBehaviour(Behaviour* b) {
    // Leaves a hole instead of erasing, so slots held by a running loop stay valid until
    // CompactBehaviours. The zeroed mask makes RunCallbacks skip the hole before it touches the
    // pointer. The check that the slot still holds b, and the -1 set afterwards, make a second
    // call harmless.
    if (b->_slot >= 0 && b->_slot < static_cast<int>(_behaviours.size()) && _behaviours[b->_slot] == b) {
        _behaviours[b->_slot] = nullptr;
        _behaviourCallbacks[b->_slot] = 0;
        _behavioursDirty = true;
    }
    b->_slot = -1;
}

// Calls one callback on the behaviours that may run it, in slot order. It walks the short started
// list while that is known to be complete, and the full list once a start has happened during the
// loop. State is checked right before each call, since an earlier callback may have disabled or
// removed a later behaviour.
template <unsigned Callback, void (Behaviour::*Call)()>
void World::RunCallbacks(const std::vector<std::size_t>& slots, const std::vector<std::size_t>& started) {
    // The started slots, until a start during the loop (a behaviour made and started by
    // another world's step) may have added one: from there on, the rest of all of them.
    const unsigned long long starts = s_starts;
    const std::vector<std::size_t>* list = &started;
    // By index: behaviours made during the loop join the list (and wait for their Start).
    for (std::size_t n = 0; n < list->size(); ++n) {
        std::size_t slot = (*list)[n];
        if (!(_behaviourCallbacks[slot] & Callback)) continue;
        Behaviour* b = _behaviours[slot];
        if (!b->_started || !b->_enabled || !b->_gameObject->_activeInHierarchy) continue;
        (b->*Call)();
        // The base callbacks clear their bit the first time they run.
        if (_behaviours[slot] == b && !(b->_callbacks & Callback)) {
            _behaviourCallbacks[slot] = b->_callbacks;
            _callbackSlotsStale = true;
        }
        if (list != &slots && s_starts != starts) {
            // With full slots {2, 5, 9} and slot 5 just run, upper_bound gives index 2, so n
            // becomes 1 and the loop's ++n goes on at slot 9. Nothing runs twice, and behaviours
            // started later in the order are still reached.
            list = &slots;
            // Slot lists run in slot order; the loop's step moves past this one.
            n = static_cast<std::size_t>(std::upper_bound(slots.begin(), slots.end(), slot) - slots.begin()) -
                1;
        }
    }
}

void World::RebuildCallbackSlots() {
    _fixedUpdateSlots.clear();
    _updateSlots.clear();
    _lateUpdateSlots.clear();
    for (std::size_t slot = 0; slot < _behaviours.size(); ++slot) {
        unsigned callbacks = _behaviourCallbacks[slot];
        if (callbacks & Behaviour::kFixedUpdate) _fixedUpdateSlots.push_back(slot);
        if (callbacks & Behaviour::kUpdate) _updateSlots.push_back(slot);
        if (callbacks & Behaviour::kLateUpdate) _lateUpdateSlots.push_back(slot);
    }
    _callbackSlotsStale = false;
    // The started lists hold slot numbers too, so renumbering or dropping slots makes them out of
    // date.
    _startedAsOf = ~0ull;
}

// Filters each callback list down to started behaviours, keeping slot order. Because s_starts is
// shared by all worlds, a start elsewhere also triggers this; that costs a rebuild but never
// leaves a list too short.
void World::RebuildStartedSlots() {
    auto keep = [this](const std::vector<std::size_t>& slots, std::vector<std::size_t>& started) {
        started.clear();
        for (std::size_t slot : slots)
            if (_behaviours[slot] && _behaviours[slot]->_started) started.push_back(slot);
    };
    keep(_fixedUpdateSlots, _fixedUpdateStarted);
    keep(_updateSlots, _updateStarted);
    keep(_lateUpdateSlots, _lateUpdateStarted);
    _startedAsOf = s_starts;
}

// Closes the holes in place, keeping order: [A, null, B] becomes [A, B], and B's _slot goes from 2
// to 1 with its mask moved along. It renumbers slots, so it must not run while a loop over slots
// is under way; Step calls it last.
void World::CompactBehaviours() {
    if (!_behavioursDirty) {
        if (_callbackSlotsStale) RebuildCallbackSlots();
        return;
    }
    std::size_t out = 0;
    for (std::size_t i = 0; i < _behaviours.size(); ++i) {
        if (Behaviour* b = _behaviours[i]) {
            b->_slot = static_cast<int>(out);
            _behaviourCallbacks[out] = _behaviourCallbacks[i];
            _behaviours[out++] = b;
        }
    }
    _behaviours.resize(out);
    _behaviourCallbacks.resize(out);
    _behavioursDirty = false;
    RebuildCallbackSlots();
}

void World::ScheduleStart(Behaviour* b) {
    // The flag keeps a behaviour from being queued twice when it is enabled again before its
    // Start.
    if (b->_startPending) return;
    b->_startPending = true;
    _pendingStarts.emplace_back(b);
}

// Each round swaps the queue out, so a Start that schedules others appends to a fresh vector.
// After 64 rounds what is left waits for the next call, so behaviours that keep starting new ones
// can't hang the frame.
void World::RunPendingStarts() {
    // Starts may enable further behaviours; run until none are waiting.
    for (int round = 0; round < 64 && !_pendingStarts.empty(); ++round) {
        std::vector<Ref<Behaviour>> pending;
        pending.swap(_pendingStarts);
        for (auto& ref : pending) {
            Behaviour* b = ref.get();
            if (!b) continue;
            b->_startPending = false;
            // One that is disabled or inactive by now is dropped, not kept waiting. Its pending
            // flag is already cleared, so ScheduleStart can queue it again later.
            if (b->_started || !b->_enabled || !b->gameObject()->activeInHierarchy()) continue;
            b->_started = true;
            // Counted before Start runs, so a RunCallbacks loop under way sees the change and
            // moves to its full list.
            ++s_starts;
            b->Start();
        }
    }
}

// ---- the frame ----

void World::Step(float realDeltaSeconds) {
    World* saved = s_current;
    s_current = this;
    // A negative, infinite or NaN delta would spoil the running totals for good, so it counts as a
    // frame of zero length.
    if (realDeltaSeconds < 0.0f || !std::isfinite(realDeltaSeconds)) realDeltaSeconds = 0.0f;

    _time.frameCount += 1;
    _time.realtimeSinceStartup += realDeltaSeconds;
    _time.unscaledDeltaTime = realDeltaSeconds;
    _time.unscaledTime += realDeltaSeconds;
    float scale = std::max(0.0f, _time.timeScale);
    // The cap applies before the scale, and only to scaled time. With a maximumDeltaTime of 0.1
    // and a timeScale of 2, a frame of 0.5 seconds gives a deltaTime of 0.2 and an
    // unscaledDeltaTime of 0.5.
    _time.deltaTime = std::min(realDeltaSeconds, _time.maximumDeltaTime) * scale;
    _time.time += _time.deltaTime;

    // 1. scene loads and unloads
    FinishSceneOperations();

    // 2. fixed steps
    RunPendingStarts();
    _time.fixedAccumulator += _time.deltaTime;
    // The remainder carries over: with a step of 0.02, an accumulator of 0.05 runs two steps and
    // keeps about 0.01. The 1e-9 absorbs rounding that would otherwise put off a step that is due.
    // A fixedDeltaTime of zero skips the loop, which could not end otherwise.
    while (_time.fixedDeltaTime > 0.0f && _time.fixedAccumulator + 1e-9 >= _time.fixedDeltaTime) {
        _time.fixedAccumulator -= _time.fixedDeltaTime;
        _time.fixedTime += _time.fixedDeltaTime;
        _time.inFixedStep = true;
        // Copied before FixedUpdate, so the physics services get the length this step was counted
        // with even if a callback changes fixedDeltaTime.
        float fixedStep = _time.fixedDeltaTime;
        if (_startedAsOf != s_starts) RebuildStartedSlots();
        RunCallbacks<Behaviour::kFixedUpdate, &Behaviour::FixedUpdate>(_fixedUpdateSlots,
                                                                       _fixedUpdateStarted);
        RunServices(ServicePhase::Physics, fixedStep);
        _time.inFixedStep = false;
    }

    // 3. input
    RunServices(ServicePhase::Input, _time.unscaledDeltaTime);
    // 4. Start
    RunPendingStarts();
    // 5. Update
    if (_startedAsOf != s_starts) RebuildStartedSlots();
    RunCallbacks<Behaviour::kUpdate, &Behaviour::Update>(_updateSlots, _updateStarted);
    // 6. coroutines, timed calls, delayed destruction
    RunCoroutines();
    RunTimedCalls();
    // Objects that are due only move to the destroy queue, so they still take part in the rest of
    // this frame. Entries whose object has gone already are dropped.
    for (auto it = _delayedDestroys.begin(); it != _delayedDestroys.end();) {
        if (!it->object) {
            it = _delayedDestroys.erase(it);
        } else if (it->due <= _time.time + 1e-9) {
            _destroyQueue.push_back(it->object);
            it = _delayedDestroys.erase(it);
        } else {
            ++it;
        }
    }
    // 7. tweens, then animators
    RunServices(ServicePhase::Tweens, _time.deltaTime);
    RunServices(ServicePhase::Animators, _time.deltaTime);
    // 8. LateUpdate
    if (_startedAsOf != s_starts) RebuildStartedSlots();
    RunCallbacks<Behaviour::kLateUpdate, &Behaviour::LateUpdate>(_lateUpdateSlots, _lateUpdateStarted);
    // 9. render
    RunServices(ServicePhase::Render, _time.unscaledDeltaTime);
    // 10. destruction
    DestroyRequested();
    CompactBehaviours();
    s_current = saved;
}

// ---- coroutines ----

void World::AddCoroutine(Behaviour& owner, Coroutine::Handle handle) {
    // Counted before the first resume, so a coroutine that finishes or stops its owner's
    // coroutines at once finds the count right.
    owner._coroutines += 1;
    _coroutines.push_back({Ref<Behaviour>(&owner), handle});
    // Run at once up to the first wait.
    std::size_t index = _coroutines.size() - 1;
    handle.resume();
    // The resume may have started further coroutines and moved the vector's storage, so the entry
    // is found by index and confirmed by handle. If the owner stopped its coroutines meanwhile,
    // the entry has no owner and the count, already zero, is left alone.
    if (index < _coroutines.size() && _coroutines[index].handle == handle && handle.done()) {
        if (Behaviour* b = _coroutines[index].owner.get()) b->_coroutines -= 1;
        handle.destroy();
        _coroutines.erase(_coroutines.begin() + static_cast<long>(index));
    }
}

// Only unhooks the owner from its entries, whether suspended or running. The frames are destroyed
// by the sweep at the end of RunCoroutines, so a coroutine may call this on its own owner. That
// sweep finds no owner and so does not lower the zeroed count again.
void World::StopCoroutines(Behaviour& owner) {
    for (auto& c : _coroutines) {
        if (c.handle && c.owner.get() == &owner) {
            // Destroying a suspended frame is safe; a running one is only marked.
            c.owner.Reset();
        }
    }
    owner._coroutines = 0;
}

void World::RunCoroutines() {
    // Coroutines added during this pass sit past count and are not resumed until the next one;
    // AddCoroutine has already run them to their first wait.
    std::size_t count = _coroutines.size();
    for (std::size_t i = 0; i < count && i < _coroutines.size(); ++i) {
        RunningCoroutine& c = _coroutines[i];
        if (!c.handle) continue;
        Behaviour* owner = c.owner.get();
        if (!owner || !owner->gameObject()->activeInHierarchy()) continue;
        auto& wait = c.handle.promise().wait;
        bool ready = true;
        // Both time waits allow 1e-9 for rounding. NextFrame needs a strictly later frame: with
        // wait.frame at 10, it is ready once frameCount is 11. An empty predicate counts as ready.
        switch (wait.kind) {
            case CoroutineWait::Kind::None: ready = true; break;
            case CoroutineWait::Kind::ScaledTime: ready = _time.time + 1e-9 >= wait.until; break;
            case CoroutineWait::Kind::RealTime:
                ready = _time.realtimeSinceStartup + 1e-9 >= wait.until;
                break;
            case CoroutineWait::Kind::NextFrame: ready = _time.frameCount > wait.frame; break;
            case CoroutineWait::Kind::Predicate: ready = !wait.predicate || wait.predicate(); break;
        }
        if (!ready) continue;
        auto handle = c.handle;
        handle.resume();
        if (handle.done()) {
            // Find it again: the resume may have added coroutines (never removes any).
            for (auto& other : _coroutines) {
                if (other.handle == handle) {
                    if (Behaviour* b = other.owner.get()) b->_coroutines -= 1;
                    other.handle.destroy();
                    // Emptied instead of erased, so the indices of the outer loop still fit; the
                    // sweep below removes it.
                    other.handle = {};
                    break;
                }
            }
        }
    }
    // Drop finished ones and those whose owner is gone or inactive.
    for (auto& c : _coroutines) {
        if (!c.handle) continue;
        Behaviour* owner = c.owner.get();
        if (!owner || !owner->gameObject()->activeInHierarchy()) {
            // Switching an object off therefore ends its coroutines for good: they do not resume
            // when it becomes active again. The check above zero guards against lowering a count
            // StopCoroutines has reset.
            if (owner && owner->_coroutines > 0) owner->_coroutines -= 1;
            c.handle.destroy();
            c.handle = {};
        }
    }
    _coroutines.erase(std::remove_if(_coroutines.begin(), _coroutines.end(),
                                     [](const RunningCoroutine& c) { return !c.handle; }),
                      _coroutines.end());
}

// ---- timed calls ----

void World::AddInvoke(Behaviour& owner, std::string method, float delay, float repeat) {
    // The due time is in scaled time, so calls stand still while timeScale is 0. A negative delay
    // counts as none, and a repeat of zero or less means a single call.
    _timedCalls.push_back(
        {Ref<Behaviour>(&owner), std::move(method), _time.time + std::max(0.0f, delay), repeat});
}

// An empty method name matches all calls of the owner. Entries are marked, not erased, because the
// caller may itself be running from RunTimedCalls, which removes them at its end.
void World::CancelInvokes(Behaviour& owner, std::string_view method) {
    for (auto& call : _timedCalls)
        if (call.owner.get() == &owner && (method.empty() || call.method == method)) call.cancelled = true;
}

bool World::HasInvoke(const Behaviour& owner, std::string_view method) const {
    for (const auto& call : _timedCalls)
        if (!call.cancelled && call.owner.get() == &owner && (method.empty() || call.method == method))
            return true;
    return false;
}

// Runs each due call at most once per frame, so a repeat shorter than the frame catches up one
// call at a time. Whether the owner is enabled or active is not checked: unlike coroutines, timed
// calls go on for an inactive object.
void World::RunTimedCalls() {
    std::size_t count = _timedCalls.size();
    for (std::size_t i = 0; i < count && i < _timedCalls.size(); ++i) {
        if (_timedCalls[i].cancelled || _timedCalls[i].due > _time.time + 1e-9) continue;
        Behaviour* owner = _timedCalls[i].owner.get();
        if (!owner) {
            _timedCalls[i].cancelled = true;
            continue;
        }
        // Copied, and the entry updated before the call, because the method may add calls and move
        // the vector. A repeat counts from the old due time: due at 1.0 with repeat 0.5 and run at
        // 1.1, it is next due at 1.5, not 1.6.
        std::string method = _timedCalls[i].method;
        if (_timedCalls[i].repeat > 0.0f)
            _timedCalls[i].due += _timedCalls[i].repeat;
        else
            _timedCalls[i].cancelled = true;
        const MethodInfo* m = owner->type() ? owner->type()->FindMethod(method) : nullptr;
        if (!m) {
            Log::Error(
                "Trying to Invoke method: " + (owner->type() ? owner->type()->name() : std::string("?")) +
                "." + method + " couldn't be called.");
            // Cancelling stops a repeating call from logging the same error again and again.
            if (i < _timedCalls.size()) _timedCalls[i].cancelled = true;
            continue;
        }
        m->invoke(static_cast<void*>(static_cast<Object*>(owner)), Value());
    }
    _timedCalls.erase(std::remove_if(_timedCalls.begin(), _timedCalls.end(),
                                     [](const TimedCall& c) { return c.cancelled || !c.owner; }),
                      _timedCalls.end());
}

// ---- destruction ----

void World::RequestDestroy(Object* object, float delaySeconds) {
    if (!object) return;
    if (delaySeconds > 0.0f) {
        // Held through a Ref, so an object destroyed earlier by other means just reads empty when
        // its time comes.
        _delayedDestroys.push_back({Ref<Object>(object), _time.time + delaySeconds});
        return;
    }
    _destroyQueue.emplace_back(object);
}

void World::DestroyRequested() {
    // OnDisable and OnDestroy may request more destruction, which is handled in a further round of
    // the same frame; after 16 rounds the rest waits for the next frame. An object queued twice is
    // destroyed once, since its second Ref reads empty.
    for (int round = 0; round < 16 && !_destroyQueue.empty(); ++round) {
        std::vector<Ref<Object>> queue;
        queue.swap(_destroyQueue);
        for (auto& ref : queue)
            if (Object* o = ref.get()) DestroyObjectNow(o);
    }
}

void World::DestroyImmediately(Object* object) {
    if (object) DestroyObjectNow(object);
}

namespace {

void RunDestroyCallbacks(GameObject& root) {
    // Collected as Refs before any callback runs, because OnDisable and OnDestroy may change the
    // tree or destroy some of these behaviours.
    std::vector<Ref<Behaviour>> behaviours;
    root.VisitDepthFirst(
        [&](GameObject& o) {
            for (const auto& c : o.components())
                if (auto* b = c->AsBehaviour()) behaviours.emplace_back(b);
        },
        true);
    World* world = World::Current();
    for (auto& ref : behaviours) {
        Behaviour* b = ref.get();
        if (!b) continue;
        if (world) world->StopCoroutines(*b);
        if (world) world->CancelInvokes(*b, {});
    }
    // Switch the tree off first (OnDisable), then OnDestroy for everything that woke.
    root.SetActive(false);
    for (auto& ref : behaviours)
        if (Behaviour* b = ref.get(); b && b->awake()) b->OnDestroy();
}

}  // namespace

// Picks the path by the object's dynamic type. For a game object the callbacks run while the tree
// is still whole, and only then is ownership released.
void World::DestroyObjectNow(Object* object) {
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        Ref<GameObject> alive(go);
        RunDestroyCallbacks(*go);
        // A callback may have destroyed the object already, in which case go must not be touched.
        if (!alive) return;
        // Release ownership.
        if (GameObject* parent = go->parent()) {
            auto& list = parent->_children;
            for (auto it = list.begin(); it != list.end(); ++it)
                if (it->get() == go) {
                    // Moved out before the erase, so the destructors run when owned leaves scope,
                    // after the list is consistent again.
                    auto owned = std::move(*it);
                    list.erase(it);
                    return;
                }
        } else if (Scene* scene = go->scene()) {
            auto& list = scene->_roots;
            for (auto it = list.begin(); it != list.end(); ++it)
                if (it->get() == go) {
                    auto owned = std::move(*it);
                    list.erase(it);
                    return;
                }
        }
        return;
    }
    if (auto* c = dynamic_cast<Component*>(object)) {
        GameObject* owner = c->gameObject();
        if (!owner) return;
        if (dynamic_cast<Transform*>(c)) {
            Log::Error(
                "Can't destroy Transform component of '" + owner->name() +
                "'. If you want to destroy the game object, please call Destroy on the game object instead.");
            return;
        }
        if (auto* b = dynamic_cast<Behaviour*>(c)) {
            StopCoroutines(*b);
            CancelInvokes(*b, {});
            Ref<Behaviour> alive(b);
            if (b->_enableCalled) {
                // Cleared before the call, so destroying the component again from its own
                // OnDisable does not call OnDisable twice.
                b->_enableCalled = false;
                b->OnDisable();
            }
            if (alive && b->_awakeCalled) b->OnDestroy();
            if (!alive) return;
        }
        if (c->_live) {
            c->_live = false;
            c->OnStoppedLive();
        }
        owner->RemoveComponentNow(c);
        return;
    }
    if (auto* asset = dynamic_cast<Asset*>(object)) {
        Resources::Unload(asset);
        return;
    }
}

// ---- scenes ----

std::shared_ptr<AsyncOperation> World::QueueLoad(std::string name, LoadSceneMode mode) {
    auto op = std::make_shared<AsyncOperation>();
    // Carries a copy of the waking chain, which is empty unless a loaded scene is waking right
    // now. LoadNow uses it to detect scenes that load each other in a circle.
    _sceneOps.push_back({true, std::move(name), mode, op, _wakingChain});
    return op;
}

std::shared_ptr<AsyncOperation> World::QueueUnload(std::string name) {
    auto op = std::make_shared<AsyncOperation>();
    _sceneOps.push_back({false, std::move(name), LoadSceneMode::Additive, op, {}});
    return op;
}

void World::FinishSceneOperations() {
    if (_sceneOps.empty()) return;
    std::vector<PendingSceneOp> ops;
    // Operations requested while these run go into the emptied list and wait for the next Step.
    ops.swap(_sceneOps);
    for (auto& op : ops) {
        if (op.load) {
            LoadNow(op);
        } else {
            Scene* target = nullptr;
            // With several scenes of one name, the one loaded first is unloaded.
            for (auto& s : _scenes)
                if (s.get() != _persistentScene && s->name() == op.name) {
                    target = s.get();
                    break;
                }
            if (!target) {
                Log::Error("Scene '" + op.name + "' can't be unloaded: it is not loaded.");
                op.operation->Finish(false);
                continue;
            }
            UnloadNow(*target);
            op.operation->Finish(true);
        }
    }
}

void World::UnloadNow(Scene& scene) {
    SceneManager::Notify(false, scene.name(), LoadSceneMode::Additive);
    for (auto& entry : _services) entry.service->OnSceneUnloading(scene);
    // Destroy the roots one by one so every OnDestroy sees a consistent world.
    while (!scene._roots.empty()) {
        GameObject* root = scene._roots.back().get();
        DestroyObjectNow(root);
        // Normally the root has already left the list. Should it still be last, it is dropped here
        // so that the loop gets on. Roots created by an OnDestroy are taken in the same loop.
        if (!scene._roots.empty() && scene._roots.back().get() == root) scene._roots.pop_back();
    }
    for (auto it = _scenes.begin(); it != _scenes.end(); ++it) {
        if (it->get() == &scene) {
            bool wasActive = _activeScene == &scene;
            // Keeps the scene alive until a new active scene has been chosen: the first one left
            // that is not persistent, or none.
            auto owned = std::move(*it);
            _scenes.erase(it);
            if (wasActive) {
                _activeScene = nullptr;
                for (auto& s : _scenes)
                    if (s.get() != _persistentScene) {
                        _activeScene = s.get();
                        break;
                    }
            }
            return;
        }
    }
}

void World::LoadNow(const PendingSceneOp& op) {
    // This check and the next come before any unloading, so a refused load leaves the present
    // scenes as they are.
    if (!SceneManager::Exists(op.name)) {
        Log::Error("Scene '" + op.name +
                   "' couldn't be loaded because it has not been added to the build settings or the content "
                   "folder has no such scene.");
        op.operation->Finish(false);
        SceneManager::NotifyFailure(op.name);
        return;
    }
    // A scene whose waking loads itself, directly or through others, would load for ever.
    if (std::find(op.loadedBy.begin(), op.loadedBy.end(), op.name) != op.loadedBy.end()) {
        std::string chain;
        for (const auto& name : op.loadedBy) chain += name + " -> ";
        Log::Error("Scene '" + op.name + "' can't be loaded: it loads itself (" + chain + op.name + ").");
        op.operation->Finish(false);
        SceneManager::NotifyFailure(op.name);
        return;
    }
    if (op.mode == LoadSceneMode::Single) {
        // Gathered first, because UnloadNow erases from _scenes and would upset a loop over it.
        std::vector<Scene*> toUnload;
        for (auto& s : _scenes)
            if (s.get() != _persistentScene) toUnload.push_back(s.get());
        for (Scene* s : toUnload) UnloadNow(*s);
    }
    SceneManager::Notify(true, op.name, op.mode);
    _scenes.push_back(std::make_unique<Scene>(op.name, _nextSceneHandle++));
    Scene* scene = _scenes.back().get();
    bool built = BuildSceneContent(op.name, *scene);
    if (!built) {
        // A bad file loads nothing.
        scene->_roots.clear();
    }
    // Marked loaded and made active before anything wakes, so an Awake can already find this
    // scene's objects through ScenesInSearchOrder. This holds for a failed build too: the empty
    // scene stays, while the operation finishes with false.
    scene->_loaded = true;
    if (!_activeScene || op.mode == LoadSceneMode::Single) _activeScene = scene;
    // Wake the new objects: Awake and OnEnable now, Start before their first update.
    std::vector<Ref<GameObject>> roots;
    for (auto& r : scene->_roots) {
        r->ResetActivationFlags();
        roots.emplace_back(r.get());
    }
    _wakingChain = op.loadedBy;
    _wakingChain.push_back(op.name);
    for (auto& r : roots)
        if (GameObject* g = r.get()) g->RefreshActivation();
    // Start runs later, with the chain empty, so a load requested from there is not counted as
    // part of a circle.
    _wakingChain.clear();
    op.operation->Finish(built);
    if (!built) SceneManager::NotifyFailure(op.name);
    if (!_startupHooksRun) {
        // Set before the hooks run, so they run once per world, after the first load that gets
        // this far.
        _startupHooksRun = true;
        Application::RunStartupHooks();
    }
}

void World::Quit() {
    // The flag makes a second call, even from within OnApplicationQuit, do nothing.
    if (_quitting) return;
    _quitting = true;
    World* saved = s_current;
    s_current = this;
    // By index with the size read anew, so behaviours registered meanwhile are told as well, and
    // holes are skipped.
    for (std::size_t i = 0; i < _behaviours.size(); ++i)
        if (Behaviour* b = _behaviours[i]) b->OnApplicationQuit();
    Application::RunQuitHooks();
    s_current = saved;
}

// ---- facades ----

void Destroy(Object* object) {
    // Without a current world the request is dropped.
    if (World* w = World::Current()) w->RequestDestroy(object, 0.0f);
}

void Destroy(Object* object, float delaySeconds) {
    if (World* w = World::Current()) w->RequestDestroy(object, delaySeconds);
}

void DestroyImmediate(Object* object) {
    if (World* w = World::Current()) w->DestroyImmediately(object);
}

void DontDestroyOnLoad(GameObject* object) {
    if (World* w = World::Current()) w->MakePersistent(object);
}

// Moves ownership of the whole tree from one scene's root list to the other; nothing is destroyed
// or copied, so pointers to the objects stay valid. Null, templates and trees already kept are
// left alone.
void World::MakePersistent(GameObject* object) {
    if (!object || object->IsTemplate()) return;
    GameObject* root = object->transform()->root()->gameObject();
    if (root != object)
        Log::Warning("DontDestroyOnLoad only works for root game objects; its root is kept instead.");
    Scene& persistent = PersistentScene();
    if (root->scene() == &persistent) return;
    auto& list = root->scene()->_roots;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == root) {
            auto owned = std::move(*it);
            list.erase(it);
            persistent._roots.push_back(std::move(owned));
            root->SetSceneRecursive(&persistent);
            return;
        }
    }
}

GameObject* FindGameObject(std::string_view name) {
    for (Scene* scene : detail::ScenesInSearchOrder()) {
        GameObject* found = nullptr;
        for (const auto& root : scene->roots()) {
            // The visit goes on after a match, so the lambda keeps only the first one; the result
            // is checked after each root.
            root->VisitDepthFirst(
                [&](GameObject& o) {
                    if (!found && o.name() == name) found = &o;
                },
                false);
            if (found) return found;
        }
    }
    return nullptr;
}

namespace detail {

// Lists loaded scenes in load order with the persistent one last: [A, DontDestroyOnLoad, B] gives
// [A, B, DontDestroyOnLoad]. It is recognised by name, and only the first of that name is moved.
// Without a current world the list is empty.
std::vector<Scene*> ScenesInSearchOrder() {
    std::vector<Scene*> out;
    World* w = World::Current();
    if (!w) return out;
    Scene* persistent = nullptr;
    for (const auto& s : w->scenes()) {
        if (!s->isLoaded()) continue;
        if (s->name() == "DontDestroyOnLoad" && !persistent) {
            persistent = s.get();
            continue;
        }
        out.push_back(s.get());
    }
    if (persistent) out.push_back(persistent);
    return out;
}

}  // namespace detail

}  // namespace engine
