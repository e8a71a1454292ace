/*
 * Sends a character, or a crate, through the trigger volume of a boss set and checks what the
 * encounter does. Where a character takes part, the set is built first, because MakePlayer already
 * starts the run; frames are then stepped until _isPlayerStoped marks the entry. The results are
 * read from shared state: local positions of the bosses, ignored collider pairs, triggers left set
 * on the animator and tweens counted on the camera's object. Later phases are awaited through
 * flags with a time limit, so no test depends on the exact frame of a hit.
 */
#include <gtest/gtest.h>

#include "combat/combat_fixture.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"
#include "engine/tween/tween.h"
#include "foundation/animator_params.h"

using namespace engine;
using KORVEN::AnimatorParams;

namespace {

class BossTriggerTest : public combat_test::CombatFixture {
protected:
    Collider* PlayerCollider(Player* p) { return p->GetComponent<Collider>(); }
    bool Ignored(Player* p, Boss* boss) {
        return Physics::GetIgnoreCollision(*PlayerCollider(p), *boss->_collider);
    }
    // Maps the Euler angle onto the range -180 to 180, so that it can be compared with a negative
    // framing angle: 275 becomes -85, while 180 itself stays 180.
    float Yaw() const {
        float y = camera->transform()->eulerAngles().y;
        return y > 180.0f ? y - 360.0f : y;
    }
};

TEST_F(BossTriggerTest, EntryStopsTheRunFramesTheActionSceneAndStepsTheNearestBossForward) {
    // The set is turned, so "forward along its parent's z" is not the world's z.
    BossSet* set = MakeBossSet(Vector3(0.0f, 0.0f, 10.0f), {{0, 0, 3}, {0, 0, 6}}, {50, 60}, 20.0f);
    Player* player = MakePlayer(5.0f, Vector3(0.0f, 0.0f, 8.0f));
    std::vector<Boss*> bosses = BossesOf(*set);
    ASSERT_EQ(bosses.size(), 2u);
    // World positions are taken before the entry, since the chosen boss is moved by the time the
    // wait below returns.
    Vector3 chosenBefore = bosses[0]->transform()->position();
    Vector3 otherBefore = bosses[1]->transform()->position();
    // At speed 5 this covers about half a unit, from z 8 to 8.5, well short of the volume around z
    // 10.
    f.Run(0.1f);
    EXPECT_FALSE(player->_isPlayerStoped) << "still running up to the trigger";
    EXPECT_FALSE(Ignored(player, bosses[0]));

    ASSERT_TRUE(RunUntil([&] { return player->_isPlayerStoped; }, 2.0f));
    EXPECT_EQ(Tween::Count(*camera->gameObject()), 2) << "the action-scene turn and offset";
    EXPECT_LT(glm::distance(bosses[0]->transform()->localPosition(), Vector3(0, 0, 4)), 1e-5f);
    // The local step of one unit in z, from 3 to 4, comes out in the world turned by the set's 20
    // degrees: about (0.34, 0, 0.94).
    Vector3 step = bosses[0]->transform()->position() - chosenBefore;
    EXPECT_LT(glm::distance(step, set->transform()->rotation() * Vector3(0, 0, 1)), 1e-4f);
    EXPECT_LT(glm::distance(bosses[1]->transform()->position(), otherBefore), 1e-5f) << "the other stays";
    EXPECT_TRUE(Ignored(player, bosses[0])) << "boxing: the character and the boss do not collide";
    EXPECT_TRUE(Ignored(player, bosses[1]));
    EXPECT_TRUE(player->_anim->IsTriggerSet(AnimatorParams::BOXING));
    EXPECT_FALSE(player->_anim->IsTriggerSet(AnimatorParams::KICK));

    f.Run(0.4f);
    EXPECT_NEAR(Yaw(), -85.0f, 1e-3f);
    EXPECT_LT(Time::timeScale(), 0.2f) << "slow motion once the turn is over";
}

TEST_F(BossTriggerTest, TheCharactersClipEventReturnsTheCameraByName) {
    MakeBossSet(Vector3(0.0f, 0.0f, 10.0f), {{0, 0, 3}}, {10});
    Player* player = MakePlayer(30.0f, Vector3(0.0f, 0.0f, 9.0f));
    // Read before the entry, because the framing turns the camera and the end of the test compares
    // with this value.
    const float startYaw = Yaw();
    ASSERT_TRUE(RunUntil([&] { return player->_isPlayerStoped; }, 2.0f));
    ASSERT_TRUE(RunUntil([&] { return !player->_isPlayerStoped; }, 30.0f));
    ASSERT_NEAR(Yaw(), -85.0f, 1e-3f);
    // The character's animator has no controller and so plays no clip; the test sends the event by
    // its method name, as a clip would.
    EXPECT_TRUE(player->gameObject()->SendMessage("CallOnCompleteAction"));
    ASSERT_TRUE(RunUntil([&] { return Tween::Count(*camera->gameObject()) == 0; }, 5.0f));
    EXPECT_NEAR(Yaw(), startYaw, 1e-3f);
    EXPECT_EQ(camera->_offsetPosition, camera->_initialoffsetPosition);
}

class BossTieTest : public BossTriggerTest, public ::testing::WithParamInterface<bool> {};

// Both spawn points lie 1.5 to one side of the character's line, so their distances are equal.
// Running with the sides swapped shows that the order of the points decides, not left or right.
TEST_P(BossTieTest, OfTwoEquallyNearBossesTheEarlierSpawnPointIsChosen) {
    float firstX = GetParam() ? -1.5f : 1.5f;
    BossSet* set = MakeBossSet(Vector3(0.0f, 0.0f, 10.0f), {{firstX, 0, 3}, {-firstX, 0, 3}}, {50, 50});
    Player* player = MakePlayer(5.0f, Vector3(0.0f, 0.0f, 9.0f));
    ASSERT_TRUE(RunUntil([&] { return player->_isPlayerStoped; }, 2.0f));
    std::vector<Boss*> bosses = BossesOf(*set);
    EXPECT_NEAR(bosses[0]->transform()->localPosition().z, 4.0f, 1e-5f);
    EXPECT_NEAR(bosses[1]->transform()->localPosition().z, 3.0f, 1e-5f);
    ASSERT_TRUE(RunUntil([&] { return player->_rb->isKinematic(); }, 30.0f));
    EXPECT_NEAR(player->transform()->position().x, firstX, 1e-3f) << "the approach went to the chosen one";
}

INSTANTIATE_TEST_SUITE_P(BothOrders, BossTieTest, ::testing::Bool());

TEST_F(BossTriggerTest, EqualCountsTakeTheKickAndStillDieAtZero) {
    BossSet* set = MakeBossSet(Vector3(0.0f, 0.0f, 10.0f), {{0, 0, 3}}, {20});
    Player* player = MakePlayer(20.0f, Vector3(0.0f, 0.0f, 9.0f));
    // The Ref is tested again after the fight, before the boss is read through it.
    Ref<Boss> boss(BossesOf(*set)[0]);
    ASSERT_TRUE(RunUntil([&] { return player->_isPlayerStoped; }, 2.0f));
    EXPECT_TRUE(player->_anim->IsTriggerSet(AnimatorParams::KICK));
    EXPECT_FALSE(Ignored(player, boss.get())) << "the chosen boss can be touched";
    ASSERT_TRUE(RunUntil([&] { return f.gc->_isPlayerDead; }, 30.0f));
    EXPECT_EQ(player->_countText->text(), "0");
    ASSERT_TRUE(boss);
    EXPECT_EQ(Shown(*boss->gameObject()), "0") << "the boss is down as well";
    EXPECT_FALSE(boss->GetComponent<Animator>()->enabled()) << "ragdoll";
    EXPECT_FALSE(f.gc->_isPlayerWin);
}

TEST_F(BossTriggerTest, OnlyTheCharacterStartsAnEncounter) {
    BossSet* set = MakeBossSet(Vector3(0.0f, 0.0f, 10.0f), {{0, 0, 3}}, {20});
    GameObject* crate = f.Make("Crate");
    crate->transform()->SetPosition(Vector3(0.0f, 1.0f, 8.0f));
    crate->AddComponent<BoxCollider>()->SetSize(Vector3(0.5f));
    auto* body = crate->AddComponent<Rigidbody>();
    body->SetUseGravity(false);
    body->SetIsKinematic(true);
    f.Frame();
    LogCapture log;
    for (int i = 1; i <= 60; ++i) {
        // Moves 0.05 a frame from z 8 to 11. The volume spans z 9.75 to 10.25 and the crate
        // reaches 0.25 ahead, so they overlap from 9.5 to 10.5, about 20 frames.
        body->MovePosition(Vector3(0.0f, 1.0f, 8.0f + 0.05f * static_cast<float>(i)));
        f.Frame();
    }
    ASSERT_GT(crate->transform()->position().z, 10.5f) << "it went through the volume";
    EXPECT_NEAR(BossesOf(*set)[0]->transform()->localPosition().z, 3.0f, 1e-5f);
    EXPECT_EQ(Tween::Count(*camera->gameObject()), 0);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(BossTriggerTest, WithNoBossToFightTheCharacterRunsOn) {
    LogCapture log;
    // One group without spawn points, one with more points than templates.
    UseKinds({1, 2, 3});
    MakeBossSet(Vector3(0.0f, 0.0f, 10.0f), {}, {});
    UseKinds({2});
    MakeBossSet(Vector3(0.0f, 0.0f, 20.0f), {{-1, 0, 3}, {1, 0, 3}}, {1, 2});
    Player* player = MakePlayer(5.0f, Vector3(0.0f, 0.0f, 9.0f), 10.0f);
    f.Run(2.5f);
    EXPECT_FALSE(player->_isPlayerStoped);
    EXPECT_GT(player->transform()->position().z, 25.0f) << "ran through both groups";
    EXPECT_EQ(Tween::Count(*camera->gameObject()), 0) << "no action scene";
    int noBoss = 0;
    // Both triggers are named 'Trigger' by MakeBossSet, so the same text is expected twice, once
    // from each group.
    for (const LogLine& line : log.lines())
        if (line.message == "BossTrigger 'Trigger': there is no boss to fight; the character runs on.")
            ++noBoss;
    EXPECT_EQ(noBoss, 2);
}

}  // namespace
