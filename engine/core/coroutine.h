// Coroutines: timed routines owned by a Behaviour.
//
//   Coroutine LevelManager::Transition(std::string scene) {
//       co_await WaitForSeconds(1.0f);          // scaled game time
//       while (!load->isDone()) co_await NextFrame();
//   }
//   StartCoroutine(Transition("Main"));
//
// A coroutine runs at once up to its first wait; afterwards the world resumes it in the
// frame step for coroutines, once its wait is over. It stops for good when its owner is
// destroyed or its owner's object is deactivated (disabling the behaviour alone does not
// stop it). An exception escaping a coroutine is logged as an error and ends it.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/coroutine_std.h"

namespace engine {

class AsyncOperation;

/// Waits this many seconds of scaled game time.
struct WaitForSeconds {
    explicit WaitForSeconds(float s) : seconds(s) {}
    float seconds;
};
/// Waits this many seconds of real time, whatever the time scale.
struct WaitForSecondsRealtime {
    explicit WaitForSecondsRealtime(float s) : seconds(s) {}
    float seconds;
};
/// Waits until the next frame's coroutine step.
struct NextFrame {};
/// Waits until the predicate holds (checked once a frame).
struct WaitUntil {
    explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
    std::function<bool()> predicate;
};
/// Waits until a scene load or unload is done.
struct WaitForOperation {
    explicit WaitForOperation(std::shared_ptr<AsyncOperation> op) : operation(std::move(op)) {}
    std::shared_ptr<AsyncOperation> operation;
};

struct CoroutineWait {
    enum class Kind { None, ScaledTime, RealTime, NextFrame, Predicate } kind = Kind::None;
    double until = 0.0;           // time to reach, for the two timed kinds
    long long frame = 0;          // frame after which a NextFrame wait ends
    std::function<bool()> predicate;
};

class Coroutine {
public:
    struct promise_type {
        CoroutineWait wait;

        Coroutine get_return_object() { return Coroutine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        std::suspend_always await_transform(WaitForSeconds w);
        std::suspend_always await_transform(WaitForSecondsRealtime w);
        std::suspend_always await_transform(NextFrame);
        std::suspend_always await_transform(WaitUntil w);
        std::suspend_always await_transform(WaitForOperation w);
        std::suspend_always await_transform(std::shared_ptr<AsyncOperation> op) {
            return await_transform(WaitForOperation(std::move(op)));
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Coroutine() = default;
    explicit Coroutine(Handle h) : _handle(h) {}
    Coroutine(Coroutine&& other) noexcept : _handle(other._handle) { other._handle = {}; }
    Coroutine& operator=(Coroutine&& other) noexcept;
    Coroutine(const Coroutine&) = delete;
    Coroutine& operator=(const Coroutine&) = delete;
    ~Coroutine();

    /// Gives up ownership of the frame (to the scheduler).
    Handle Release() {
        Handle h = _handle;
        _handle = {};
        return h;
    }

private:
    Handle _handle{};
};

}  // namespace engine
