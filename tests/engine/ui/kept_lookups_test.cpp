// Canvases, graphics and touch pads keep the components they look up between frames;
// a change of the hierarchy (a component added or removed, an object moved) shows at once.
#include <gtest/gtest.h>

#include "engine/platform/touch_pad.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/image.h"
#include "tests/engine/ui/ui_scene.h"

using namespace engine;
using test_support::UiScene;

namespace {

TEST(KeptLookups, AGraphicMovedToAnotherCanvasFollowsThatCanvas) {
    UiScene ui;
    GameObject* hidden = GameObject::Create("Hidden", ui.scene);
    hidden->AddComponent<RectTransform>();
    hidden->AddComponent<Canvas>()->SetEnabled(false);
    Image* image = ui.Element("Icon", nullptr, {100, 100})->gameObject()->AddComponent<Image>();
    ui.Frame();
    ASSERT_TRUE(image->IsDrawn());
    // No frame runs between this move and the checks, so the graphic must find its new canvas when
    // asked and not at the next step.
    image->transform()->SetParent(hidden->transform());
    EXPECT_EQ(image->canvas(), hidden->GetComponent<Canvas>());
    EXPECT_FALSE(image->IsDrawn()) << "under a disabled canvas now";
    image->transform()->SetParent(ui.canvasObject->transform());
    EXPECT_TRUE(image->IsDrawn());
}

TEST(KeptLookups, ACanvasSeesAScalerAddedOrRemovedAndACanvasAboveIt) {
    UiScene ui;  // 540 x 960: half the reference
    GameObject* plain = GameObject::Create("Plain", ui.scene);
    plain->AddComponent<RectTransform>();
    Canvas* canvas = plain->AddComponent<Canvas>();
    // With no scaler, one unit is one pixel. This frame gives the canvas the chance to keep that
    // answer before the scaler arrives.
    ui.Frame();
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.0f);
    EXPECT_TRUE(canvas->isRootCanvas());
    auto* scaler = plain->AddComponent<CanvasScaler>();
    // The reference resolution is left at its default, which gives 540 / 1080 = 0.5.
    scaler->SetUiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 0.5f);
    // Destroyed at once, so the next read must already fall back to 1 and not touch the removed
    // scaler.
    DestroyImmediate(scaler);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.0f);
    plain->transform()->SetParent(ui.canvasObject->transform());
    EXPECT_FALSE(canvas->isRootCanvas()) << "nested in the overlay canvas";
}

TEST(KeptLookups, APadSeesTheSwitchOfAnImageAddedAfterItsFirstRead) {
    UiScene ui;
    auto* pad = ui.Element("TouchPad", nullptr, {800, 600})->gameObject()->AddComponent<TouchPad>();
    ui.Frame();
    TouchPad::SetAxisOverride("Horizontal", 0.5f);
    // This first read happens while the pad has no image, and a pad without one counts as switched
    // on.
    EXPECT_FLOAT_EQ(TouchPad::GetAxis("Horizontal"), 0.5f);
    Image* image = pad->gameObject()->AddComponent<Image>();
    image->SetEnabled(false);
    EXPECT_FLOAT_EQ(TouchPad::GetAxis("Horizontal"), 0.0f) << "the image is the game's switch";
    DestroyImmediate(image);
    EXPECT_FLOAT_EQ(TouchPad::GetAxis("Horizontal"), 0.5f);
    // Overrides are set on the class and not on one pad, so they would carry over into later tests
    // if left in place.
    TouchPad::ClearAxisOverrides();
}

}  // namespace
