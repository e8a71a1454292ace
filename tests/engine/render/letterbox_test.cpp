// The picture keeps the Screen's proportions in any framebuffer, and window pixels map
// back to Screen points through the same bars.
#include <gtest/gtest.h>

#include "engine/render/renderer.h"

using namespace engine;

namespace {

// Checks the two halves of letterboxing against each other: LetterboxViewport fits a 1080 x 1920
// picture into a framebuffer, and the viewport it returns is what FramebufferToScreen needs to
// turn a window pixel into a Screen point.
const Vector2 kReference{1080.0f, 1920.0f};

TEST(Letterbox, ThePictureKeepsItsProportionsCentred) {
    struct Case {
        const char* name;
        int width, height;
        Viewport expected;
    };
    const Case cases[] = {
        {"the reference's own shape", 540, 960, {0, 0, 540, 960}},
        {"a wider window: bars left and right", 1000, 960, {230, 0, 540, 960}},
        {"a taller window: bars above and below", 540, 1200, {0, 120, 540, 960}},
        {"a landscape desktop window", 1920, 1080, {656, 0, 608, 1080}},
    };
    // The tighter side sets the scale and the other side's surplus is split: 1920 x 1080 gives
    // 1080 / 1920 = 0.5625, a width of 607.5 rounded to 608, and (1920 - 608) / 2 = 656.
    for (const Case& c : cases) {
        const Viewport v = LetterboxViewport(c.width, c.height, kReference);
        EXPECT_EQ(v.x, c.expected.x) << c.name;
        EXPECT_EQ(v.y, c.expected.y) << c.name;
        EXPECT_EQ(v.width, c.expected.width) << c.name;
        EXPECT_EQ(v.height, c.expected.height) << c.name;
    }
}

TEST(Letterbox, WindowPixelsBecomeScreenPointsAndBarsTakeNone) {
    const Viewport v = LetterboxViewport(1000, 960, kReference);  // bars of 230 on each side
    Vector2 p;
    ASSERT_TRUE(FramebufferToScreen(v, 960, kReference, {230.0f, 960.0f}, p)) << "bottom left of the picture";
    EXPECT_NEAR(p.x, 0.0f, 1e-3f);
    EXPECT_NEAR(p.y, 0.0f, 1e-3f);
    // Window y runs down and Screen y up: (500 - 230) / 540 * 1080 = 540 and (960 - 240) / 960 *
    // 1920 = 1440.
    ASSERT_TRUE(FramebufferToScreen(v, 960, kReference, {500.0f, 240.0f}, p));
    EXPECT_NEAR(p.x, 540.0f, 1e-3f) << "the middle column";
    EXPECT_NEAR(p.y, 1440.0f, 1e-3f) << "a quarter from the top, y up";
    EXPECT_FALSE(FramebufferToScreen(v, 960, kReference, {100.0f, 480.0f}, p)) << "on the left bar";
    EXPECT_FALSE(FramebufferToScreen(v, 960, kReference, {900.0f, 480.0f}, p)) << "on the right bar";
}

}  // namespace
