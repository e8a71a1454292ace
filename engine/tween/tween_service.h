// TweenService: the world service behind Tween (tween.h). It owns the running tweens and
// advances them once a frame in the Tweens phase, after coroutines and timed calls.
//
// Ownership: a tween holds Refs only (its object, its callback targets), never keeps an
// object alive, and ends silently once its object is gone. Storage is one vector reused
// from frame to frame; requests made by callbacks during a run wait in a second one and
// join after the run, so no running tween allocates or moves during a frame.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/value.h"
#include "engine/core/world.h"
#include "engine/tween/tween.h"

namespace engine {

class TweenService final : public WorldService {
    // A clock below (legs + 1) * duration by far more than the rounding of that product
    // and of Legs' quotient is still in leg `legs`: a frame's check for a leg's end is
    // then a comparison, not a division.
    static constexpr double kSurelyBeforeNextLeg = 1.0 - 1e-9;

public:
    TweenService();

    /// Validates and queues one request; false (with an error logged) when dropped.
    bool Add(GameObject& target, TweenKind kind, const TweenArgs& args);
    void Pause(const GameObject& target, bool paused);
    void Stop(const GameObject& target, std::string_view name = {});
    [[nodiscard]] int Count(const GameObject& target) const;

    void Run(float deltaTime) override;
    void OnSceneUnloading(Scene& scene) override;

    struct Callback {
        std::string method;
        Ref<GameObject> target;
        Value argument;
    };

private:
    // What every frame reads comes first, together, in the struct's first cache lines (each
    // record starts on one); what only a request, a begin or a callback reads comes after.
    struct alignas(64) Running {
        Ref<GameObject> object;
        double clock = 0.0;  // seconds counted, in the delay and then in the cycle
        double duration = 0.0;
        double legsDone = 0.0;  // loops: whole legs the clock had passed after the last run
        // Below this the clock is surely still in leg legsDone: no division needed to know.
        double nextLegAt = 0.0;
        long long requestFrame = 0;
        TweenKind kind = TweenKind::MoveTo;
        EaseType ease = EaseType::EaseOutExpo;
        LoopType loop = LoopType::None;
        bool realTime = false;
        bool local = false;
        bool paused = false;
        bool finished = false;
        bool begun = false;
        bool disturbed = false;  // additive kinds: something else moved the property
        bool hasUpdate = false;  // an on-update method was named
        bool hasComplete = false;
        unsigned axes = 0;          // bit per axis the request names
        int turnAxis = -1;          // rotate-by about one axis only: that axis
        Vector3 start{0.0f};        // property when the tween began
        Vector3 end{0.0f};          // property at the end of a cycle
        Vector3 change{0.0f};       // rotate-to: the signed turn per axis
        Vector3 request{0.0f};      // end values, offsets, angles or amounts as asked
        Vector3 lastDesired{0.0f};  // additive kinds: what this tween last wanted
        Vector3 lastWritten{0.0f};  // and what the property read right after the write
        Quaternion startRotation{1.0f, 0.0f, 0.0f, 0.0f};
        Quaternion lastTurn{1.0f, 0.0f, 0.0f, 0.0f};
        Quaternion lastWrittenRotation{1.0f, 0.0f, 0.0f, 0.0f};
        bool wholeNumbers = false;  // value tween between two ints
        bool vectorValue = false;   // value tween between two vectors
        Vector3 from{0.0f};         // value tween ends (numbers in x)
        Vector3 to{0.0f};
        float time = 1.0f;
        float speed = 0.0f;  // > 0: the time follows from the length of the change
        double delay = 0.0;
        Callback onUpdate;
        Callback onComplete;
        std::string name;
    };

    void Advance(Running& t, long long frame, double scaledStep, double realStep);
    void Begin(Running& t, GameObject& object);
    void Apply(Running& t, GameObject& object, float progress);
    void DeliverUpdate(Running& t, float progress);
    static void CountLegs(Running& t, double legs) {
        t.legsDone = legs;
        t.nextLegAt = (legs + 1.0) * t.duration * kSurelyBeforeNextLeg;
    }
    void Finish(Running& t) {
        t.finished = true;
        _someFinished = true;
    }

    std::vector<Running> _tweens;
    std::vector<Running> _incoming;  // requested during a run
    bool _running = false;
    bool _someFinished = false;  // a tween ended since the last clean-up
};

}  // namespace engine
