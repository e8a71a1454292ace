/*
 * Checks a slider's value rules, how the value is drawn on its fill rectangle, and how the pointer
 * sets it. The fixture puts a 256-unit slider on a half-scale canvas and records notifications in
 * `changes`. Value and fill checks read the result straight after a setter, while pointer input
 * needs a frame to arrive.
 */
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "tests/engine/ui/ui_scene.h"

using namespace engine;
using test_support::UiScene;

namespace {

struct SliderTest : ::testing::Test {
    UiScene ui;
    RectTransform* area = ui.Element("NewItem", nullptr, {256, 256});
    Slider* slider = area->gameObject()->AddComponent<Slider>();
    RectTransform* fill = ui.Element("FillImage", area, {0, 0});
    std::vector<float> changes;

    void SetUp() override {
        // Anchors over the whole area with zero extra size make the fill cover the slider until a
        // value is shown.
        fill->SetAnchorMin({0, 0});
        fill->SetAnchorMax({1, 1});
        slider->onValueChanged().AddListener([this](float v) { changes.push_back(v); });
    }
};

TEST_F(SliderTest, ValueIsClampedToTheRangeAndRoundedForWholeNumbers) {
    struct Case {
        float min, max;
        bool whole;
        float set, expected;
    };
    const Case cases[] = {
        {0, 100, false, 150, 100}, {0, 100, false, -5, 0},    {0, 100, false, 99.7f, 99.7f},
        {0, 100, true, 12.6f, 13}, {0, 100, true, 12.4f, 12}, {-1, 1, false, 0.25f, 0.25f},
    };
    // One slider goes through all the cases, so each case sets range and rounding anew before the
    // value.
    for (const Case& c : cases) {
        slider->SetMinValue(c.min);
        slider->SetMaxValue(c.max);
        slider->SetWholeNumbers(c.whole);
        slider->SetValue(c.set);
        EXPECT_FLOAT_EQ(slider->value(), c.expected) << "set " << c.set << " in [" << c.min << ", " << c.max << "]";
    }
}

TEST_F(SliderTest, FilledImageOnTheFillRectShowsTheNormalisedValue) {
    auto* image = fill->gameObject()->AddComponent<Image>();
    image->SetType(Image::Type::Filled);
    image->SetFillMethod(Image::FillMethod::Vertical);
    slider->SetDirection(Slider::Direction::BottomToTop);
    slider->SetFillRect(fill);
    slider->SetMaxValue(100);
    slider->SetValue(30);
    // 30 of 100 is 0.3. The drawn height is 256 * 0.3 = 76.8 units, starting at the bottom edge,
    // which is -128 from the centred pivot.
    EXPECT_FLOAT_EQ(image->fillAmount(), 0.3f);
    EXPECT_EQ(fill->anchorMax(), Vector2(1, 1)) << "a filled image is revealed, not resized";
    // The drawn part is the lower 30 % of the picture.
    Image::Geometry g = image->DrawnGeometry();
    EXPECT_FLOAT_EQ(g.rect.height, 256 * 0.3f);
    EXPECT_FLOAT_EQ(g.rect.y, -128.0f);
    EXPECT_FLOAT_EQ(g.uv.w, 0.3f);
    slider->SetValue(250);
    EXPECT_FLOAT_EQ(image->fillAmount(), 1.0f);
}

TEST_F(SliderTest, PlainFillRectIsStretchedUpToTheValue) {
    slider->SetFillRect(fill);
    slider->SetValue(0.25f);
    EXPECT_FLOAT_EQ(fill->anchorMax().x, 0.25f);
    EXPECT_FLOAT_EQ(fill->rect().width, 64.0f);
    // The new direction alone moves the anchors, with no new value set: the fill now runs from 1 -
    // 0.25 = 0.75 to 1.
    slider->SetDirection(Slider::Direction::RightToLeft);
    EXPECT_FLOAT_EQ(fill->anchorMin().x, 0.75f);
    EXPECT_FLOAT_EQ(fill->anchorMax().x, 1.0f);
}

TEST_F(SliderTest, ChangesNotifyOnceAndOnlyWhenTheValueMoves) {
    slider->SetMaxValue(100);
    slider->SetValue(40);
    slider->SetValue(40);
    slider->SetValueWithoutNotify(60);
    slider->SetMaxValue(50);  // pulls the value into the new range
    // The second 40 changes nothing and 60 is set silently, so only 40 and the pull from 60 down
    // to 50 are recorded.
    EXPECT_EQ(changes, (std::vector<float>{40, 50}));
    EXPECT_FLOAT_EQ(slider->normalizedValue(), 1.0f);
}

TEST_F(SliderTest, InteractableSliderFollowsThePointer) {
    area->gameObject()->AddComponent<Image>();  // what the pointer hits
    ui.Frame();
    // The slider is 128 px wide on screen, centred at (270, 480).
    Input::FeedPointerDown(270.0f - 64.0f + 32.0f, 480.0f);
    ui.Frame();
    // The press is 32 pixels from the left edge of a 128-pixel slider: 32 / 128 = 0.25.
    EXPECT_NEAR(slider->value(), 0.25f, 1e-4f);
    Input::FeedPointerMove(270.0f + 64.0f, 480.0f);
    ui.Frame();
    EXPECT_NEAR(slider->value(), 1.0f, 1e-4f);
    Input::FeedPointerUp(270.0f, 480.0f);
    ui.Frame();
    slider->SetInteractable(false);
    // Setting the value from code still works; only the pointer is shut out. The press below is at
    // the left edge, which would otherwise give 0.
    slider->SetValue(0.5f);
    Input::FeedPointerDown(270.0f - 64.0f, 480.0f);
    ui.Frame();
    EXPECT_FLOAT_EQ(slider->value(), 0.5f) << "not interactable: the pointer changes nothing";
}

}  // namespace
