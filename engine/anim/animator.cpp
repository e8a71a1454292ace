#include "engine/anim/animator.h"

#include <algorithm>
#include <memory>

#include "engine/anim/hash.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/type_builder.h"
#include "engine/core/world.h"
#include "engine/core/world_local.h"

namespace engine {
namespace {

// Playback and event times are compared with this slack, so an event placed exactly at
// a frame boundary or at the clip's end fires on the frame that reaches it despite float
// steps that add up to a hair less; both window ends use it, so no event fires twice.
constexpr double kEventTimeTolerance = 1e-6;
// A very long step on a very short looping clip plays at most this many passes in one
// update; the rest of the step is dropped rather than stalling the frame.
constexpr int kMaxPassesPerUpdate = 64;

Animator::Observer& Hooks() {
    static WorldLocal<Animator::Observer> observer;
    return *observer;
}

const std::string& NoState() {
    static const std::string empty;
    return empty;
}

}  // namespace

// Advances the live, enabled animators in the order they first became live.
class AnimatorService : public WorldService {
public:
    void Add(Animator& animator) { _animators.emplace_back(&animator); }

    void Run(float deltaTime) override {
        // Animators made live by an event during this pass start with the next frame.
        std::size_t count = _animators.size();
        for (std::size_t i = 0; i < count; ++i) {
            Animator* a = _animators[i].get();
            if (a && a->_live && a->enabled()) a->Advance(deltaTime);
        }
        auto gone = std::remove_if(_animators.begin(), _animators.end(), [](const Ref<Animator>& ref) {
            Animator* a = ref.get();
            if (a && !a->_live) a->_inService = false;
            return !a || !a->_live;
        });
        _animators.erase(gone, _animators.end());
    }

private:
    std::vector<Ref<Animator>> _animators;
};

void Animator::SetObserver(Observer observer) { Hooks() = std::move(observer); }

void Animator::SetController(AnimatorController* controller) {
    _controller = Ref<AnimatorController>(controller);
    _playing.Reset();
    _state = -1;
    _time = 0.0;
    _entryPending = false;
}

void Animator::ReportTrigger(std::int32_t hash, const std::string& name) const {
    if (Hooks().triggerSet) Hooks().triggerSet(*gameObject(), hash, name);
}

void Animator::SetTrigger(std::int32_t hash) {
    AnimatorController* c = controller();
    const std::string* name = c ? c->TriggerName(hash) : nullptr;
    ReportTrigger(hash, name ? *name : NoState());
    if (c && !name) {
        Log::Warning("Animator on '" + gameObject()->name() + "': controller '" + c->name() +
                     "' has no trigger of hash " + std::to_string(hash) + "; ignored.");
        return;
    }
    if (!IsTriggerSet(hash)) _triggers.push_back(hash);
}

void Animator::SetTrigger(std::string_view name) {
    std::int32_t hash = StringToHash(name);
    AnimatorController* c = controller();
    ReportTrigger(hash, std::string(name));
    if (c && !c->HasTrigger(hash)) {
        Log::Warning("Animator on '" + gameObject()->name() + "': controller '" + c->name() +
                     "' has no trigger '" + std::string(name) + "'; ignored.");
        return;
    }
    if (!IsTriggerSet(hash)) _triggers.push_back(hash);
}

void Animator::ResetTrigger(std::int32_t hash) {
    _triggers.erase(std::remove(_triggers.begin(), _triggers.end(), hash), _triggers.end());
}

void Animator::ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }

bool Animator::IsTriggerSet(std::int32_t hash) const {
    return std::find(_triggers.begin(), _triggers.end(), hash) != _triggers.end();
}

bool Animator::IsTriggerSet(std::string_view name) const { return IsTriggerSet(StringToHash(name)); }

void Animator::Play(std::string_view stateName) {
    AnimatorController* c = controller();
    if (!c) {
        Log::Error("Animator on '" + gameObject()->name() + "' has no controller; can't play state '" +
                   std::string(stateName) + "'.");
        return;
    }
    int index = c->FindState(stateName);
    if (index < 0) {
        Log::Error("Animator on '" + gameObject()->name() + "': controller '" + c->name() +
                   "' has no state '" + std::string(stateName) + "'.");
        return;
    }
    Enter(index);
}

const AnimatorState* Animator::state() const {
    AnimatorController* c = controller();
    if (!c || _playing.get() != c || _state < 0 || _state >= static_cast<int>(c->states().size()))
        return nullptr;
    return &c->states()[static_cast<std::size_t>(_state)];
}

const std::string& Animator::currentStateName() const {
    const AnimatorState* s = state();
    return s ? s->name : NoState();
}

float Animator::normalizedTime() const {
    const AnimatorState* s = state();
    return s ? static_cast<float>(std::clamp(_time / s->length, 0.0, 1.0)) : 0.0f;
}

void Animator::Enter(int index) {
    _playing = _controller;
    _state = index;
    _time = 0.0;
    _entryPending = true;
    ++_entries;
    if (Hooks().stateEntered) Hooks().stateEntered(*gameObject(), currentStateName());
}

bool Animator::TakeTriggerTransition() {
    // Most frames no trigger waits: nothing to take, nothing to copy.
    if (_triggers.empty()) return false;
    const AnimatorController* c = controller();
    auto take = [&](const std::vector<AnimatorTransition>& list) {
        for (const AnimatorTransition& t : list) {
            if (!IsTriggerSet(t.trigger)) continue;
            ResetTrigger(t.trigger);
            Enter(t.target);
            return true;
        }
        return false;
    };
    if (take(c->anyStateTransitions())) return true;
    // Copied: entering a state does not change the list, but keep the loop independent of it.
    std::vector<AnimatorTransition> own = c->states()[static_cast<std::size_t>(_state)].transitions;
    return take(own);
}

bool Animator::FireEvents(double from, double to, bool includeStart) {
    const AnimatorController* c = controller();
    const std::vector<AnimationEvent>& events = c->states()[static_cast<std::size_t>(_state)].events;
    Ref<Animator> self;  // taken before the first call: a receiver may destroy this animator
    unsigned entries = _entries;
    for (std::size_t i = 0; i < events.size(); ++i) {
        double at = events[i].time;
        bool started = includeStart ? at + kEventTimeTolerance >= from : at > from + kEventTimeTolerance;
        if (!started) continue;
        if (at > to + kEventTimeTolerance) break;
        // A copy: the receiver may replace the controller and free the list.
        AnimationEvent event = events[i];
        if (!self) self = Ref<Animator>(this);
        gameObject()->SendMessage(event.method, event.argument);
        if (!self) return false;
        if (_entries != entries || controller() != c) return false;
        if (!_live || !enabled()) {
            // Paused by its own event: resume after this event, not before it.
            _time = event.time;
            return false;
        }
    }
    return true;
}

void Animator::Advance(float deltaTime) {
    AnimatorController* c = controller();
    if (!c) {
        _playing.Reset();
        _state = -1;
        return;
    }
    if (!state()) Enter(c->defaultState());
    // Most frames no trigger waits and the state has no events: spare them the calls.
    if (!_triggers.empty()) TakeTriggerTransition();

    double step = static_cast<double>(deltaTime) * static_cast<double>(std::max(0.0f, _speed));
    for (int pass = 0; pass < kMaxPassesPerUpdate; ++pass) {
        const AnimatorState& s = c->states()[static_cast<std::size_t>(_state)];
        bool includeStart = _entryPending;
        _entryPending = false;
        double end = _time + step;
        bool reachesEnd = end + kEventTimeTolerance >= s.length;
        if (!s.events.empty() && !FireEvents(_time, reachesEnd ? s.length : end, includeStart)) return;
        if (!reachesEnd) {
            _time = end;
            return;
        }
        step = std::max(0.0, end - s.length);
        if (s.looping) {
            _time = 0.0;
            _entryPending = true;  // the next pass fires the time-0 events again
        } else if (s.exitTarget >= 0) {
            Enter(s.exitTarget);
        } else {
            _time = s.length;  // holds the last pose
            return;
        }
    }
}

void Animator::OnBecameLive() {
    _live = true;
    if (_inService) return;
    World* world = World::Current();
    AnimatorService* service = world ? world->GetService<AnimatorService>() : nullptr;
    if (!service) return;
    service->Add(*this);
    _inService = true;
}

void Animator::OnStoppedLive() {
    _live = false;
    _playing.Reset();
    _state = -1;
    _time = 0.0;
    _entryPending = false;
}

void Animator::Describe(TypeBuilder<Animator>& t) {
    t.Field("controller", &Animator::_controller).Field("speed", &Animator::_speed);
}

void RegisterAnimTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterType<AnimatorController, Asset>("AnimatorController");
    RegisterType<Animator, Behaviour>("Animator");
    Resources::RegisterLoader(".controller.json",
                              [](const std::string& file, const std::string&) -> std::unique_ptr<Asset> {
                                  auto controller = AnimatorController::LoadFile(file);
                                  if (controller) controller->SetType(TypeRegistry::Of<AnimatorController>());
                                  return controller;
                              });
    World::RegisterServiceFactory(
        [](World& world) { world.AddService(ServicePhase::Animators, std::make_unique<AnimatorService>()); });
}

}  // namespace engine
