/*
 * Keeps a request as a flat list searched from the front; SetValue and Find share one case-blind
 * match, so a key has one entry.
 */
#include "engine/tween/tween_args.h"

#include "engine/core/text.h"

namespace engine {

const char* LoopName(LoopType type) {
    switch (type) {
        case LoopType::None: return "none";
        case LoopType::Loop: return "loop";
        case LoopType::PingPong: return "pingPong";
    }
    return "none";
}

TweenArgs& TweenArgs::SetValue(std::string_view key, Value value) {
    for (auto& entry : _entries) {
        if (EqualsIgnoringCase(entry.first, key)) {
            entry.second = std::move(value);
            return *this;
        }
    }
    _entries.emplace_back(ToLowerAscii(key), std::move(value));
    return *this;
}

// The pointer aims into `_entries`: setting a new key later may move the storage and leave it
// dangling.
const Value* TweenArgs::Find(std::string_view key) const {
    for (const auto& entry : _entries)
        if (EqualsIgnoringCase(entry.first, key)) return &entry.second;
    return nullptr;
}

}  // namespace engine
