/*
 * Checks three groups of shared constants and helpers: animator trigger identifiers,
 * stored-preference keys and the picking of distinct random integers. The groups share no objects
 * of their own. Where the frequency of draws is counted, the generator starts from a fixed seed,
 * so the result repeats from run to run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/anim/hash.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/prefs/prefs.h"
#include "foundation/animator_params.h"
#include "foundation/player_prefs_key.h"
#include "foundation/utility.h"

using namespace engine;
using KORVEN::AnimatorParams;
using KORVEN::Utility;

TEST(AnimatorParams, IdentifiersAreTheAnimatorHashesOfTheTriggerNames) {
    const std::pair<int, const char*> table[] = {
        {AnimatorParams::RUN, "Run"},       {AnimatorParams::JUMP, "Jump"},     {AnimatorParams::HIGHJUMP, "HighJump"},
        {AnimatorParams::ROLL, "Roll"},     {AnimatorParams::KICK, "Kick"},     {AnimatorParams::WIN, "Win"},
        {AnimatorParams::BOXING, "Boxing"}, {AnimatorParams::INJURED, "Injured"}, {AnimatorParams::FIGHT, "Fight"},
    };
    // The set catches two triggers sharing one identifier, which the name-by-name comparison would
    // let pass if their hashes collided.
    std::set<int> distinct;
    for (auto [id, name] : table) {
        EXPECT_EQ(id, StringToHash(name)) << name;
        distinct.insert(id);
    }
    EXPECT_EQ(distinct.size(), std::size(table));
}

TEST(StoredKeys, AbsentKeysReadAsZero) {
    PlayerPrefs::Install(CreateMemoryPrefsStore());
    EXPECT_EQ(PlayerPrefs::GetInt(KORVEN::PlayerPrefsKey::LEVEL_INDEX), 0);
    EXPECT_EQ(PlayerPrefs::GetInt(KORVEN::PlayerPrefsKey::GAMEPLAY_COUNT), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("Coins"), 0);
}

TEST(GetRandomIntegers, DistinctValuesInDrawingOrder) {
    Random::InitState(7);
    // The upper bound is excluded, so five values from 0 to 5 use up the range and must be a
    // permutation of 0 to 4.
    auto all = Utility::GetRandomIntegers(0, 5, 5);
    auto sorted = all;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(Utility::GetRandomIntegers(0, 5, 0).empty());
    EXPECT_TRUE(Utility::GetRandomIntegers(0, 5, -3).empty());
    EXPECT_EQ(Utility::GetRandomIntegers(3, 4, 1), (std::vector<int>{3}));
    // The first draw is uniform over the whole range.
    Random::InitState(11);
    int counts[4] = {};
    for (int i = 0; i < 4000; ++i) counts[Utility::GetRandomIntegers(0, 4, 2)[0]]++;
    // Each of the four values should lead about 4000 / 4 = 1000 times; 150 is over five standard
    // deviations of about 27.
    for (int c : counts) EXPECT_NEAR(c, 1000, 150);
}

TEST(GetRandomIntegers, TooManyValuesLogsAndReturnsTheWholeRange) {
    LogCapture log;
    auto values = Utility::GetRandomIntegers(10, 13, 5);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "GetRandomIntegers"));
    // Sorted because the order is not part of this check. The excluded 13 leaves three values
    // where five were asked for.
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<int>{10, 11, 12}));
    EXPECT_TRUE(Utility::GetRandomIntegers(5, 5, 1).empty());
}
