/*
 * Holds the formulas behind the ease curves and the table of their names. The inline Ease in the
 * header clamps progress and answers both ends and Linear itself, then passes the rest to
 * EaseCurve, which forwards to Curve. The formulas may therefore assume t strictly between 0 and
 * 1, and some miss 0 or 1 slightly at the ends. Names and enum values are tied by position: the
 * index in kNames is the value of the EaseType.
 */
#include "engine/tween/ease.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/text.h"

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979323846f;

// Overshoot of the back curves (about 10 % past the end) and its in-out variant.
constexpr float kBackOvershoot = 1.70158f;
constexpr float kBackInOutOvershoot = kBackOvershoot * 1.525f;
// Period of the elastic and punch wobble, as a share of the whole tween.
constexpr float kElasticPeriod = 0.3f;
// Measured in u, which spans 2 across the tween, so one wobble takes 0.225 of the whole time.
constexpr float kElasticInOutPeriod = 0.45f;
// Exponential decay: 2^-10 leaves about a thousandth at the far end.
constexpr float kExpoRate = 10.0f;

// 2^x. exp2 gives the bits pow(2, x) gives for every argument the curves pass (every
// float progress in (0, 1) was checked), in about half the time.
float TwoToThe(float x) { return std::exp2(x); }

float Power(float t, int n) {
    float r = 1.0f;
    for (int i = 0; i < n; ++i) r *= t;
    return r;
}

float InPower(float t, int n) { return Power(t, n); }
// The in curve turned about the centre: for t = 0.5 and n = 2 it gives 1 - 0.25 = 0.75.
float OutPower(float t, int n) { return 1.0f - Power(1.0f - t, n); }
float InOutPower(float t, int n) {
    if (t < 0.5f) return Power(2.0f * t, n) / 2.0f;
    return 1.0f - Power(2.0f - 2.0f * t, n) / 2.0f;
}

float OutBounce(float t) {
    // Four parabolic hops, each lower than the last, landing at 1.
    constexpr float k = 7.5625f;
    // k is d squared, so the first parabola reaches exactly 1 at t = 1/d, about 0.364.
    constexpr float d = 2.75f;
    if (t < 1.0f / d) return k * t * t;
    if (t < 2.0f / d) {
        // Measures t from the middle of the hop. The edges lie 0.5/d away, where k * t * t is
        // 0.25, so adding 0.75 brings both to 1. The later hops are half as wide each time, and
        // their offsets 0.9375 and 0.984375 close the gap in the same way.
        t -= 1.5f / d;
        return k * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return k * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return k * t * t + 0.984375f;
}

// The quarter-period shift puts the sine at -1 when t = 1, so the negated product ends at 1. At t
// = 0 about a thousandth may remain, which the caller's pinned ends hide.
float InElastic(float t) {
    return -TwoToThe(kExpoRate * (t - 1.0f)) *
           std::sin((t - 1.0f - kElasticPeriod / 4.0f) * 2.0f * kPi / kElasticPeriod);
}

float OutElastic(float t) {
    return TwoToThe(-kExpoRate * t) * std::sin((t - kElasticPeriod / 4.0f) * 2.0f * kPi / kElasticPeriod) +
           1.0f;
}

float InOutElastic(float t) {
    // Both halves wobble around the midpoint; u runs -1 .. 1 across the tween.
    float u = 2.0f * t - 1.0f;
    float wave = std::sin((u - kElasticInOutPeriod / 4.0f) * 2.0f * kPi / kElasticInOutPeriod);
    // At u = 0 the wave is -1, so this half arrives at 0.5 and the other starts from -0.5 + 1, the
    // same value.
    if (u < 0.0f) return -0.5f * TwoToThe(kExpoRate * u) * wave;
    return 0.5f * TwoToThe(-kExpoRate * u) * wave + 1.0f;
}

float Curve(EaseType type, float t) {
    // There is no default, so a compiler can warn about an enumerator without a case; the return
    // after the switch serves values outside the enum.
    switch (type) {
        case EaseType::Linear: return t;
        case EaseType::Spring: {
            // A sine whose frequency rises while its amplitude dies, over a rising line,
            // with a gain that fades to 1: it overshoots, rings and settles at 1.
            float ring = std::sin(t * kPi * (0.2f + 2.5f * t * t * t)) * std::pow(1.0f - t, 2.2f);
            // Already past the end at half time: for t = 0.5 the ring is about 0.157 and the gain
            // 1.6, giving about 1.05.
            return (ring + t) * (1.0f + 1.2f * (1.0f - t));
        }
        // Without the quarter-period shift the sine starts at 0. It peaks near 0.6 around t =
        // 0.075 and then dies away about 0.
        case EaseType::Punch: return TwoToThe(-kExpoRate * t) * std::sin(t * 2.0f * kPi / kElasticPeriod);
        case EaseType::EaseInQuad: return InPower(t, 2);
        case EaseType::EaseOutQuad: return OutPower(t, 2);
        case EaseType::EaseInOutQuad: return InOutPower(t, 2);
        case EaseType::EaseInCubic: return InPower(t, 3);
        case EaseType::EaseOutCubic: return OutPower(t, 3);
        case EaseType::EaseInOutCubic: return InOutPower(t, 3);
        case EaseType::EaseInQuart: return InPower(t, 4);
        case EaseType::EaseOutQuart: return OutPower(t, 4);
        case EaseType::EaseInOutQuart: return InOutPower(t, 4);
        case EaseType::EaseInQuint: return InPower(t, 5);
        case EaseType::EaseOutQuint: return OutPower(t, 5);
        case EaseType::EaseInOutQuint: return InOutPower(t, 5);
        case EaseType::EaseInSine: return 1.0f - std::cos(t * kPi / 2.0f);
        case EaseType::EaseOutSine: return std::sin(t * kPi / 2.0f);
        case EaseType::EaseInOutSine: return (1.0f - std::cos(t * kPi)) / 2.0f;
        case EaseType::EaseInExpo: return TwoToThe(kExpoRate * (t - 1.0f));
        case EaseType::EaseOutExpo: return 1.0f - TwoToThe(-kExpoRate * t);
        case EaseType::EaseInOutExpo:
            if (t < 0.5f) return TwoToThe(kExpoRate * (2.0f * t - 1.0f)) / 2.0f;
            return 1.0f - TwoToThe(-kExpoRate * (2.0f * t - 1.0f)) / 2.0f;
        // The circular curves need t within [0, 1]; beyond it the root's argument turns negative
        // and the result is NaN.
        case EaseType::EaseInCirc: return 1.0f - std::sqrt(1.0f - t * t);
        case EaseType::EaseOutCirc: return std::sqrt(1.0f - (t - 1.0f) * (t - 1.0f));
        case EaseType::EaseInOutCirc:
            if (t < 0.5f) return (1.0f - std::sqrt(1.0f - 4.0f * t * t)) / 2.0f;
            return (1.0f + std::sqrt(1.0f - (2.0f - 2.0f * t) * (2.0f - 2.0f * t))) / 2.0f;
        case EaseType::EaseInBounce: return 1.0f - OutBounce(1.0f - t);
        case EaseType::EaseOutBounce: return OutBounce(t);
        case EaseType::EaseInOutBounce:
            if (t < 0.5f) return (1.0f - OutBounce(1.0f - 2.0f * t)) / 2.0f;
            return (1.0f + OutBounce(2.0f * t - 1.0f)) / 2.0f;
        // Negative until t is about 0.63, which is the pull backwards before the run: t = 0.5
        // gives about -0.088.
        case EaseType::EaseInBack: return t * t * ((kBackOvershoot + 1.0f) * t - kBackOvershoot);
        case EaseType::EaseOutBack: {
            float u = t - 1.0f;
            return u * u * ((kBackOvershoot + 1.0f) * u + kBackOvershoot) + 1.0f;
        }
        case EaseType::EaseInOutBack: {
            float u = 2.0f * t;
            if (u < 1.0f) return u * u * ((kBackInOutOvershoot + 1.0f) * u - kBackInOutOvershoot) / 2.0f;
            // Moves the second half to -1 .. 0, so it ends at u = 0 with 2 / 2 = 1. On the way it
            // overshoots: t = 0.75 gives about 1.1.
            u -= 2.0f;
            return (u * u * ((kBackInOutOvershoot + 1.0f) * u + kBackInOutOvershoot) + 2.0f) / 2.0f;
        }
        case EaseType::EaseInElastic: return InElastic(t);
        case EaseType::EaseOutElastic: return OutElastic(t);
        case EaseType::EaseInOutElastic: return InOutElastic(t);
    }
    return t;
}

// clang-format off: one family a line, in the order of EaseType
constexpr const char* kNames[kEaseTypeCount] = {
    "linear",           "spring",        "punch",           "easeInQuad",
    "easeOutQuad",      "easeInOutQuad", "easeInCubic",     "easeOutCubic",
    "easeInOutCubic",   "easeInQuart",   "easeOutQuart",    "easeInOutQuart",
    "easeInQuint",      "easeOutQuint",  "easeInOutQuint",  "easeInSine",
    "easeOutSine",      "easeInOutSine", "easeInExpo",      "easeOutExpo",
    "easeInOutExpo",    "easeInCirc",    "easeOutCirc",     "easeInOutCirc",
    "easeInBounce",     "easeOutBounce", "easeInOutBounce", "easeInBack",
    "easeOutBack",      "easeInOutBack", "easeInElastic",   "easeOutElastic",
    "easeInOutElastic",
};
// clang-format on

}  // namespace

float detail::EaseCurve(EaseType type, float t) { return Curve(type, t); }

float Ease(EaseType type, float start, float end, float t) {
    float e = Ease(type, t);
    // Exact comparisons, because the sum below can miss the end by rounding: from 1e8 to 1 the
    // float difference is -1e8, and adding it gives 0, not 1. Other values aren't clamped, so
    // overshooting curves pass beyond `end`.
    if (e == 1.0f) return end;
    if (e == 0.0f) return start;
    return start + (end - start) * e;
}

const char* EaseName(EaseType type) {
    int i = static_cast<int>(type);
    // The range check keeps a value cast from a stray integer from reading outside the table.
    return i >= 0 && i < kEaseTypeCount ? kNames[i] : "linear";
}

std::optional<EaseType> ParseEase(std::string_view name) {
    // The index converts straight back to the enum, so reordering just one of the two lists would
    // return the wrong curve: "punch" is found at 2, the value of Punch.
    for (int i = 0; i < kEaseTypeCount; ++i)
        if (EqualsIgnoringCase(name, kNames[i])) return static_cast<EaseType>(i);
    return std::nullopt;
}

}  // namespace engine
