/*
 * Turns each co_await on a supported wait into a CoroutineWait record in the promise and then
 * suspends, so that whoever holds the handle can tell when to resume. Timed waits are stored as
 * absolute deadlines, read from the current world's clock. A Coroutine owns its frame and destroys
 * it, unless Release has handed the handle on.
 */
#include "engine/core/coroutine.h"

#include <exception>

#include "engine/core/async_operation.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {
namespace {

// Null when no world is current; the waits below then count from zero.
const TimeState* Clock() {
    World* w = World::Current();
    return w ? &w->time() : nullptr;
}

}  // namespace

void Coroutine::promise_type::unhandled_exception() {
    try {
        // Rethrows the exception being handled so the handlers can sort it by type; neither lets
        // it out again, so the coroutine ends.
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("Coroutine stopped by an error: ") + e.what());
    } catch (...) {
        Log::Error("Coroutine stopped by an unknown error.");
    }
}

std::suspend_always Coroutine::promise_type::await_transform(WaitForSeconds w) {
    const TimeState* t = Clock();
    // Resetting the whole record also drops the last wait's predicate and whatever it captured.
    wait = {};
    wait.kind = CoroutineWait::Kind::ScaledTime;
    // At time 12.5, a wait of 2 seconds gives 14.5.
    wait.until = (t ? t->time : 0.0) + static_cast<double>(w.seconds);
    return {};
}

std::suspend_always Coroutine::promise_type::await_transform(WaitForSecondsRealtime w) {
    const TimeState* t = Clock();
    wait = {};
    wait.kind = CoroutineWait::Kind::RealTime;
    wait.until = (t ? t->realtimeSinceStartup : 0.0) + static_cast<double>(w.seconds);
    return {};
}

std::suspend_always Coroutine::promise_type::await_transform(NextFrame) {
    const TimeState* t = Clock();
    wait = {};
    wait.kind = CoroutineWait::Kind::NextFrame;
    wait.frame = t ? t->frameCount : 0;
    return {};
}

std::suspend_always Coroutine::promise_type::await_transform(WaitUntil w) {
    wait = {};
    wait.kind = CoroutineWait::Kind::Predicate;
    wait.predicate = std::move(w.predicate);
    return {};
}

std::suspend_always Coroutine::promise_type::await_transform(WaitForOperation w) {
    wait = {};
    wait.kind = CoroutineWait::Kind::Predicate;
    auto op = std::move(w.operation);
    // The lambda shares ownership, keeping the operation alive while waiting; a null operation
    // counts as done.
    wait.predicate = [op] { return !op || op->isDone(); };
    return {};
}

Coroutine& Coroutine::operator=(Coroutine&& other) noexcept {
    if (this != &other) {
        if (_handle) _handle.destroy();
        _handle = other._handle;
        // Emptied so that only one object destroys the frame.
        other._handle = {};
    }
    return *this;
}

Coroutine::~Coroutine() {
    if (_handle) _handle.destroy();
}

}  // namespace engine
