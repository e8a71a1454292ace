/*
 * Expands numbered placeholders in a pattern into text. FormatWith scans the pattern once, copies
 * literal text, and hands each valid placeholder's spec to FormatArg::Render, which chooses zero
 * padding or the general format by the kind of value held. Floats and doubles share one search for
 * the shortest text that reads back as the same number.
 */
#include "engine/core/format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace engine {
namespace {

// The width counts digits without the sign: -5 at width 2 gives "-05", and 123 stays "123".
std::string PadInteger(std::int64_t v, int width) {
    bool negative = v < 0;
    // Widen before negating so the most negative value stays defined.
    unsigned long long magnitude =
        negative ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    std::string digits = std::to_string(magnitude);
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<size_t>(width - static_cast<int>(digits.size())), '0');
    return negative ? "-" + digits : digits;
}

// Count of leading zeros in a custom pattern such as "00"; -1 when it is not one.
int ZeroPatternWidth(std::string_view spec) {
    if (spec.empty()) return -1;
    // A single other character rules out padding: "0.0" gives -1, and Render then ignores the
    // spec.
    for (char c : spec)
        if (c != '0') return -1;
    return static_cast<int>(spec.size());
}

// Tries one significant digit, then two, and so on until the text reads back as the same value.
// The limits passed in, 9 for float and 17 for double, are enough for an exact round trip.
template <class F>
std::string Shortest(F value, int maxDigits) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0) return std::signbit(value) ? "-0" : "0";
    char buffer[64];
    for (int precision = 1; precision <= maxDigits; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, static_cast<double>(value));
        F back;
        // A float is read back as a float, since going through double and then narrowing could
        // round twice.
        if constexpr (sizeof(F) == sizeof(float)) back = std::strtof(buffer, nullptr);
        else back = static_cast<F>(std::strtod(buffer, nullptr));
        if (back == value) break;
    }
    std::string text = buffer;
    auto e = text.find('e');
    if (e == std::string::npos) return text;
    // %g turns to an exponent as soon as a number has more integer digits than significant
    // ones (10 is "1e+01"); the general format writes such numbers out in full below 1e15.
    int exponent = std::atoi(text.c_str() + e + 1);
    bool negative = text[0] == '-';
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i)
        if (text[i] != '.') digits += text[i];
    // For 120 the search stops at "1.2e+02": the digits are "12" and the exponent is 2, so one
    // zero is added to give "120". At 1e15 the exponent form stays.
    if (exponent >= 0 && exponent < 15 && static_cast<int>(digits.size()) <= exponent + 1) {
        digits.append(static_cast<std::size_t>(exponent + 1) - digits.size(), '0');
        return negative ? "-" + digits : digits;
    }
    // The general format writes exponents as E+XX.
    text[e] = 'E';
    return text;
}

}  // namespace

std::string FormatFloat(float value) {
    if (value == 0.0f) return "0";  // -0 prints as 0 in the general format
    return Shortest(value, 9);
}

std::string FormatDouble(double value) {
    if (value == 0.0) return "0";
    return Shortest(value, 17);
}

std::string FormatArg::Render(std::string_view spec) const {
    int width = ZeroPatternWidth(spec);
    if (auto* i = std::get_if<std::int64_t>(&_v)) return width > 0 ? PadInteger(*i, width) : std::to_string(*i);
    if (auto* f = std::get_if<float>(&_v)) {
        // llround takes halves away from zero, so 2.5 with "00" gives "03".
        if (width > 0) return PadInteger(static_cast<std::int64_t>(std::llround(*f)), width);
        return FormatFloat(*f);
    }
    if (auto* d = std::get_if<double>(&_v)) {
        if (width > 0) return PadInteger(static_cast<std::int64_t>(std::llround(*d)), width);
        return FormatDouble(*d);
    }
    // Text ignores the spec.
    return std::get<std::string>(_v);
}

std::string FormatWith(std::string_view pattern, const FormatArg* args, int count) {
    std::string out;
    out.reserve(pattern.size() + 16);
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        // Doubled braces are tested before placeholders, so "{{0}}" comes out as "{0}".
        if (c == '{' && i + 1 < pattern.size() && pattern[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        if (c == '}' && i + 1 < pattern.size() && pattern[i + 1] == '}') {
            out += '}';
            ++i;
            continue;
        }
        if (c != '{') {
            out += c;
            continue;
        }
        // Without a closing brace the rest of the pattern is copied as it stands.
        size_t close = pattern.find('}', i);
        if (close == std::string_view::npos) {
            out.append(pattern.substr(i));
            break;
        }
        std::string_view body = pattern.substr(i + 1, close - i - 1);
        std::string_view indexText = body, spec;
        if (auto colon = body.find(':'); colon != std::string_view::npos) {
            indexText = body.substr(0, colon);
            spec = body.substr(colon + 1);
        }
        int index = -1;
        if (!indexText.empty()) {
            index = 0;
            for (char d : indexText) {
                if (d < '0' || d > '9') {
                    index = -1;
                    break;
                }
                index = index * 10 + (d - '0');
                // Stops a long run of digits before it can overflow the int.
                if (index > 1000) break;
            }
        }
        // Also catches an empty or non-numeric index, which left -1.
        if (index < 0 || index >= count) {
            out.append(pattern.substr(i, close - i + 1));
        } else {
            out += args[index].Render(spec);
        }
        // The loop's own increment then steps past the closing brace.
        i = close;
    }
    return out;
}

}  // namespace engine
