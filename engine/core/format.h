// Composite formatting: "{0}", "{1:00}" and the like, with arguments of a few plain kinds.
// A placeholder's number picks the argument; ":" followed by zeros pads a whole number to
// at least that many digits (a float is rounded to a whole number first). A float
// without a format uses the general number format: a whole number has no decimal point,
// anything else is the shortest text that reads back as the same float. "{{" and "}}"
// stand for braces. A placeholder with no matching argument is kept as it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class FormatArg {
public:
    FormatArg(int v) : _v(static_cast<std::int64_t>(v)) {}
    FormatArg(long v) : _v(static_cast<std::int64_t>(v)) {}
    FormatArg(long long v) : _v(static_cast<std::int64_t>(v)) {}
    FormatArg(unsigned v) : _v(static_cast<std::int64_t>(v)) {}
    FormatArg(unsigned long v) : _v(static_cast<std::int64_t>(v)) {}
    FormatArg(float v) : _v(v) {}
    FormatArg(double v) : _v(v) {}
    FormatArg(const char* v) : _v(std::string(v)) {}
    FormatArg(std::string v) : _v(std::move(v)) {}
    FormatArg(std::string_view v) : _v(std::string(v)) {}

    [[nodiscard]] std::string Render(std::string_view spec) const;

private:
    std::variant<std::int64_t, float, double, std::string> _v;
};

/// General number format of a float: "3", "-2", "49.5", "0.1".
[[nodiscard]] std::string FormatFloat(float value);
/// The same for a double.
[[nodiscard]] std::string FormatDouble(double value);

[[nodiscard]] std::string FormatWith(std::string_view pattern, const FormatArg* args, int count);

template <class... A>
[[nodiscard]] std::string Format(std::string_view pattern, const A&... args) {
    if constexpr (sizeof...(A) == 0) {
        return FormatWith(pattern, nullptr, 0);
    } else {
        const FormatArg list[] = {FormatArg(args)...};
        return FormatWith(pattern, list, static_cast<int>(sizeof...(A)));
    }
}

}  // namespace engine
