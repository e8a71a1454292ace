/*
 * Checks how anchors, pivot, size and anchored position combine into a rectangle, both in the
 * element's own units and in screen pixels. The `Layout` tests hang elements under one panel on a
 * half-scale canvas, change a setting and compare the result at once, without stepping a frame.
 * The last test takes the same kind of placement through a scene file and a copied object.
 */
#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/core/scene_format.h"
#include "engine/core/world.h"
#include "engine/ui/rect_transform.h"
#include "tests/engine/ui/ui_scene.h"

using namespace engine;
using test_support::UiScene;

namespace {

// The tolerance absorbs float rounding from scaling and moving between spaces; `what` tells which
// of several similar checks failed.
void ExpectRect(const Rect& actual, const Rect& expected, const std::string& what) {
    constexpr float kTolerance = 1e-3f;
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
    EXPECT_NEAR(actual.width, expected.width, kTolerance) << what;
    EXPECT_NEAR(actual.height, expected.height, kTolerance) << what;
}

// On a 540 x 960 screen the 1080 x 1920 canvas is drawn at half size. The panel is
// 400 x 200 units at (100, -200) from the canvas centre: screen (220, 330) to (420, 430).
struct Layout : ::testing::Test {
    UiScene ui;
    // The centre lands at (270 + 100 / 2, 480 - 200 / 2) = (320, 380), which the tests below use
    // as their pixel origin for children.
    RectTransform* panel = ui.Element("Panel", nullptr, {400.0f, 200.0f}, {100.0f, -200.0f});
};

TEST_F(Layout, PanelSitsOnTheScaledCanvas) {
    // A local rectangle is measured from the pivot, so a centred pivot puts the lower left corner
    // at minus half the size.
    ExpectRect(ui.canvas->rectTransform()->rect(), {-540.0f, -960.0f, 1080.0f, 1920.0f}, "canvas rect in units");
    ExpectRect(ui.canvas->rectTransform()->ScreenRectangle(), {0.0f, 0.0f, 540.0f, 960.0f}, "canvas covers the screen");
    ExpectRect(panel->ScreenRectangle(), {220.0f, 330.0f, 200.0f, 100.0f}, "panel");
}

TEST_F(Layout, AnchorsPivotAndSizeGiveTheRectangle) {
    struct Case {
        const char* name;
        Vector2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
        Rect local;   // in the element's own space
        Rect screen;  // pixels
    };
    // Size is the anchor span plus `sizeDelta`. For the inset case that is 400 - 20 = 380 by 200 -
    // 40 = 160 units, or 190 x 80 pixels. For the top right case the pivot sits 10 units in from
    // the panel's corner, at pixel (415, 425), and the 30 x 15 box reaches down and left from
    // there to (385, 410).
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {10, 20}, {-50, -25, 100, 50}, {300, 377.5f, 50, 25}},
        {"bottom left", {0, 0}, {0, 0}, {0, 0}, {100, 50}, {5, 5}, {0, 0, 100, 50}, {222.5f, 332.5f, 50, 25}},
        {"stretched, inset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -40}, {0, 0}, {-190, -80, 380, 160}, {225, 340, 190, 80}},
        {"top right", {1, 1}, {1, 1}, {1, 1}, {60, 30}, {-10, -10}, {-60, -30, 60, 30}, {385, 410, 30, 15}},
        {"wide strip, pivot at its foot", {0, 0.5f}, {1, 0.5f}, {0.5f, 0}, {0, 40}, {0, 10}, {-200, 0, 400, 40},
         {220, 385, 200, 20}},
    };
    for (const Case& c : cases) {
        RectTransform* child = ui.Element(c.name, panel, {0, 0});
        child->SetAnchorMin(c.anchorMin);
        child->SetAnchorMax(c.anchorMax);
        child->SetPivot(c.pivot);
        child->SetSizeDelta(c.sizeDelta);
        child->SetAnchoredPosition(c.anchoredPosition);
        ExpectRect(child->rect(), c.local, std::string(c.name) + " rect");
        ExpectRect(child->ScreenRectangle(), c.screen, std::string(c.name) + " on screen");
        // Reading the position back shows that working out the rectangles has not shifted it.
        EXPECT_NEAR(child->anchoredPosition().x, c.anchoredPosition.x, 1e-3f) << c.name;
        EXPECT_NEAR(child->anchoredPosition().y, c.anchoredPosition.y, 1e-3f) << c.name;
    }
}

TEST_F(Layout, StretchedChildFollowsItsParentAndKeepsItsChildrenPlaced) {
    RectTransform* fill = ui.Element("Fill", panel, {0, 0});
    fill->SetAnchorMin({0, 0});
    fill->SetAnchorMax({1, 1});
    fill->SetOffsetMin({10, 10});
    // Offsets are the distances of the corners from their anchors, so 10 and -10 leave a margin of
    // 10 units on each side: 400 - 20 = 380 wide.
    fill->SetOffsetMax({-10, -10});
    RectTransform* corner = ui.Element("Corner", fill, {20, 20});
    corner->SetAnchorMin({0, 0});
    corner->SetAnchorMax({0, 0});
    corner->SetAnchoredPosition({15, 15});
    ExpectRect(fill->rect(), {-190, -90, 380, 180}, "fill before");

    // The panel grows about its centred pivot, so its screen centre stays at (320, 380) and its
    // left edge moves to 320 - 150 = 170.
    panel->SetSizeDelta({600, 300});
    ExpectRect(panel->ScreenRectangle(), {170, 305, 300, 150}, "panel after");
    ExpectRect(fill->rect(), {-290, -140, 580, 280}, "fill after");
    ExpectRect(fill->ScreenRectangle(), {175, 310, 290, 140}, "fill stays 10 units inside");
    EXPECT_NEAR(fill->offsetMin().x, 10.0f, 1e-3f);
    EXPECT_NEAR(fill->offsetMax().y, -10.0f, 1e-3f);
    // The corner piece keeps its place from the fill's bottom-left corner: 15 units in.
    ExpectRect(corner->ScreenRectangle(), {175 + 2.5f, 310 + 2.5f, 10, 10}, "corner");

    // The anchors still span the panel's 600 units, so a width of 100 is stored as a `sizeDelta`
    // of -500.
    fill->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 100);
    EXPECT_NEAR(fill->rect().width, 100.0f, 1e-3f);
    EXPECT_NEAR(fill->sizeDelta().x, 100.0f - 600.0f, 1e-3f);
}

TEST_F(Layout, ReparentingKeepsLocalOrWorldPlacementAsAsked) {
    auto* loose = GameObject::Create("Loose", ui.scene)->AddComponent<RectTransform>();
    loose->SetSizeDelta({40, 40});
    loose->SetAnchoredPosition({30, 40});
    // With false the anchored position keeps its numbers and is now read from the panel's centre,
    // so the element moves on screen.
    loose->SetParent(panel, false);
    EXPECT_NEAR(loose->anchoredPosition().x, 30.0f, 1e-3f);
    EXPECT_NEAR(loose->anchoredPosition().y, 40.0f, 1e-3f);
    ExpectRect(loose->ScreenRectangle(), {320 + 15 - 10, 380 + 20 - 10, 20, 20}, "local placement kept");

    Rect before = loose->ScreenRectangle();
    // With true the screen place is kept and the anchored position is worked out again: the
    // panel's own 100 units plus 30 give 130 from the canvas centre.
    loose->SetParent(ui.canvasObject->transform(), true);
    ExpectRect(loose->ScreenRectangle(), before, "world placement kept");
    EXPECT_NEAR(loose->anchoredPosition().x, 100.0f + 30.0f, 1e-3f);
}

TEST_F(Layout, MovingThroughTheTransformMovesTheAnchoredPosition) {
    RectTransform* child = ui.Element("Child", panel, {10, 10});
    child->SetPosition({300.0f, 400.0f, 0.0f});  // screen pixels under an overlay canvas
    // A pixel is two units here: 20 pixels left of the panel's centre becomes -40 units.
    EXPECT_NEAR(child->anchoredPosition().x, (300.0f - 320.0f) * 2.0f, 1e-3f);
    EXPECT_NEAR(child->anchoredPosition().y, (400.0f - 380.0f) * 2.0f, 1e-3f);
    // The child is 5 pixels wide, so it covers x 297.5 to 302.5; 302 is just inside and 310 is
    // outside.
    EXPECT_TRUE(child->ContainsScreenPoint({302.0f, 398.0f}));
    EXPECT_FALSE(child->ContainsScreenPoint({310.0f, 400.0f}));
}

TEST_F(Layout, RotatedElementIsHitInsideItsTurnedRectangle) {
    RectTransform* bar = ui.Element("Bar", panel, {200, 20});
    bar->SetLocalEulerAngles({0.0f, 0.0f, 90.0f});  // now tall and thin on screen
    ExpectRect(bar->ScreenRectangle(), {315, 330, 10, 100}, "turned");
    // Both points tell the turned shape from the unturned one. Flat, the bar would cover x
    // 270..370 and y 375..385, so it would miss this point and contain the next.
    EXPECT_TRUE(bar->ContainsScreenPoint({320.0f, 425.0f}));
    EXPECT_FALSE(bar->ContainsScreenPoint({360.0f, 380.0f}));
}

TEST(RectTransformData, SceneFieldsAndCopiesGiveTheSameRectangle) {
    // The process id keeps test runs in parallel from writing to the same file.
    std::string file = ::testing::TempDir() + "/rect_transform_scene_" + std::to_string(::getpid()) + ".json";
    {
        // The stream lives in its own block so that the file is flushed and closed before it is
        // loaded.
        std::ofstream out(file);
        out << R"({"objects": [
          {"name": "Canvas", "components": [
             {"type": "RectTransform"}, {"type": "Canvas"},
             {"type": "CanvasScaler", "fields": {"uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1080, 1920]}}],
           "children": [
             {"name": "Bar", "id": "bar", "components": [{"type": "RectTransform", "fields": {
                "sizeDelta": [600, 80], "pivot": [0, 1], "anchorMin": [0, 1], "anchorMax": [0, 1],
                "anchoredPosition": [40, -60]}}]}]}]})";
    }
    // There is no `UiScene` here to set and restore the screen size, so the test does both itself.
    Screen::SetSize(540, 960);
    {
        World world;
        Scene& scene = world.CreateScene("S");
        ASSERT_TRUE(LoadSceneFile(file, scene));
        GameObject* canvas = scene.roots().at(0).get();
        auto* bar = dynamic_cast<RectTransform*>(canvas->transform()->Find("Bar"));
        // The cast gives null both when no child is found and when its transform is a plain one.
        ASSERT_NE(bar, nullptr);
        // Top-left corner 40 units in and 60 down from the canvas's top-left corner.
        ExpectRect(bar->ScreenRectangle(), {20, 960 - 30 - 40, 300, 40}, "from the file");
        GameObject* copy = Instantiate(*bar->gameObject(), canvas->transform());
        auto* copied = dynamic_cast<RectTransform*>(copy->transform());
        ASSERT_NE(copied, nullptr);
        ExpectRect(copied->ScreenRectangle(), bar->ScreenRectangle(), "copy");
        EXPECT_EQ(copied->pivot(), Vector2(0.0f, 1.0f));
    }
    Screen::SetSize(Screen::kDefaultWidth, Screen::kDefaultHeight);
    std::remove(file.c_str());
}

}  // namespace
