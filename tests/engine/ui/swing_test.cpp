// Swing: the start screen's hand moves side to side about where it was laid out, and
// keeps moving while the game's clock stands still.
#include "engine/ui/swing.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "tests/engine/ui/ui_scene.h"

using namespace engine;

namespace {

TEST(Swing, GoesTheWholeDistanceEitherSideAndBackWhileTimeIsStopped) {
    test_support::UiScene ui;
    RectTransform* hand = ui.Element("Hand", nullptr, {100, 100}, {40, 300});
    auto* swing = hand->gameObject()->AddComponent<Swing>();
    swing->distance = 150.0f;
    swing->period = 1.0f;
    Time::SetTimeScale(0.0f);  // the start screen's world before the run
    float lowest = 1e9f, highest = -1e9f;
    for (int frame = 0; frame < 60; ++frame) {
        ui.Frame();
        const Vector2 at = hand->anchoredPosition();
        EXPECT_FLOAT_EQ(at.y, 300.0f);
        lowest = std::min(lowest, at.x);
        highest = std::max(highest, at.x);
    }
    Time::SetTimeScale(1.0f);
    EXPECT_NEAR(lowest, 40.0f - 150.0f, 3.0f);
    EXPECT_NEAR(highest, 40.0f + 150.0f, 3.0f);
    // Two whole periods after its first frame, it is back where it started.
    for (int frame = 0; frame < 61; ++frame) ui.Frame();
    EXPECT_NEAR(hand->anchoredPosition().x, 40.0f, 2.0f);
}

}  // namespace
