/*
 * Checks how the scaler turns a screen size into a scale, and how a canvas applies that scale to
 * the rectangles under it. The scaler tests call ScaleFor on a bare object with no scene, while
 * the canvas tests build a UiScene, step frames and read results back in screen pixels. Screen
 * size and safe insets are shared through Screen, beyond any one scene. UiScene's destructor puts
 * the default size back, and the test that sets insets clears them itself.
 */
#include "engine/ui/canvas_scaler.h"

#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "tests/engine/ui/ui_scene.h"

using namespace engine;
using test_support::UiScene;

namespace {

TEST(CanvasScaler, ScaleForAScreen) {
    using Mode = CanvasScaler::ScaleMode;
    using Match = CanvasScaler::ScreenMatchMode;
    struct Case {
        const char* name;
        Mode mode;
        Match match;
        float matchWidthOrHeight;
        Vector2 screen;
        float scale;
    };
    // The scale comes from two ratios to the 1080 x 1920 reference. A 2160 x 1920 screen gives 2
    // by width and 1 by height: Expand takes the smaller, Shrink the larger, and a match of 0.5
    // averages their logarithms, 2^0.5 or about 1.414 rather than 1.5.
    const Case cases[] = {
        {"half-size phone", Mode::ScaleWithScreenSize, Match::MatchWidthOrHeight, 0.0f, {540, 960}, 0.5f},
        {"reference phone", Mode::ScaleWithScreenSize, Match::MatchWidthOrHeight, 0.0f, {1080, 1920}, 1.0f},
        {"taller phone by width", Mode::ScaleWithScreenSize, Match::MatchWidthOrHeight, 0.0f, {1080, 2400}, 1.0f},
        {"taller phone by height", Mode::ScaleWithScreenSize, Match::MatchWidthOrHeight, 1.0f, {1080, 2400}, 1.25f},
        {"halfway on a log scale", Mode::ScaleWithScreenSize, Match::MatchWidthOrHeight, 0.5f, {2160, 1920},
         std::sqrt(2.0f)},
        {"expand fits the reference", Mode::ScaleWithScreenSize, Match::Expand, 0.0f, {2160, 1920}, 1.0f},
        {"shrink fills the screen", Mode::ScaleWithScreenSize, Match::Shrink, 0.0f, {2160, 1920}, 2.0f},
        {"constant pixel size", Mode::ConstantPixelSize, Match::MatchWidthOrHeight, 0.0f, {540, 960}, 1.0f},
    };
    for (const Case& c : cases) {
        // A fresh scaler for each row keeps one case's settings out of the next.
        CanvasScaler scaler;
        scaler.SetUiScaleMode(c.mode);
        scaler.SetReferenceResolution({1080, 1920});
        scaler.SetScreenMatchMode(c.match);
        scaler.SetMatchWidthOrHeight(c.matchWidthOrHeight);
        EXPECT_NEAR(scaler.ScaleFor(c.screen), c.scale, 1e-4f) << c.name;
    }
}

TEST(CanvasScaler, ConstantPixelSizeUsesItsFactorAndNeverFoldsAway) {
    // No mode is set here, so this also relies on constant pixel size being the default.
    CanvasScaler scaler;
    scaler.SetScaleFactor(2.0f);
    EXPECT_FLOAT_EQ(scaler.ScaleFor({540, 960}), 2.0f);
    // A factor of zero would collapse the whole canvas to nothing, so it reads as 1.
    scaler.SetScaleFactor(0.0f);
    EXPECT_FLOAT_EQ(scaler.ScaleFor({540, 960}), 1.0f);
}

TEST(Canvas, FollowsTheScreenAtTheNextFrame) {
    UiScene ui(540, 960);
    RectTransform* box = ui.Element("Box", nullptr, {200, 100}, {0, 400});
    // The scale is already right before any frame has run.
    EXPECT_FLOAT_EQ(ui.canvas->scaleFactor(), 0.5f);
    Rect half = box->ScreenRectangle();
    EXPECT_FLOAT_EQ(half.width, 100.0f);
    // Screen y grows upwards: the parent's centre is at 960 / 2 = 480, and the 400 unit offset
    // shrinks to 200 pixels at scale 0.5.
    EXPECT_FLOAT_EQ(half.center().y, 480.0f + 200.0f);

    Screen::SetSize(1080, 1920);
    ui.Frame();
    EXPECT_FLOAT_EQ(ui.canvas->scaleFactor(), 1.0f);
    Rect full = ui.canvas->rectTransform()->ScreenRectangle();
    EXPECT_FLOAT_EQ(full.width, 1080.0f);
    EXPECT_FLOAT_EQ(full.height, 1920.0f);
    EXPECT_FLOAT_EQ(box->ScreenRectangle().width, 200.0f);
    EXPECT_FLOAT_EQ(box->ScreenRectangle().center().y, 960.0f + 400.0f);
}

TEST(Canvas, LaysOutInsideTheScreensSafeArea) {
    UiScene ui(1080, 2340);  // a 19.5:9 phone, its notch 120 deep, its home bar 60
    ui.Frame();
    // A button anchored at the top right corner, another at the bottom.
    RectTransform* corner = ui.Element("Corner", nullptr, {200, 100});
    corner->SetAnchorMin({1, 1});
    corner->SetAnchorMax({1, 1});
    // With a centre pivot, an offset of half the 200 x 100 size puts the top and right edges
    // exactly on the anchor corner.
    corner->SetAnchoredPosition({-100, -50});
    RectTransform* bottom = ui.Element("Bottom", nullptr, {400, 100});
    bottom->SetAnchorMin({0.5f, 0});
    bottom->SetAnchorMax({0.5f, 0});
    bottom->SetAnchoredPosition({0, 50});
    ui.Frame();
    EXPECT_FLOAT_EQ(corner->ScreenRectangle().yMax(), 2340.0f) << "without insets, at the very edge";
    Screen::SetSafeInsets({0, 0, 120, 60});
    ui.Frame();
    EXPECT_FLOAT_EQ(corner->ScreenRectangle().yMax(), 2340.0f - 120.0f) << "below the notch";
    EXPECT_FLOAT_EQ(corner->ScreenRectangle().xMax(), 1080.0f);
    EXPECT_FLOAT_EQ(bottom->ScreenRectangle().yMin(), 60.0f) << "above the home bar";
    // Width matching gives 1080 / 1080 = 1; the insets move the layout area but don't enter the
    // scale.
    EXPECT_FLOAT_EQ(ui.canvas->scaleFactor(), 1.0f) << "the same size as before";
    // Insets that would leave nothing are held to half of each side; negatives read as 0.
    Screen::SetSafeInsets({-5, 0, 3000, 3000});
    // Read without a frame in between, so the limit applies as soon as the insets are set: top and
    // bottom together take 1170 of the 2340.
    EXPECT_FLOAT_EQ(Screen::safeArea().height, 1170.0f);
    EXPECT_FLOAT_EQ(Screen::safeArea().x, 0.0f);
    Screen::SetSafeInsets({});
}

TEST(Canvas, WorldSpaceCanvasKeepsItsOwnPlacement) {
    UiScene ui(540, 960);
    auto* badge = GameObject::Create("Badge", ui.scene);
    auto* rt = badge->AddComponent<RectTransform>();
    auto* canvas = badge->AddComponent<Canvas>();
    canvas->SetRenderMode(Canvas::RenderMode::WorldSpace);
    rt->SetLocalPosition({3, 4, 5});
    rt->SetSizeDelta({2, 1});
    // Two frames, so that a later layout pass overwriting the placement would show as well as the
    // first.
    ui.Frame();
    ui.Frame();
    EXPECT_EQ(rt->localPosition(), Vector3(3, 4, 5));
    EXPECT_EQ(rt->sizeDelta(), Vector2(2, 1));
    // The badge has no scaler of its own and doesn't pick up the 0.5 of the scene's overlay
    // canvas.
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.0f);
}

TEST(Canvas, WithoutARectTransformItSaysSoOnce) {
    UiScene ui;
    // Capturing starts before the canvas is added, so the error is caught whether it is logged
    // then or during a frame.
    LogCapture capture;
    auto* plain = GameObject::Create("Plain", ui.scene);
    plain->AddComponent<Canvas>();
    ui.Frame();
    ui.Frame();
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "Canvas on 'Plain' needs a RectTransform."));
    // The count spans both frames and the whole scene, so a repeat or any unrelated error fails it
    // too.
    EXPECT_EQ(capture.Count(LogLevel::Error), 1);
}

}  // namespace
