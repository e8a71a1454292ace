// Tweening service: animates one property of one object over time.
//
// A request names a kind, a target object and a hash of keys (tween_args.h). Kinds:
//   MoveTo     world position to "position", or only the axes named by "x", "y", "z";
//              "islocal" for the local position. Axes not named are never written.
//   MoveBy     adds "amount" (or "x", "y", "z") in the object's own space, turned by its
//              rotation when the tween begins.
//   RotateTo   world Euler angles "x", "y", "z" (or "rotation"); "islocal" for local ones.
//              Axes not named stay at the angles they had when the tween began. Each named
//              angle turns the short way (at most half a turn; exactly half a turn turns positive).
//   RotateBy   adds "amount" (or "x", "y", "z"), Euler degrees about the object's own axes.
//   ScaleTo    local scale to "scale", or only the named axes.
//   ValueTo    "from" to "to", both numbers or both vectors, handed to "onupdate" every
//              run: a float, a Vector3, or an int (rounded) when both ends are ints. The
//              last update delivers exactly "to".
//   ShakeScale random offsets of the local scale up to "amount" per axis, dying away
//              linearly; ends exactly at the scale it began with. Ignores "easetype".
//   PunchScale a jolt of the local scale by "amount" per axis that wobbles back (the punch
//              curve); ends exactly where it began. Ignores "easetype".
// MoveBy, RotateBy, ShakeScale and PunchScale add their own change to whatever else moves
// the property meanwhile, so they combine with other tweens and with game code.
//
// Common keys: "time" (seconds, default 1) or "speed" (units per second; wins over
// "time": the length of the change over the speed, in the kind's units: distance,
// degrees, scale or value), "delay" (seconds), "easetype" (a curve name, any case, or an
// EaseType; default easeOutExpo), "looptype" ("none", "loop": each cycle starts again
// from the start value, "pingPong": there and back), "ignoretimescale" (real time),
// "name", "onupdate" (+ "onupdatetarget", "onupdateparams" for the kinds without a value),
// "oncomplete" (+ "oncompletetarget", "oncompleteparams" as its argument). Callbacks are
// SendMessage calls on the target object (default: the tweened object); a target that is
// gone drops the call silently. A looping tween calls "oncomplete" at the end of every
// cycle (every leg for ping-pong) and never ends by itself. Keys no kind uses are ignored.
//
// Time base and timing: scaled time (Time::deltaTime) unless "ignoretimescale"; time
// counts from the request, that is from the first service run of a later frame. A tween
// of time T reaches exactly its end, and calls "oncomplete", in the first run where its
// elapsed time (after the delay) is at least T, whatever the frame size. The start value
// is read at the request, or when the delay ends for a delayed tween. Looping tweens carry
// their overshoot into the next cycle, so they keep their phase. Tweens of one object are
// independent of each other; they hold still while the object is inactive and end
// silently when it is destroyed or its scene unloads.
//
// Never: allocate per frame for a running tween, throw, or crash on a bad request. A
// malformed request (unknown kind, missing end value, a key with a value of the wrong
// type, an unknown ease or loop name, a negative time) logs an error naming the key and
// is dropped; so is a request on an object outside a loaded scene (a template).
#pragma once

#include <string_view>

#include "engine/core/fwd.h"
#include "engine/tween/ease.h"
#include "engine/tween/tween_args.h"

namespace engine {

enum class TweenKind { MoveTo, MoveBy, RotateTo, RotateBy, ScaleTo, ValueTo, ShakeScale, PunchScale };

/// The request name of a kind: "MoveTo", "ValueTo" ...
[[nodiscard]] const char* TweenKindName(TweenKind kind);

/// Requests to the current world's tweening service. Each returns false (after logging
/// the reason) when the request was dropped.
class Tween {
public:
    static bool MoveTo(GameObject& target, const TweenArgs& args);
    static bool MoveBy(GameObject& target, const TweenArgs& args);
    static bool RotateTo(GameObject& target, const TweenArgs& args);
    static bool RotateBy(GameObject& target, const TweenArgs& args);
    static bool ScaleTo(GameObject& target, const TweenArgs& args);
    static bool ValueTo(GameObject& target, const TweenArgs& args);
    static bool ShakeScale(GameObject& target, const TweenArgs& args);
    static bool PunchScale(GameObject& target, const TweenArgs& args);
    static bool Start(GameObject& target, TweenKind kind, const TweenArgs& args);
    /// The kind by its request name, any case ("moveto", "PunchScale").
    static bool Start(GameObject& target, std::string_view kind, const TweenArgs& args);

    /// Holds every tween of the object where it is, until Resume.
    static void Pause(GameObject& target);
    static void Resume(GameObject& target);
    /// Ends every tween of the object (or those of that "name") without callbacks.
    static void Stop(GameObject& target);
    static void Stop(GameObject& target, std::string_view name);
    /// Tweens of the object not yet ended: running, waiting for their delay or paused.
    [[nodiscard]] static int Count(GameObject& target);
};

/// Gives every new world a tweening service.
void RegisterTweenTypes();

}  // namespace engine
