/*
 * Drives a touch pad through fed pointer and key events and checks the axis values that come out.
 * Input takes effect in two steps: an event is fed to Input, then a UI frame runs, and after that
 * the axis is read by name through TouchPad or Input. The fixture builds a scene with one pad and
 * wraps feeding and frame together, so a test can't read an axis before the pad has seen the
 * event. Scripted overrides and key states sit outside the pad object, which is why the tests undo
 * them.
 */
#include <gtest/gtest.h>

#include "engine/platform/input.h"
#include "engine/platform/touch_pad.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "tests/engine/ui/ui_scene.h"

using namespace engine;
using test_support::UiScene;

namespace {

// On a 540 x 960 screen (half the 1080 x 1920 canvas) the pad covers screen x 70..470,
// y 80..380; 100 canvas units of drag (50 px) give a full axis.
struct Pad : ::testing::Test {
    UiScene ui;
    RectTransform* rect = ui.Element("TouchPad", nullptr, {800, 600}, {0, -500});
    Image* image = rect->gameObject()->AddComponent<Image>();
    TouchPad* pad = rect->gameObject()->AddComponent<TouchPad>();
    // The pad's middle in screen pixels: canvas (540, 960 - 500) halved.
    const Vector2 center{270, 230};

    void SetUp() override {
        pad->SetRange(100);
        // The dead zone is a share of the range: 0.1 of 100 canvas units is 10 units, or 5 px of
        // drag on this screen.
        pad->SetDeadZone(0.1f);
        ui.Frame();
    }
    // Overrides are set through static calls, not on the pad, so they are cleared here to keep one
    // test's values out of the next.
    void TearDown() override { TouchPad::ClearAxisOverrides(); }

    void Press(Vector2 at) {
        Input::FeedPointerDown(at.x, at.y);
        ui.Frame();
    }
    void MoveTo(Vector2 at) {
        Input::FeedPointerMove(at.x, at.y);
        ui.Frame();
    }
    void Release() {
        // Lifts the pointer where it last was, so the release itself adds no movement.
        Input::FeedPointerUp(Input::pointerPosition().x, Input::pointerPosition().y);
        ui.Frame();
    }
    static float Horizontal() { return TouchPad::GetAxis("Horizontal"); }
};

TEST_F(Pad, AxisFollowsTheDragWithADeadZoneAndClamps) {
    Press(center);
    EXPECT_TRUE(pad->isPressed());
    EXPECT_FLOAT_EQ(Horizontal(), 0.0f);
    struct Case {
        float dx, dy, horizontal, vertical;
    };
    // Offsets are in screen pixels, two canvas units each. The dead zone works on each axis by
    // itself and doesn't rescale what is beyond it: {5, -4} is 10 and -8 units, so horizontal
    // reads 0.1 while vertical stays 0. In the last case -600 units clamp to -1, and -60 units
    // give -0.6.
    const Case cases[] = {
        {25, 0, 0.5f, 0},    // 50 canvas units
        {-25, 10, -0.5f, 0.2f},
        {4, 0, 0, 0},        // 8 units: inside the dead zone
        {5, -4, 0.1f, 0},    // 10 units: just out of it
        {300, 600, 1, 1},    // far past the pad's own edge: still the same drag
        {-300, -30, -1, -0.6f},
    };
    for (const Case& c : cases) {
        // Measured from the press point, not from the previous move, so the cases don't build on
        // each other.
        MoveTo(center + Vector2(c.dx, c.dy));
        EXPECT_NEAR(Horizontal(), c.horizontal, 1e-5f) << c.dx << ", " << c.dy;
        EXPECT_NEAR(TouchPad::GetAxis("Vertical"), c.vertical, 1e-5f) << c.dx << ", " << c.dy;
        EXPECT_NEAR(Input::GetAxis("Horizontal"), c.horizontal, 1e-5f) << "through Input";
    }
    Release();
    EXPECT_FLOAT_EQ(Horizontal(), 0.0f);
    EXPECT_FALSE(pad->isPressed());
}

TEST_F(Pad, OnlyADragThatStartsOnThePadCounts) {
    // y 700 is above the pad's top edge at 380. The 50 px move that follows would give a full axis
    // if the drag counted.
    Press({270, 700});
    MoveTo({320, 700});
    EXPECT_FLOAT_EQ(Horizontal(), 0.0f);
    Release();
    // A button lying over the pad takes the press instead.
    RectTransform* cover = ui.Element("Cover", nullptr, {200, 200}, {0, -500});
    cover->gameObject()->AddComponent<Image>();
    cover->gameObject()->AddComponent<Button>();
    ui.Frame();
    Press(center);
    MoveTo(center + Vector2(25, 0));
    EXPECT_FLOAT_EQ(Horizontal(), 0.0f);
}

TEST_F(Pad, ReadsZeroWhileItsImageIsDisabledOrItsObjectInactive) {
    Press(center);
    MoveTo(center + Vector2(25, 0));
    ASSERT_FLOAT_EQ(Horizontal(), 0.5f);
    // Takes effect in the middle of a drag and without another frame.
    image->SetEnabled(false);
    EXPECT_FLOAT_EQ(Horizontal(), 0.0f);
    Input::FeedKeyDown(Key::Right);
    ui.Frame();
    EXPECT_FLOAT_EQ(Horizontal(), 0.0f) << "keys are off too";
    Input::FeedKeyUp(Key::Right);
    Release();
    // Pressed while the image is still off. Turning it on afterwards must not adopt a drag that is
    // already under way.
    Press(center);
    image->SetEnabled(true);
    MoveTo(center + Vector2(25, 0));
    EXPECT_FLOAT_EQ(Horizontal(), 0.0f) << "a press while it was off was never taken";
    Release();
    rect->gameObject()->SetActive(false);
    EXPECT_FLOAT_EQ(Horizontal(), 0.0f);
}

TEST_F(Pad, ArrowKeysSteerHorizontally) {
    struct Case {
        bool left, right, keyboard;
        float expected;
    };
    // Both keys together cancel to 0; the last case holds Right with keyboard steering off.
    const Case cases[] = {{false, true, true, 1}, {true, false, true, -1}, {true, true, true, 0}, {false, true, false, 0}};
    for (const Case& c : cases) {
        pad->SetKeyboardSteering(c.keyboard);
        if (c.left) Input::FeedKeyDown(Key::Left);
        if (c.right) Input::FeedKeyDown(Key::Right);
        ui.Frame();
        EXPECT_FLOAT_EQ(Horizontal(), c.expected) << c.left << c.right << c.keyboard;
        EXPECT_FLOAT_EQ(TouchPad::GetAxis("Vertical"), 0.0f);
        // Lifts both keys whichever were pressed, so no key stays down into the next case.
        Input::FeedKeyUp(Key::Left);
        Input::FeedKeyUp(Key::Right);
        ui.Frame();
    }
}

TEST_F(Pad, AScriptedOverrideDrivesTheAxisUntilCleared) {
    TouchPad::SetAxisOverride("Horizontal", 0.4f);
    EXPECT_FLOAT_EQ(Horizontal(), 0.4f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.4f);
    // Overrides are held to -1..1 as drags are.
    TouchPad::SetAxisOverride("Horizontal", -3.0f);
    EXPECT_FLOAT_EQ(Horizontal(), -1.0f);
    image->SetEnabled(false);
    EXPECT_FLOAT_EQ(Horizontal(), 0.0f) << "the game's switch still counts";
    image->SetEnabled(true);
    TouchPad::ClearAxisOverride("Horizontal");
    EXPECT_FLOAT_EQ(Horizontal(), 0.0f);
    TouchPad::SetAxisOverride("Horizontal", 0.4f);
    {
        // The inner scope matters: the second scene must be gone before the last check, which
        // expects the first scene's 0.4 and not the -0.7 set in here.
        UiScene other;
        RectTransform* otherRect = other.Element("TouchPad", nullptr, {800, 600}, {0, -500});
        otherRect->gameObject()->AddComponent<Image>();
        otherRect->gameObject()->AddComponent<TouchPad>();
        other.Frame();
        EXPECT_FLOAT_EQ(Horizontal(), 0.0f) << "a new world starts without overrides";
        TouchPad::SetAxisOverride("Horizontal", -0.7f);
    }
    EXPECT_FLOAT_EQ(Horizontal(), 0.4f) << "another world's overrides never reach this one";
}

TEST_F(Pad, RenamedAxesAndCopiesKeepTheirSettings) {
    pad->SetHorizontalAxis("Steer");
    GameObject* copy = Instantiate(*rect->gameObject(), ui.canvasObject->transform());
    auto* copied = copy->GetComponent<TouchPad>();
    EXPECT_EQ(copied->horizontalAxis(), "Steer");
    EXPECT_FLOAT_EQ(copied->range(), 100.0f);
    EXPECT_FLOAT_EQ(copied->deadZone(), 0.1f);
    TouchPad::SetAxisOverride("Steer", 0.5f);
    EXPECT_FLOAT_EQ(TouchPad::GetAxis("Steer"), 0.5f);
    // No pad answers to the old name after the rename, so it reads 0.
    EXPECT_FLOAT_EQ(Horizontal(), 0.0f);
}

}  // namespace
