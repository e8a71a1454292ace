// The picture keeps the Screen's proportions in any framebuffer, and window pixels map
// back to Screen points through the same bars.
#include <cmath>

#include <gtest/gtest.h>

#include "engine/render/renderer.h"
#include "engine/ui/screen.h"

using namespace engine;

namespace {

const Vector2 kReference{1080.0f, 1920.0f};

TEST(Letterbox, ThePictureKeepsItsProportionsCentred) {
    struct Case {
        const char* name;
        int width, height;
        Viewport expected;
    };
    // The tighter side sets the scale and the rest is split into two equal bars. At 1000 x 960 the
    // height binds: 960 * 1080 / 1920 = 540 wide, leaving (1000 - 540) / 2 = 230 on each side. At
    // 1920 x 1080 the exact width of 607.5 becomes 608 whole pixels.
    const Case cases[] = {
        {"the reference's own shape", 540, 960, {0, 0, 540, 960}},
        {"a wider window: bars left and right", 1000, 960, {230, 0, 540, 960}},
        {"a taller window: bars above and below", 540, 1200, {0, 120, 540, 960}},
        {"a landscape desktop window", 1920, 1080, {656, 0, 608, 1080}},
    };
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
    // Framebuffer pixels count y downwards and Screen points upwards, so row 960 is y 0. The
    // picture's own edge still counts as inside.
    ASSERT_TRUE(FramebufferToScreen(v, 960, kReference, {230.0f, 960.0f}, p)) << "bottom left of the picture";
    EXPECT_NEAR(p.x, 0.0f, 1e-3f);
    EXPECT_NEAR(p.y, 0.0f, 1e-3f);
    // x is (500 - 230) / 540 * 1080 = 540, and y is (960 - 240) / 960 * 1920 = 1440.
    ASSERT_TRUE(FramebufferToScreen(v, 960, kReference, {500.0f, 240.0f}, p));
    EXPECT_NEAR(p.x, 540.0f, 1e-3f) << "the middle column";
    EXPECT_NEAR(p.y, 1440.0f, 1e-3f) << "a quarter from the top, y up";
    EXPECT_FALSE(FramebufferToScreen(v, 960, kReference, {100.0f, 480.0f}, p)) << "on the left bar";
    EXPECT_FALSE(FramebufferToScreen(v, 960, kReference, {900.0f, 480.0f}, p)) << "on the right bar";
}

TEST(Letterbox, APortraitScreenFromNineBySixteenToNineByTwentyOneFillsWithoutBars) {
    struct Case {
        const char* name;
        int width, height;
        Vector2 screen;
        bool bars;
    };
    // The screen stays 1080 wide and its height follows the window, held between 1920 and 2520:
    // 1080 * 2532 / 1170 gives 2337, while 800 x 2400 would need 3240 and is cut to 2520, which
    // brings the bars back.
    const Case cases[] = {
        {"the reference's own shape", 540, 960, kReference, false},
        {"19.5:9, most phones (390 x 844 CSS pixels at 3)", 1170, 2532, {1080.0f, 2337.0f}, false},
        {"21:9", 900, 2100, {1080.0f, 2520.0f}, false},
        {"taller than 21:9 is held there", 800, 2400, {1080.0f, 2520.0f}, true},
        {"wider than 9:16", 1000, 960, kReference, true},
        {"landscape keeps its bars", 1920, 1080, kReference, true},
        {"no framebuffer yet", 0, 0, kReference, false},
    };
    for (const Case& c : cases) {
        const Vector2 screen = Screen::FittedTo(c.width, c.height);
        EXPECT_EQ(screen.x, c.screen.x) << c.name;
        EXPECT_EQ(screen.y, c.screen.y) << c.name;
        // Without a framebuffer only the fallback to the reference size is checked; there is no
        // shape to fit a viewport to.
        if (c.width <= 0) continue;
        const Viewport v = LetterboxViewport(c.width, c.height, screen);
        // One pixel of slack, because the screen height is a whole number: 2337 points scaled to
        // 1170 pixels across come to 2531.75, just short of 2532.
        const bool bars = v.width < c.width - 1 || v.height < c.height - 1;
        EXPECT_EQ(bars, c.bars) << c.name << ": " << v.width << " x " << v.height;
    }
}

TEST(Letterbox, ATallerPictureKeepsTheReferencesWidthOfTheWorld) {
    const float reference = 1080.0f / 1920.0f;
    const float fov = 60.0f;
    // Half the width seen at unit distance: the tangent of half the vertical angle times the
    // aspect. Dividing by 360 both halves the angle and turns degrees into radians.
    auto halfWidth = [](float verticalFov, float aspect) {
        return std::tan(verticalFov * 3.14159265f / 360.0f) * aspect;
    };
    EXPECT_FLOAT_EQ(PortraitFieldOfView(fov, reference), fov) << "the reference's shape draws as set";
    EXPECT_FLOAT_EQ(PortraitFieldOfView(fov, 16.0f / 9.0f), fov) << "so does landscape (with its bars)";
    for (float aspect : {1080.0f / 2337.0f, 9.0f / 21.0f}) {
        // At 9:21 the tangent must grow by the ratio of the aspects, 0.5625 / 0.4286, which widens
        // 60 degrees to about 74.3.
        const float widened = PortraitFieldOfView(fov, aspect);
        EXPECT_GT(widened, fov) << "more above and below";
        EXPECT_NEAR(halfWidth(widened, aspect), halfWidth(fov, reference), 1e-5f) << "the same across";
    }
}

}  // namespace
