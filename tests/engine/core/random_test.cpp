// The engine's generator: a shake's three draws at once are the draws it made one by one.
#include "engine/core/random.h"

#include <gtest/gtest.h>

#include "engine/core/world.h"

using namespace engine;

namespace {

TEST(Random, SpreadDrawsWhatRangeWouldInTheSameOrder) {
    World world;
    // Reaches of nothing draw nothing, so the draws after them stay where they were.
    const float reaches[] = {0.5f, 0.0f, 2.0f, -1.0f, 0.125f};
    constexpr int kCount = 5;
    Random::InitState(42);
    float one[kCount];
    for (int i = 0; i < kCount; ++i)
        one[i] = reaches[i] > 0.0f ? Random::Range(-reaches[i], reaches[i]) : 0.0f;
    const float after = Random::Value();

    Random::InitState(42);
    float all[kCount];
    Random::Spread(reaches, all, kCount);
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(all[i], one[i]) << "draw " << i;
        EXPECT_LE(std::abs(all[i]), std::max(reaches[i], 0.0f)) << "draw " << i;
    }
    EXPECT_EQ(Random::Value(), after) << "as many numbers taken from the generator";
    EXPECT_NE(all[0], all[2]);
}

}  // namespace
