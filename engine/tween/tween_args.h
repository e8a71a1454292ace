// TweenArgs: one tween request as a string-keyed hash of Values, the way the game writes
// them: Hash("x", 2.0f, "time", 2.0f, "easetype", "linear", "oncomplete", "Return").
//
// Keys are compared without regard to case (stored lower-cased); setting a key twice
// keeps the last value. Values are the engine's Value: numbers, bools, texts, vectors,
// object references (a GameObject or a Component for the callback targets). An ease
// curve or loop kind given as an enum is stored as its request name. The hash only
// holds data: what a key means, and whether its value fits, is the tween service's
// business (tween.h).
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/value.h"
#include "engine/tween/ease.h"

namespace engine {

enum class LoopType { None, Loop, PingPong };

/// The request name of a loop kind: "none", "loop", "pingPong".
[[nodiscard]] const char* LoopName(LoopType type);

namespace detail {
inline Value ToTweenValue(const Value& v) { return v; }
inline Value ToTweenValue(EaseType e) { return Value(EaseName(e)); }
inline Value ToTweenValue(LoopType l) { return Value(LoopName(l)); }
template <class T, class = std::enable_if_t<std::is_base_of_v<Object, T>>>
Value ToTweenValue(T& object) {
    return Value(const_cast<Object*>(static_cast<const Object*>(&object)));
}
}  // namespace detail

class TweenArgs {
public:
    using Entry = std::pair<std::string, Value>;

    TweenArgs() = default;

    /// Sets `key` (any case) to `value`; chainable.
    template <class V>
    TweenArgs& Set(std::string_view key, V&& value) {
        return SetValue(key, detail::ToTweenValue(std::forward<V>(value)));
    }
    TweenArgs& SetValue(std::string_view key, Value value);

    /// The value of `key` (any case), or nullptr when it is not set.
    [[nodiscard]] const Value* Find(std::string_view key) const;
    [[nodiscard]] bool Has(std::string_view key) const { return Find(key) != nullptr; }
    [[nodiscard]] const std::vector<Entry>& entries() const { return _entries; }

private:
    std::vector<Entry> _entries;
};

namespace detail {
inline void AddPairs(TweenArgs&) {}
template <class K, class V, class... Rest>
void AddPairs(TweenArgs& args, K&& key, V&& value, Rest&&... rest) {
    args.Set(std::string_view(key), std::forward<V>(value));
    AddPairs(args, std::forward<Rest>(rest)...);
}
}  // namespace detail

/// A request from keys and values in pairs: Hash("time", 1.0f, "easetype", "linear").
template <class... A>
[[nodiscard]] TweenArgs Hash(A&&... keysAndValues) {
    static_assert(sizeof...(A) % 2 == 0, "Hash takes keys and values in pairs");
    TweenArgs args;
    detail::AddPairs(args, std::forward<A>(keysAndValues)...);
    return args;
}

}  // namespace engine
