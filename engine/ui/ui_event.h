// UiEvent: what a UI control calls when something happens to it (a click, a new value,
// the end of an edit). It holds persistent calls, set in scene data, and listeners added
// by code. Invoke runs the persistent calls in their order, then the listeners in theirs.
//
// A persistent call names a target object, a method registered for calls by name and an
// optional argument; it is sent with SendMessage to every component of the target that
// registered the method. A call without an argument of its own passes the event's value
// (the slider's value, the field's text), if the event has one. A call whose target is
// gone is dropped with a warning. In scene data:
//   "onClick": [{"target": {"ref": "gc"}, "method": "StartGame"},
//               {"target": {"ref": "boss"}, "method": "Take", "argument": 2.5}]
// An argument is a number, true/false, a text, [x, y, z] (a vector), [r, g, b, a] (a
// colour), a reference or null. Listeners are not copied by Instantiate; calls are, with
// targets inside the copied tree remapped to the copy.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/field_codec.h"
#include "engine/core/game_object.h"
#include "engine/core/value.h"

namespace engine {

/// The optional argument of a persistent call.
struct CallArgument {
    Value value;
};

struct PersistentCall {
    Ref<GameObject> target;
    std::string method;
    CallArgument argument;

    /// Sends the call; `eventValue` is passed when the call has no argument of its own.
    void Invoke(const Value& eventValue = {}) const;

    static void Describe(TypeBuilder<PersistentCall>& t);
};

template <class... A>
class UiEvent {
    static_assert(sizeof...(A) <= 1, "a UI event carries at most one value");

public:
    using Listener = std::function<void(A...)>;

    /// Returns an id for RemoveListener.
    int AddListener(Listener listener) {
        _listeners.emplace_back(_nextId, std::move(listener));
        return _nextId++;
    }
    void RemoveListener(int id) {
        for (auto it = _listeners.begin(); it != _listeners.end(); ++it)
            if (it->first == id) {
                _listeners.erase(it);
                return;
            }
    }
    /// Removes the listeners added by code; the persistent calls stay.
    void RemoveAllListeners() { _listeners.clear(); }

    void AddPersistentCall(PersistentCall call) { _calls.push_back(std::move(call)); }
    [[nodiscard]] const std::vector<PersistentCall>& persistentCalls() const { return _calls; }
    [[nodiscard]] std::vector<PersistentCall>& persistentCalls() { return _calls; }

    void Invoke(A... args) const {
        // Copies: a call may destroy the control or change its event.
        auto calls = _calls;
        auto listeners = _listeners;
        Value eventValue = ToValue(args...);
        for (const auto& call : calls) call.Invoke(eventValue);
        for (const auto& [id, listener] : listeners)
            if (listener) listener(args...);
    }

private:
    static Value ToValue() { return {}; }
    template <class V>
    static Value ToValue(const V& v) {
        return Value(v);
    }

    std::vector<PersistentCall> _calls;
    std::vector<std::pair<int, Listener>> _listeners;
    int _nextId = 1;

    template <class, class>
    friend struct FieldCodec;
};

template <>
struct FieldCodec<CallArgument> {
    static bool Read(CallArgument& v, const nlohmann::json& d, LoadContext& ctx);
    static void Copy(CallArgument& t, const CallArgument& s, CopyContext& ctx);
};

template <class... A>
struct FieldCodec<UiEvent<A...>, void> {
    static bool Read(UiEvent<A...>& v, const nlohmann::json& d, LoadContext& ctx) {
        return FieldCodec<std::vector<PersistentCall>>::Read(v._calls, d, ctx);
    }
    static void Copy(UiEvent<A...>& t, const UiEvent<A...>& s, CopyContext& ctx) {
        FieldCodec<std::vector<PersistentCall>>::Copy(t._calls, s._calls, ctx);
    }
};

/// Registers the persistent call record.
void RegisterUiEventTypes();

}  // namespace engine
