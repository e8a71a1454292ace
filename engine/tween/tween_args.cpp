#include "engine/tween/tween_args.h"

#include <cctype>

namespace engine {
namespace {

std::string Lowered(std::string_view key) {
    std::string out(key);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool EqualsLowered(const std::string& lowered, std::string_view key) {
    if (lowered.size() != key.size()) return false;
    for (std::size_t i = 0; i < key.size(); ++i)
        if (lowered[i] != static_cast<char>(std::tolower(static_cast<unsigned char>(key[i])))) return false;
    return true;
}

}  // namespace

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
        if (EqualsLowered(entry.first, key)) {
            entry.second = std::move(value);
            return *this;
        }
    }
    _entries.emplace_back(Lowered(key), std::move(value));
    return *this;
}

const Value* TweenArgs::Find(std::string_view key) const {
    for (const auto& entry : _entries)
        if (EqualsLowered(entry.first, key)) return &entry.second;
    return nullptr;
}

}  // namespace engine
