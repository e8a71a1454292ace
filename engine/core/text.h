// Small text helpers shared by the engine (ASCII case folding for names in content).
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace engine {

/// The text with ASCII letters in lower case.
[[nodiscard]] inline std::string ToLowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

/// Equal when ASCII letters are compared without case.
[[nodiscard]] inline bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

}  // namespace engine
