// Animator: plays an AnimatorController's states on one object and calls the methods its
// clip events name.
//
// Time base: the animator service runs in the Animators phase of each frame (after the
// tweens) and advances every live, enabled animator by Time::deltaTime (scaled) times its
// speed, so slow motion and a slowed pose both slow playback; animators run in the order
// they became live. Within one update, in order:
// the default state is entered if none is playing; one trigger transition is taken
// (any-state transitions first, then the current state's, each in file order; a set
// trigger that no transition uses stays set); then playback moves on and fires the events
// it passes, in time order, through SendMessage on the animator's object. An event at
// time 0 fires when its state is entered; an event at the end of a clip fires once per
// pass; a looping clip fires its events again on every loop; a non-looping clip with an
// "exitTo" state enters it at its end and plays on with the time left over. State changes
// are instant (no blending).
//
// Play(state) jumps at once; its time-0 events fire at the next update. When an event
// changes the state, the rest of that update is dropped; a speed set by an event applies
// from the next update. Switching the component off pauses playback where it is; when the
// object stops being live, the animator rewinds to the default state for the next time it
// is live (set triggers are kept). It never moves the object's transform: the renderer
// poses the figure from the current state and its normalised time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animator_controller.h"
#include "engine/core/component.h"

namespace engine {

template <class T>
class TypeBuilder;

class Animator : public Behaviour {
public:
    [[nodiscard]] AnimatorController* controller() const { return _controller.get(); }
    /// Replaces the controller; playback restarts from its default state at the next update.
    void SetController(AnimatorController* controller);

    [[nodiscard]] float speed() const { return _speed; }
    /// Playback speed; 1 is the clips' own pace, 0 holds the pose (below 0 counts as 0).
    void SetSpeed(float speed) { _speed = speed; }

    /// Sets a trigger by its hash (StringToHash of its name) or by its name; both reach the
    /// same parameter. A trigger the controller does not declare logs a warning and is
    /// ignored; without a controller every trigger is kept.
    void SetTrigger(std::int32_t hash);
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::int32_t hash);
    void ResetTrigger(std::string_view name);
    [[nodiscard]] bool IsTriggerSet(std::int32_t hash) const;
    [[nodiscard]] bool IsTriggerSet(std::string_view name) const;
    /// Hashes of the triggers set and not yet consumed, in the order they were set.
    [[nodiscard]] const std::vector<std::int32_t>& setTriggers() const { return _triggers; }

    /// Jumps to the named state at time 0; logs an error and changes nothing when the
    /// controller has no such state.
    void Play(std::string_view stateName);

    /// Name of the state playing, "" before the first update.
    [[nodiscard]] const std::string& currentStateName() const;
    /// Seconds into the current pass of the state's clip.
    [[nodiscard]] double stateTime() const { return _time; }
    /// Position within the current pass, 0 at its start to 1 at its end.
    [[nodiscard]] float normalizedTime() const;

    /// Trace hooks, shared by every animator. `name` is "" when a trigger set by hash is
    /// not declared by the controller.
    struct Observer {
        std::function<void(const GameObject&, std::int32_t hash, const std::string& name)> triggerSet;
        std::function<void(const GameObject&, const std::string& state)> stateEntered;
    };
    static void SetObserver(Observer observer);

    static void Describe(TypeBuilder<Animator>& t);

protected:
    void OnBecameLive() override;
    void OnStoppedLive() override;

private:
    // Moves playback on by `deltaTime` seconds of game time; the service calls it.
    void Advance(float deltaTime);
    void Enter(int state);
    void ReportTrigger(std::int32_t hash, const std::string& name) const;
    bool TakeTriggerTransition();
    // Fires the events of the current state in the window from `from` to `to` (seconds),
    // the start included only when `includeStart`. False when an event destroyed or
    // switched off this animator, or moved it to another state.
    bool FireEvents(double from, double to, bool includeStart);
    [[nodiscard]] const AnimatorState* state() const;

    Ref<AnimatorController> _controller;
    float _speed = 1.0f;
    std::vector<std::int32_t> _triggers;
    Ref<AnimatorController> _playing;  // the controller _state belongs to
    int _state = -1;
    double _time = 0.0;
    bool _entryPending = false;  // time-0 events of the entered state still to fire
    unsigned _entries = 0;       // counts state entries, to notice a change made by an event
    bool _live = false;
    bool _inService = false;

    friend class AnimatorService;
};

/// Registers the animator types, the controller file loader and the animator service.
void RegisterAnimTypes();

}  // namespace engine
