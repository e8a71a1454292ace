// Ease curves: pure functions from a progress t in [0, 1] to an eased progress.
//
// Every curve gives exactly 0 at t = 0 and exactly 1 at t = 1, except punch, which is a
// jolt that comes back: exactly 0 at both ends. Back, elastic and spring overshoot
// [0, 1] on the way. Curves are named as requests name them ("easeOutBounce", "linear");
// names are matched without regard to case. No state, no allocation, no logging.
#pragma once

#include <optional>
#include <string_view>

namespace engine {

// clang-format off: one family a line
enum class EaseType {
    Linear,
    Spring,
    Punch,
    EaseInQuad,
    EaseOutQuad,
    EaseInOutQuad,
    EaseInCubic,
    EaseOutCubic,
    EaseInOutCubic,
    EaseInQuart,
    EaseOutQuart,
    EaseInOutQuart,
    EaseInQuint,
    EaseOutQuint,
    EaseInOutQuint,
    EaseInSine,
    EaseOutSine,
    EaseInOutSine,
    EaseInExpo,
    EaseOutExpo,
    EaseInOutExpo,
    EaseInCirc,
    EaseOutCirc,
    EaseInOutCirc,
    EaseInBounce,
    EaseOutBounce,
    EaseInOutBounce,
    EaseInBack,
    EaseOutBack,
    EaseInOutBack,
    EaseInElastic,
    EaseOutElastic,
    EaseInOutElastic,
};
// clang-format on

inline constexpr int kEaseTypeCount = static_cast<int>(EaseType::EaseInOutElastic) + 1;

namespace detail {
/// The curve itself, for a progress strictly inside (0, 1).
[[nodiscard]] float EaseCurve(EaseType type, float t);
}  // namespace detail

/// Eased progress of `t` (clamped to [0, 1]).
// Inline: tweens ease every frame, and the ends and the straight line need no curve.
[[nodiscard]] inline float Ease(EaseType type, float t) {
    // The ends are pinned so that a finished tween lands exactly, whatever the rounding
    // of the formula (expo, for one, only approaches 1).
    if (!(t > 0.0f)) return 0.0f;
    if (t >= 1.0f) return type == EaseType::Punch ? 0.0f : 1.0f;
    return type == EaseType::Linear ? t : detail::EaseCurve(type, t);
}
/// The value between `start` and `end` at progress `t`; exactly `end` where the curve is 1.
[[nodiscard]] float Ease(EaseType type, float start, float end, float t);

/// The request name of a curve: "linear", "spring", "punch", "easeInQuad" ...
[[nodiscard]] const char* EaseName(EaseType type);
/// The curve of a request name, matched without regard to case.
[[nodiscard]] std::optional<EaseType> ParseEase(std::string_view name);

}  // namespace engine
