/*
 * Checks number and pattern formatting against exact strings, and rotation and colour maths within
 * small tolerances. One rotation test is stricter and compares results byte by byte with a product
 * written out in full. The tests share no state and can run in any order.
 */
#include "engine/core/format.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "engine/math/math.h"

using namespace engine;

TEST(Format, CompositePatterns) {
    struct Case {
        std::string got, want;
    };
    // A 00 format sets a least width: 1 becomes 01 but 100 keeps its digits, and the minus of -05
    // is not counted. Doubled braces print as single ones. An index with no argument, as in {3},
    // stays in the text as written.
    const Case cases[] = {
        {Format("Level_{0:00}", 1), "Level_01"},
        {Format("Level_{0:00}", 10), "Level_10"},
        {Format("Level_{0:00}", 100), "Level_100"},
        {Format("{0:00} : {1:00}", 2, 5), "02 : 05"},
        {Format("{0} FPS", 60), "60 FPS"},
        {Format("PROGRESS : {0}%", 99), "PROGRESS : 99%"},
        {Format("[{0}<{1}>] x", "Singleton", "KORVEN.Timer"), "[Singleton<KORVEN.Timer>] x"},
        {Format("{1}{0}", "a", "b"), "ba"},
        {Format("{{0}} {0}", 3), "{0} 3"},
        {Format("{3}", 1), "{3}"},
        {Format("{0:00}", -5), "-05"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, GeneralFloatIsShortestRoundTrip) {
    EXPECT_EQ(FormatFloat(3.0f), "3");
    EXPECT_EQ(FormatFloat(-2.0f), "-2");
    EXPECT_EQ(FormatFloat(0.0f), "0");
    // Negative zero loses its sign in text, so the two zeros look alike.
    EXPECT_EQ(FormatFloat(-0.0f), "0");
    EXPECT_EQ(FormatFloat(49.5f), "49.5");
    EXPECT_EQ(FormatFloat(0.1f), "0.1");
    // The text is the shortest that reads back as the same float, so the tail that 48.02 has in
    // binary does not show.
    EXPECT_EQ(FormatFloat(48.02f), "48.02");
    EXPECT_EQ(FormatFloat(1234567.0f), "1234567");
    EXPECT_EQ(FormatFloat(10.0f), "10") << "whole numbers with trailing zeros are written out";
    EXPECT_EQ(FormatFloat(-20.0f), "-20");
    EXPECT_EQ(FormatFloat(1500.0f), "1500");
    // Digits are written out up to 1e14, and 1e15 switches to the exponent form. Exponents have a
    // sign and at least two digits.
    EXPECT_EQ(FormatFloat(1e14f), "100000000000000");
    EXPECT_EQ(FormatFloat(1e15f), "1E+15");
    EXPECT_EQ(FormatFloat(1e-5f), "1E-05");
    EXPECT_EQ(FormatDouble(300.0), "300");
    EXPECT_EQ(FormatDouble(100.0), "100");
    // Compares with plain equality: the text must give back the very same float, including for
    // 1/3, which has no finite decimal form.
    for (float f : {0.3f, 1.0f / 3.0f, 48.0199966f, 1e-7f, 123456.789f}) {
        EXPECT_EQ(std::stof(FormatFloat(f)), f) << FormatFloat(f);
    }
}

TEST(Math, EulerRoundTripAndConventions) {
    // The x angle stays away from 90 degrees, where several sets of angles describe one turn and
    // reading them back would not have to give these.
    Quaternion q = EulerToQuaternion({30, 45, 60});
    Vector3 e = QuaternionToEuler(q);
    EXPECT_NEAR(e.x, 30, 1e-3);
    EXPECT_NEAR(e.y, 45, 1e-3);
    EXPECT_NEAR(e.z, 60, 1e-3);
    // +90 about y turns forward (+z) to the right (+x); +90 about x turns it down.
    Vector3 f = EulerToQuaternion({0, 90, 0}) * kForward;
    EXPECT_NEAR(f.x, 1, 1e-5);
    Vector3 d = EulerToQuaternion({90, 0, 0}) * kForward;
    EXPECT_NEAR(d.y, -1, 1e-5);
    Quaternion look = LookRotation({1, 0, 0});
    EXPECT_NEAR(QuaternionToEuler(look).y, 90, 1e-3);
}

// Euler angles turn about z, then x, then y (as the quaternion product y * x * z).
TEST(Math, EulerAnglesTurnAboutZThenXThenY) {
    // Covers an x of exactly 90, where the y and z turns share an axis, and 720.5, more than two
    // full turns.
    for (Vector3 degrees : {Vector3(30, 45, 60), Vector3(-85, 10, 170), Vector3(0, -85, 0),
                            Vector3(90, 0, -90), Vector3(720.5f, -33, 12), Vector3(0, 0, 0)}) {
        Quaternion expected =
            AngleAxis(degrees.y, kUp) * AngleAxis(degrees.x, kRight) * AngleAxis(degrees.z, kForward);
        Quaternion q = EulerToQuaternion(degrees);
        // A quaternion and its negative are the same turn, so the sign of the dot product is
        // dropped. A value of 1 means equal turns.
        EXPECT_NEAR(std::fabs(glm::dot(q, expected)), 1.0f, 1e-6f)
            << degrees.x << " " << degrees.y << " " << degrees.z;
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-6f);
    }
}

// A turn about one or two axes is the very turn the general product gives, bit for bit
// (signs of zero too): replays of spinning obstacles rely on it.
TEST(Math, TurnsAboutFewerAxesAreBitForBitTheGeneralOnes) {
    // The full product with no shortcut for zero angles. The order of the operations matters,
    // because regrouping them can change the last bit. The factor k turns degrees into half angles
    // in radians, so 90 becomes about 0.785.
    auto general = [](const Vector3& degrees) {
        const float k = 3.14159265358979323846f / 180.0f * 0.5f;
        const float hx = degrees.x * k, hy = degrees.y * k, hz = degrees.z * k;
        const float sx = std::sin(hx), cx = std::cos(hx), sy = std::sin(hy), cy = std::cos(hy);
        const float sz = std::sin(hz), cz = std::cos(hz);
        // The w part comes first in this constructor.
        return Quaternion(cx * cy * cz + sx * sy * sz, cy * sx * cz + cx * sy * sz,
                          cx * sy * cz - cy * sx * sz, cx * cy * sz - sx * sy * cz);
    };
    // Both zeros, values close to zero and full or larger turns are included, since these are
    // where a shortcut could differ in a sign or a last bit.
    const float angles[] = {0.0f,  -0.0f,  1e-30f,  -1e-7f, 0.25f,  -45.0f,
                            90.0f, 179.9f, -180.0f, 360.0f, 1234.5f};
    for (float a : angles)
        for (float b : {0.0f, -0.0f, 33.0f})
            for (Vector3 degrees :
                 {Vector3(a, 0.0f, b), Vector3(0.0f, a, -0.0f), Vector3(b, -0.0f, a), Vector3(a, b, 0.0f)}) {
                Quaternion got = EulerToQuaternion(degrees), want = general(degrees);
                // Compares bytes because == treats 0 and -0 as equal and would hide a changed
                // sign.
                EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0)
                    << degrees.x << " " << degrees.y << " " << degrees.z << ": " << got.w << " " << got.x
                    << " " << got.y << " " << got.z;
            }
}

TEST(Math, ColorEqualityTolerance) {
    // The extra parentheses keep the macro from splitting its argument at the commas inside the
    // braces. A difference of about 1e-6 counts as equal, one of 1e-3 does not.
    EXPECT_TRUE((Color{1, 0, 0, 1} == Color{1.000001f, 0, 0, 1}));
    EXPECT_FALSE((Color{1, 0, 0, 1} == Color{1.001f, 0, 0, 1}));
}
