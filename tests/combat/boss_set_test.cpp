/*
 * Spawns boss sets through the shared combat fixture and checks which template lands on which
 * spawn point, which count it shows, and what is logged when the data is short or wrong. Templates
 * are drawn from the global random generator, so the first test replays the draw from the same
 * seed to know the result beforehand. The remaining tests pin down two kinds of failure: a set
 * that cannot fill its points spawns nobody, while a missing count or attack range becomes 0 with
 * an error.
 */
#include <set>

#include <gtest/gtest.h>

#include "combat/combat_fixture.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "foundation/utility.h"

using namespace engine;

namespace {

class BossSetTest : public combat_test::CombatFixture {};

TEST_F(BossSetTest, SpawnsDistinctTemplatesInDrawOrderWithTheirCounts) {
    const std::vector<Vector3> points = {{-2, 0, 3}, {0, 0, 5}, {2, 0, 3}};
    for (unsigned long long seed : {1ull, 2ull, 3ull, 4ull, 5ull, 6ull}) {
        Random::InitState(seed);
        std::vector<int> expected = KORVEN::Utility::GetRandomIntegers(0, kKinds, 3);
        // Seeding again rewinds the generator, so the set has to draw the same three numbers. This
        // works only while nothing in MakeBossSet uses the generator before the draw.
        Random::InitState(seed);
        // Sets from earlier seeds are not destroyed, so each one gets its own place, from z = 10
        // to z = 60. The turn of 30 degrees makes the rotation check below mean something.
        BossSet* set =
            MakeBossSet(Vector3(0.0f, 0.0f, 10.0f * static_cast<float>(seed)), points, {12, 34, 56}, 30.0f);
        std::vector<Boss*> bosses = BossesOf(*set);
        ASSERT_EQ(bosses.size(), 3u) << "seed " << seed;
        ASSERT_EQ(set->NumberOfSpawnedBoss(), 3);
        std::set<int> kinds;
        const int counts[] = {12, 34, 56};
        for (int i = 0; i < 3; ++i) {
            Boss* boss = bosses[static_cast<std::size_t>(i)];
            SCOPED_TRACE("seed " + std::to_string(seed) + " boss " + std::to_string(i));
            EXPECT_EQ(set->GetBoss(i), boss) << "in spawn-point order";
            // Draws count from 0 and _bossIndex from 1: a draw of 0 must give boss kind 1. The
            // attack range lookup below subtracts the 1 again.
            EXPECT_EQ(boss->_bossIndex, expected[static_cast<std::size_t>(i)] + 1)
                << "the template drawn for this point";
            kinds.insert(boss->_bossIndex);
            EXPECT_EQ(boss->_health, counts[i]);
            EXPECT_EQ(Shown(*boss->gameObject()), std::to_string(counts[i]));
            Vector3 spawn = set->_spawnPoints[static_cast<std::size_t>(i)]->position();
            EXPECT_LT(glm::distance(boss->transform()->position(), spawn), 1e-4f);
            EXPECT_NEAR(glm::dot(boss->transform()->rotation(), set->transform()->rotation()), 1.0f, 1e-5f)
                << "turned like the set";
            EXPECT_EQ(boss->transform()->parent(), set->transform());
            EXPECT_FLOAT_EQ(boss->AttackRange(),
                            f.gc->_atackRange[static_cast<std::size_t>(boss->_bossIndex - 1)]);
        }
        EXPECT_EQ(kinds.size(), 3u) << "no template twice";
    }
}

TEST_F(BossSetTest, ASetThatCannotGiveEverySpawnPointItsOwnTemplateSpawnsNothing) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::vector<const char*> errors;
    };
    // The cases share one fixture and run in order, so each sets up its own templates: the second
    // leaves the list empty, and the third has to refill it before it clears an entry. The listed
    // errors must appear, but further ones are not ruled out.
    const std::vector<Case> cases = {
        {"more spawn points than templates",
         [this] {
             UseKinds({4, 5});
         },
         {"GetRandomIntegers: 3 distinct values were asked for, but [0, 2) holds only 2",
          "BossSet 'BossSet': 3 spawn points but only 2 boss templates in _allBoss; no boss is spawned."}},
        {"no templates at all",
         [this] { UseKinds({}); },
         {"BossSet 'BossSet': 3 spawn points but only 0 boss templates in _allBoss; no boss is spawned."}},
        {"a template that is gone",
         [this] {
             UseKinds({1, 2, 3});
             f.gc->_allBoss[1] = Ref<GameObject>();  // three points draw all three
         },
         {"of _allBoss is missing or has no Boss; no boss is spawned."}},
    };
    float z = 10.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // A fresh capture for each case keeps an earlier case's message from satisfying a later
        // one.
        LogCapture log;
        BossSet* set = MakeBossSet(Vector3(0.0f, 0.0f, z), {{-2, 0, 3}, {0, 0, 3}, {2, 0, 3}}, {1, 2, 3});
        z += 10.0f;
        // This holds for the third case too, where two of the three templates are usable: there is
        // no partly filled set.
        EXPECT_TRUE(BossesOf(*set).empty());
        for (const char* error : c.errors) EXPECT_TRUE(log.Contains(LogLevel::Error, error)) << error;
    }
}

TEST_F(BossSetTest, MissingCountsAreZeroAndReported) {
    // The capture has to exist before the set is made, because the error is logged during
    // spawning.
    LogCapture log;
    BossSet* set = MakeBossSet(Vector3(0.0f, 0.0f, 10.0f), {{-2, 0, 3}, {0, 0, 3}, {2, 0, 3}}, {7});
    EXPECT_TRUE(log.Contains(
        LogLevel::Error,
        "BossSet 'BossSet': _bossHealth holds 1 counts for 3 bosses; the missing counts are 0."));
    std::vector<Boss*> bosses = BossesOf(*set);
    ASSERT_EQ(bosses.size(), 3u);
    EXPECT_EQ(Shown(*bosses[0]->gameObject()), "7");
    EXPECT_EQ(Shown(*bosses[1]->gameObject()), "0");
    EXPECT_EQ(bosses[2]->_health, 0);
}

TEST_F(BossSetTest, GetBossOutsideTheListIsARangeError) {
    BossSet* set = MakeBossSet(Vector3(0.0f, 0.0f, 10.0f), {{-2, 0, 3}, {2, 0, 3}}, {1, 2});
    // With two bosses the valid indices are 0 and 1, so 2 is the first one past the end. A
    // negative index must be refused as well.
    for (int i : {2, -1}) {
        LogCapture log;
        EXPECT_EQ(set->GetBoss(i), nullptr);
        EXPECT_TRUE(log.Contains(LogLevel::Error, "BossSet 'BossSet': GetBoss(" + std::to_string(i) +
                                                      ") is out of range; the set holds 2 bosses."));
    }
}

TEST_F(BossSetTest, ABossKindOutsideTheAttackRangeTableHasRangeZero) {
    // These are the nearest values outside the valid range of 1 to 8, one on each side.
    for (int kind : {0, 9}) {
        // The index is changed on the template before the set spawns, so the clone starts out with
        // it. Offering only this kind makes the draw certain.
        templates[2]->GetComponent<Boss>()->_bossIndex = kind;
        UseKinds({3});
        LogCapture log;
        BossSet* set = MakeBossSet(Vector3(0.0f, 0.0f, 10.0f), {{0, 0, 3}}, {5});
        std::vector<Boss*> bosses = BossesOf(*set);
        ASSERT_EQ(bosses.size(), 1u);
        EXPECT_FLOAT_EQ(bosses[0]->AttackRange(), 0.0f);
        EXPECT_TRUE(
            log.Contains(LogLevel::Error, "Boss 'Boss3(Clone)': _bossIndex " + std::to_string(kind) +
                                              " lies outside _atackRange (1 to 8); its attack range is 0."));
        // Both rounds build at the same place, so the first set is removed, and a frame run,
        // before the next is made.
        Destroy(set->gameObject());
        f.Frame();
    }
}

}  // namespace
