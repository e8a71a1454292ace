// StaticEvent: a class-wide event whose handler list outlives scenes; each world has its
// own list, so a raise in one world never calls a handler subscribed in another.
// It starts with one handler that does nothing, so raising it never finds it empty.
// Subscribing and unsubscribing build a new list and swap it in with one atomic
// compare-and-swap, so a raise in progress keeps the list it started with. Handlers are
// called in subscription order. A member handler is identified by its object and method;
// it is skipped once its object has been destroyed.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/world_local.h"

namespace engine {

template <class... Args>
class StaticEvent {
public:
    struct Handler {
        const void* key1 = nullptr;  // object (or function) identity
        std::size_t key2 = 0;        // method identity
        bool tracksObject = false;
        Ref<Object> object;
        std::function<void(Args...)> call;
    };
    using List = std::vector<Handler>;

    StaticEvent() = default;

    /// Subscribes a member function of an engine object.
    template <class T>
    void Subscribe(T* object, void (T::*method)(Args...)) {
        Handler h;
        h.key1 = object;
        h.key2 = MethodKey(method);
        h.tracksObject = true;
        h.object = Ref<Object>(static_cast<Object*>(object));
        h.call = [object, method](Args... a) { (object->*method)(a...); };
        Add(std::move(h));
    }
    template <class T>
    void Unsubscribe(T* object, void (T::*method)(Args...)) {
        Remove(object, MethodKey(method));
    }
    /// Subscribes a free function.
    void Subscribe(void (*function)(Args...)) {
        Add(Handler{reinterpret_cast<const void*>(function), 1, false, {}, function});
    }
    void Unsubscribe(void (*function)(Args...)) { Remove(reinterpret_cast<const void*>(function), 1); }

    void Invoke(Args... args) const {
        std::shared_ptr<const List> list = std::atomic_load(&Slot());
        for (const auto& h : *list) {
            if (h.tracksObject && !h.object) continue;
            h.call(args...);
        }
    }
    [[nodiscard]] std::size_t handlerCount() const { return std::atomic_load(&Slot())->size(); }

private:
    template <class M>
    static std::size_t MethodKey(M method) {
        // Identity of a member pointer: its bytes.
        std::uint64_t key = 1469598103934665603ULL;  // 64-bit hash even where size_t is 32 bits
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&method);
        for (std::size_t i = 0; i < sizeof(M); ++i) key = (key ^ bytes[i]) * 1099511628211ULL;
        return static_cast<std::size_t>(key) | 2;
    }
    void Add(Handler h) {
        std::shared_ptr<const List> old = std::atomic_load(&Slot());
        for (;;) {
            auto next = std::make_shared<List>(*old);
            next->push_back(h);
            std::shared_ptr<const List> replacement = next;
            if (std::atomic_compare_exchange_weak(&Slot(), &old, replacement)) return;
        }
    }
    void Remove(const void* key1, std::size_t key2) {
        std::shared_ptr<const List> old = std::atomic_load(&Slot());
        for (;;) {
            auto next = std::make_shared<List>(*old);
            // Like a delegate removal: the last matching subscription goes.
            for (auto it = next->rbegin(); it != next->rend(); ++it) {
                if (it->key1 == key1 && it->key2 == key2) {
                    next->erase(std::next(it).base());
                    break;
                }
            }
            std::shared_ptr<const List> replacement = next;
            if (std::atomic_compare_exchange_weak(&Slot(), &old, replacement)) return;
        }
    }

    // The current world's list, made with its do-nothing handler on first use.
    std::shared_ptr<const List>& Slot() const {
        std::shared_ptr<const List>& list = _lists.Get();
        if (!std::atomic_load(&list))
            std::atomic_store(&list, std::make_shared<const List>(List{Handler{this, 0, false, {}, [](Args...) {}}}));
        return list;
    }

    mutable WorldLocal<std::shared_ptr<const List>> _lists;
};

}  // namespace engine
