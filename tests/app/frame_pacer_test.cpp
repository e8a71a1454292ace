#include "app/frame_pacer.h"

#include <cmath>

#include <gtest/gtest.h>

using crownrun::FramePacer;

namespace {

// Frames at `hz` for `seconds`, the k-th shown at start + k/hz plus an uneven wobble of
// up to `jitter` of a frame (as animation frames arrive); returns the steps owed.
long long StepsOver(FramePacer& pacer, double start, double hz, double seconds, double jitter,
                    int* most = nullptr) {
    long long steps = 0;
    const long long frames = std::llround(seconds * hz);
    for (long long k = 1; k <= frames; ++k) {
        const double wobble = k == frames ? 0.0 : jitter * std::sin(static_cast<double>(k) * 1.7) / hz;
        const int s = pacer.StepsFor(start + static_cast<double>(k) / hz + wobble);
        if (most && s > *most) *most = s;
        steps += s;
    }
    return steps;
}

}  // namespace

TEST(FramePacer, GameTimeKeepsSixtyStepsASecondAtAnyRefreshRate) {
    struct Case {
        double hz;
        double jitter;
        int mostInAFrame;  // what one frame of this rate may owe
    };
    const Case cases[] = {
        {60.0, 0.0, 1}, {120.0, 0.0, 1}, {144.0, 0.0, 1}, {30.0, 0.0, 2},
        {90.0, 0.0, 1}, {59.94, 0.0, 1}, {120.0, 0.3, 2}, {30.0, 0.3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hz << " Hz, jitter " << c.jitter);
        FramePacer pacer;
        EXPECT_EQ(pacer.StepsFor(100.0), 0);  // the first frame only starts the clock
        int most = 0;
        const long long steps = StepsOver(pacer, 100.0, c.hz, 10.0, c.jitter, &most);
        EXPECT_NEAR(static_cast<double>(steps), 600.0, 1.0);
        EXPECT_LE(most, c.mostInAFrame);
    }
}

TEST(FramePacer, AStallIsClampedNotReplayed) {
    FramePacer pacer(1.0 / 60.0, 4);
    (void)pacer.StepsFor(0.0);
    const long long before = StepsOver(pacer, 0.0, 60.0, 1.0, 0.0);
    EXPECT_NEAR(static_cast<double>(before), 60.0, 1.0);
    EXPECT_EQ(pacer.StepsFor(1.0 + 3.0), 4);  // three seconds without a frame
    // Afterwards the pace is the screen's again, with nothing of the stall left over.
    EXPECT_EQ(pacer.StepsFor(4.0 + 1.0 / 60.0), 1);
    const long long after = StepsOver(pacer, 4.0 + 1.0 / 60.0, 60.0, 1.0, 0.0);
    EXPECT_NEAR(static_cast<double>(after), 60.0, 1.0);
}

TEST(FramePacer, RestartForgetsThePause) {
    FramePacer pacer;
    (void)pacer.StepsFor(0.0);
    (void)StepsOver(pacer, 0.0, 60.0, 1.0, 0.0);
    pacer.Restart();
    EXPECT_EQ(pacer.StepsFor(30.0), 0);  // half a minute hidden: nothing owed
    EXPECT_EQ(pacer.StepsFor(30.0 + 1.0 / 30.0), 2);
}

TEST(FramePacer, AClockThatGoesBackOwesNothing) {
    FramePacer pacer;
    (void)pacer.StepsFor(5.0);
    EXPECT_EQ(pacer.StepsFor(4.0), 0);
    EXPECT_EQ(pacer.StepsFor(4.0 + 1.0 / 60.0), 1);
}
