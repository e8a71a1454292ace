/*
 * Checks the ease curves as plain functions of progress: their ends, their values half way, their
 * symmetry and their overshoot, then the form that runs between a start and an end value. Exact
 * comparisons are used where a caller relies on landing on a value, and small tolerances
 * elsewhere. One test compares the exponential curves bit by bit with pow over a sweep of floats.
 * The last one takes the curves' names through EaseName and ParseEase and back.
 */
#include "engine/tween/ease.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Relies on the curves being numbered from 0 to kEaseTypeCount - 1 without gaps.
EaseType TypeAt(int i) { return static_cast<EaseType>(i); }

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOneExceptPunchWhichComesBack) {
    for (int i = 0; i < kEaseTypeCount; ++i) {
        EaseType type = TypeAt(i);
        SCOPED_TRACE(EaseName(type));
        EXPECT_EQ(Ease(type, 0.0f), 0.0f);
        EXPECT_EQ(Ease(type, 1.0f), type == EaseType::Punch ? 0.0f : 1.0f);
        EXPECT_EQ(Ease(type, -0.5f), 0.0f) << "progress is clamped";
        // Progress past the end gives the value at 1, which for Punch is 0.
        EXPECT_EQ(Ease(type, 1.5f), Ease(type, 1.0f));
        // Near the ends the curves meet their pinned values, so there is no jump.
        EXPECT_NEAR(Ease(type, 1e-6f), 0.0f, 0.01f);
        EXPECT_NEAR(Ease(type, 1.0f - 1e-6f), type == EaseType::Punch ? 0.0f : 1.0f, 0.01f);
    }
}

TEST(Ease, CurvesGiveTheStandardValuesAtHalfWay) {
    struct Case {
        EaseType type;
        float expected;
    };
    // The values follow from the curves' formulas at 0.5: in-quart is 0.5^4 = 0.0625, out-quint 1
    // - 0.5^5 = 0.96875, in-expo 2^(10 * (0.5 - 1)) = 0.03125. An out curve mirrors its in curve,
    // so such a pair adds up to 1, as 0.765625 and 0.234375 do for bounce.
    const Case cases[] = {
        {EaseType::Linear, 0.5f},
        {EaseType::EaseInQuad, 0.25f},
        {EaseType::EaseOutQuad, 0.75f},
        {EaseType::EaseInOutQuad, 0.5f},
        {EaseType::EaseInCubic, 0.125f},
        {EaseType::EaseOutCubic, 0.875f},
        {EaseType::EaseInQuart, 0.0625f},
        {EaseType::EaseOutQuint, 1.0f - 0.03125f},
        {EaseType::EaseInSine, 1.0f - std::sqrt(0.5f)},
        {EaseType::EaseOutSine, std::sqrt(0.5f)},
        {EaseType::EaseInExpo, 0.03125f},
        {EaseType::EaseOutExpo, 0.96875f},
        {EaseType::EaseInOutExpo, 0.5f},
        {EaseType::EaseInCirc, 1.0f - std::sqrt(0.75f)},
        {EaseType::EaseOutCirc, std::sqrt(0.75f)},
        {EaseType::EaseOutBounce, 0.765625f},
        {EaseType::EaseInBounce, 0.234375f},
        {EaseType::EaseInOutBounce, 0.5f},
        {EaseType::EaseInBack, -0.0876975f},
        {EaseType::EaseOutBack, 1.0876975f},
        {EaseType::EaseOutElastic, 1.015625f},
        {EaseType::EaseInElastic, -0.015625f},
    };
    for (const Case& c : cases) EXPECT_NEAR(Ease(c.type, 0.5f), c.expected, 1e-5f) << EaseName(c.type);
}

TEST(Ease, InOutCurvesAreSymmetricAboutTheMiddle) {
    // Symmetric means f(t) + f(1 - t) = 1: in-out-quad gives 0.02 at 0.1 and 0.98 at 0.9.
    const EaseType inOut[] = {EaseType::EaseInOutQuad,   EaseType::EaseInOutCubic,  EaseType::EaseInOutQuart,
                              EaseType::EaseInOutQuint,  EaseType::EaseInOutSine,   EaseType::EaseInOutExpo,
                              EaseType::EaseInOutCirc,   EaseType::EaseInOutBounce, EaseType::EaseInOutBack,
                              EaseType::EaseInOutElastic};
    for (EaseType type : inOut)
        for (float t : {0.1f, 0.2f, 0.35f, 0.45f})
            EXPECT_NEAR(Ease(type, t) + Ease(type, 1.0f - t), 1.0f, 1e-4f) << EaseName(type) << " at " << t;
}

TEST(Ease, SpringOvershootsAndPunchJoltsThenSettles) {
    float springPeak = 0.0f, punchPeak = 0.0f;
    // Samples 0.01 to 0.99; the pinned ends would tell nothing about the peaks.
    for (int i = 1; i < 100; ++i) {
        springPeak = std::max(springPeak, Ease(EaseType::Spring, i / 100.0f));
        punchPeak = std::max(punchPeak, Ease(EaseType::Punch, i / 100.0f));
    }
    EXPECT_GT(springPeak, 1.0f);
    EXPECT_GT(punchPeak, 0.5f) << "the jolt reaches well out";
    EXPECT_LE(punchPeak, 1.0f);
    EXPECT_LT(Ease(EaseType::Punch, 0.22f), 0.0f) << "it swings back past the start";
    EXPECT_NEAR(Ease(EaseType::Punch, 0.95f), 0.0f, 0.01f);
}

TEST(Ease, StartEndFormLandsExactlyOnTheEnd) {
    // In-quad is 0.25 half way, so 10 + (20 - 10) * 0.25 = 12.5.
    EXPECT_FLOAT_EQ(Ease(EaseType::EaseInQuad, 10.0f, 20.0f, 0.5f), 12.5f);
    // Compared exactly, since start + (end - start) in floats can miss the end by a last bit.
    EXPECT_EQ(Ease(EaseType::Linear, 0.1f, 0.7f, 1.0f), 0.7f);
    EXPECT_EQ(Ease(EaseType::EaseOutExpo, 0.3f, -8.9f, 1.0f), -8.9f);
    // Punch is back at 0 when it ends, so this form returns the start value.
    EXPECT_EQ(Ease(EaseType::Punch, 0.3f, -8.9f, 1.0f), 0.3f);
}

// Replays and recorded traces rely on the curves giving the same bits on every build:
// the exponential ones are 2 to the power of ten times the progress, as pow gives it.
TEST(Ease, ExponentialCurvesGiveTheBitsOfPowOfTwo) {
    volatile float two = 2.0f;  // keeps the compiler from rewriting pow
    auto pow2 = [&](float x) { return std::pow(static_cast<float>(two), x); };
    // A spread of about a million floats over (0, 1), the smallest ones included.
    for (std::uint32_t bits = 1; bits < 0x3F800000u; bits += 997) {
        float t;
        std::memcpy(&t, &bits, sizeof t);
        // ASSERT stops at the first mismatch, where EXPECT could print about a million.
        ASSERT_EQ(Ease(EaseType::EaseOutExpo, t), 1.0f - pow2(-10.0f * t)) << t;
        ASSERT_EQ(Ease(EaseType::EaseInExpo, t), pow2(10.0f * (t - 1.0f))) << t;
        // Each half is a squeezed expo curve: at t = 0.25 the first gives 2^-5 / 2 = 0.015625.
        float inOut = t < 0.5f ? pow2(10.0f * (2.0f * t - 1.0f)) / 2.0f
                               : 1.0f - pow2(-10.0f * (2.0f * t - 1.0f)) / 2.0f;
        ASSERT_EQ(Ease(EaseType::EaseInOutExpo, t), inOut) << t;
    }
}

TEST(Ease, NamesAreMatchedInAnyCase) {
    for (int i = 0; i < kEaseTypeCount; ++i) EXPECT_EQ(ParseEase(EaseName(TypeAt(i))), TypeAt(i));
    EXPECT_EQ(ParseEase("EASEOUTEXPO"), EaseType::EaseOutExpo);
    EXPECT_EQ(ParseEase("easeoutbounce"), EaseType::EaseOutBounce);
    EXPECT_EQ(ParseEase("Linear"), EaseType::Linear);
    // The beginning of several names is not a name itself.
    EXPECT_FALSE(ParseEase("easeOut"));
    EXPECT_FALSE(ParseEase(""));
}

}  // namespace
