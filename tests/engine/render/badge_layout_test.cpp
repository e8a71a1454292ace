// Badges that would cover each other are lifted clear, the nearest staying put.
#include "engine/render/badge_layout.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// The comparisons are strict, so rectangles that share only an edge count as apart.
bool Overlap(const Rect& a, const Rect& b) {
    return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
}

TEST(BadgeLayout, OverlappingBadgesStackAndTheNearestKeepsItsPlace) {
    struct Case {
        const char* name;
        std::vector<Rect> nearestFirst;
        std::vector<float> shifts;
    };
    const Case cases[] = {
        {"apart: nothing moves", {{0, 0, 10, 5}, {20, 0, 10, 5}}, {0, 0}},
        {"touching edges do not overlap", {{0, 0, 10, 5}, {10, 0, 10, 5}}, {0, 0}},
        {"one behind the other: lifted just above it", {{0, 0, 10, 5}, {4, 2, 10, 5}}, {0, 4}},
        {"a tower of three", {{0, 0, 10, 5}, {2, 1, 10, 5}, {1, 3, 10, 5}}, {0, 5, 9}},
        {"lifted past one, into another: past that too",
         {{0, 0, 10, 5}, {0, 7, 10, 5}, {0, 2, 10, 5}},
         {0, 0, 11}},
    };
    for (const Case& c : cases) {
        // The 1.0f is the gap left above a badge that is cleared: the second badge at y 2 goes to
        // 5 + 1 = 6, a shift of 4. In the last case the third badge first clears the one below to
        // y 6, where it would meet the badge spanning 7 to 12, so it ends at 13, a shift of 11.
        const std::vector<float> got = StackBadges(c.nearestFirst, 1.0f);
        ASSERT_EQ(got.size(), c.shifts.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_FLOAT_EQ(got[i], c.shifts[i]) << c.name << " #" << i;
        // Applies the shifts to a copy and tests each pair, so the expected numbers themselves are
        // proved to separate the badges.
        std::vector<Rect> drawn = c.nearestFirst;
        for (std::size_t i = 0; i < drawn.size(); ++i) drawn[i].y += got[i];
        for (std::size_t i = 0; i < drawn.size(); ++i)
            for (std::size_t j = i + 1; j < drawn.size(); ++j)
                EXPECT_FALSE(Overlap(drawn[i], drawn[j])) << c.name << ": " << i << " and " << j;
    }
}

}  // namespace
