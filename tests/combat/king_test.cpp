/*
 * Follows a character through the castle gate into the fight with the King, to a win or a loss.
 * Passing the gate stops the character and enables the King; both walk to the fighting point, and
 * from there the King's count falls by 25 per second of real time. SetUp builds the castle before
 * any character exists, so a test can still change the King's fields. The animators have no
 * controller, so a trigger stays set once it is given and marks the phase reached.
 */
#include <gtest/gtest.h>

#include "combat/combat_fixture.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/fx/particle_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/tween/tween.h"
#include "foundation/animator_params.h"

using namespace engine;
using KORVEN::AnimatorParams;

namespace {

// Tolerance for times read at frame boundaries: two frames at 60 fps plus a millisecond, about
// 0.034 s.
constexpr float kFrames = 2.0f / 60.0f + 1e-3f;

// The castle at (0, 1, 40) with the gate at its origin and the King at local (3, -1, 10):
// world (3, 0, 50), so the fighting point is (0, -1, 45).
class KingTest : public combat_test::CombatFixture {
protected:
    Castle castle;
    void SetUp() override {
        castle = MakeCastle(Vector3(0.0f, 1.0f, 40.0f), Vector3(3.0f, -1.0f, 10.0f), 100);
    }
    Animator* KingAnim() const { return castle.king->GetComponent<Animator>(); }
    // The gate's front face is at z 39.75 and the capsule's radius is 0.3, so from z 38.5 at speed
    // 5 the character touches it after about 0.2 s.
    Player* Arrive(float count, float reduce = 0.0f) {
        Player* p = MakePlayer(count, Vector3(0.0f, 0.0f, 38.5f));
        p->_reducePercentage = reduce;
        return p;
    }
    bool Fighting() const { return KingAnim()->IsTriggerSet(AnimatorParams::FIGHT); }
};

TEST_F(KingTest, TheCastleHoldsTheKingBackAndComputesTheFightingPoint) {
    // In z the point lies halfway between the gate at 40 and the King at 50.
    EXPECT_EQ(castle.trigger->GetFightingPoint(), Vector3(0.0f, -1.0f, 45.0f));
    EXPECT_FALSE(castle.king->enabled());
    EXPECT_EQ(Shown(*castle.king->gameObject()), "100");
    f.Run(1.0f);
    EXPECT_NEAR(castle.king->transform()->position().x, 3.0f, 1e-4f) << "waits";
    EXPECT_FALSE(KingAnim()->IsTriggerSet(AnimatorParams::RUN));
    EXPECT_EQ(castle.trigger->GetPlayer(), nullptr);
}

TEST_F(KingTest, BothWalkToTheFightingPointTheCharacterStoppingShortByItsOwnDepth) {
    Player* player = MakePlayer(30.0f, Vector3(0.0f, 0.0f, 38.5f), 5.0f, false);
    // The scale is set before StartGame, while the character is not yet running. It shows in the
    // stopping place below: 45 - 1.25 = 43.75.
    player->transform()->SetLocalScale(Vector3(1.25f));
    f.gc->StartGame();
    ASSERT_TRUE(RunUntil([&] { return player->_isPlayerStoped; }, 2.0f));
    EXPECT_EQ(castle.trigger->GetPlayer(), player);
    EXPECT_TRUE(castle.king->enabled());
    EXPECT_FLOAT_EQ(player->_maxHealth, 30.0f) << "the refill's base";
    // The King was enabled during the entry frame; his walk and its trigger come with the next
    // one.
    f.Frame();
    EXPECT_TRUE(KingAnim()->IsTriggerSet(AnimatorParams::RUN));
    const float entry = GameTime();

    ASSERT_TRUE(RunUntil([&] { return player->_isFighting; }, 5.0f));
    EXPECT_NEAR(GameTime() - entry, 1.0f, kFrames);
    EXPECT_NEAR(player->transform()->position().x, 0.0f, 1e-3f);
    EXPECT_NEAR(player->transform()->position().z, 45.0f - 1.25f, 1e-3f);
    EXPECT_TRUE(player->_anim->IsTriggerSet(AnimatorParams::FIGHT));
    EXPECT_TRUE(f.gc->_tap_Tap->activeSelf());
    ASSERT_TRUE(RunUntil([&] { return Fighting(); }, 1.0f)) << "the King arrives a moment later";
    EXPECT_NEAR(castle.king->transform()->position().x, 0.0f, 1e-3f);
    EXPECT_NEAR(castle.king->transform()->position().z, 45.0f, 1e-3f) << "onto the point itself";
}

TEST_F(KingTest, AKingOf100LosesFourSecondsOfRealTimeLaterEvenInSlowMotion) {
    timeManager->_slowdownLength = 1000.0f;  // slow motion holds through the fight
    Player* player = Arrive(30.0f);
    ASSERT_TRUE(RunUntil([&] { return Fighting(); }, 5.0f));
    // Both clocks are read, because in slow motion they drift apart: the fight should last about
    // four seconds on one and less than one on the other.
    const float realStart = RealTime();
    const float gameStart = GameTime();
    std::vector<std::string> shown;
    ASSERT_TRUE(RunUntil(
        [&] {
            // RunUntil calls this before each frame and once at the end, so one text per frame is
            // kept. Storing it before the test also keeps the final "0".
            shown.push_back(Shown(*castle.king->gameObject()));
            return castle.king->_healthCounts <= 0;
        },
        6.0f));
    // The count rounds to 0 once less than half a unit is left: 3.98 s.
    EXPECT_NEAR(RealTime() - realStart, 4.0f - 0.5f / 25.0f, kFrames);
    EXPECT_LT(GameTime() - gameStart, 1.0f) << "the game itself was slowed";
    // At 25 per second a frame takes off about 0.42, so the same number may appear in several
    // frames; it must only never rise. Converting to int and back exposes a fraction, as "99.6"
    // would return as "99".
    int previous = 100;
    for (const std::string& s : shown) {
        int value = std::stoi(s);
        EXPECT_EQ(std::to_string(value), s) << "whole numbers";
        EXPECT_LE(value, previous);
        previous = value;
    }
    EXPECT_EQ(Shown(*castle.king->gameObject()), "0");
    EXPECT_EQ(castle.king->_healthCounts, 0) << "the last update is exactly 0";

    EXPECT_TRUE(f.gc->_isPlayerWin);
    EXPECT_FALSE(f.gc->_isPlayerDead);
    EXPECT_TRUE(f.gc->_victoryPanel->activeSelf());
    EXPECT_FALSE(player->_isFighting);
    EXPECT_TRUE(player->_isPlayerStoped);
    EXPECT_TRUE(player->_rb->isKinematic());
    EXPECT_TRUE(player->_anim->IsTriggerSet(AnimatorParams::WIN));
    EXPECT_LT(glm::distance(player->transform()->forward(), Vector3(0, 0, -1)), 1e-4f) << "faces about";
    for (ParticleSystem* p : castle.king->gameObject()->GetComponentsInChildren<ParticleSystem>())
        EXPECT_TRUE(p->isPlaying()) << p->gameObject()->name();
    EXPECT_FALSE(KingAnim()->enabled()) << "ragdoll";
    f.Run(1.0f);
    EXPECT_EQ(Shown(*castle.king->gameObject()), "0") << "the countdown is over";
}

TEST_F(KingTest, ACharacterOutOfCountLosesAndTheKingKeepsTheCountItReached) {
    Player* player = Arrive(30.0f);
    ASSERT_TRUE(RunUntil([&] { return Fighting(); }, 5.0f));
    // One second takes about 25 off the King, leaving him near 75, which the tolerance of 2 below
    // allows for.
    f.Run(1.0f);
    ASSERT_GT(castle.king->_healthCounts, 0);
    // Set straight to a negative value, so the next update finds the character out of count. The
    // label is later expected to read "0", not "-5".
    player->_healthCounts = -5.0f;
    f.Frame();
    EXPECT_TRUE(f.gc->_isPlayerDead);
    EXPECT_FALSE(f.gc->_isPlayerWin);
    const int reached = castle.king->_healthCounts;
    EXPECT_NEAR(reached, 100 - 25, 2);
    EXPECT_TRUE(castle.king->GetComponent<Rigidbody>()->isKinematic());
    EXPECT_TRUE(KingAnim()->IsTriggerSet(AnimatorParams::WIN));
    f.Run(2.0f);
    EXPECT_EQ(castle.king->_healthCounts, reached) << "the countdown stopped";
    EXPECT_EQ(Shown(*castle.king->gameObject()), std::to_string(reached));
    EXPECT_EQ(player->_countText->text(), "0");
}

TEST_F(KingTest, WhenBothCountsAreGoneAtOneUpdateTheCharacterWins) {
    // Changed after the castle was activated and before the King is enabled. With the character at
    // 0 too, both end conditions hold in the same update, and the result shows which one goes
    // first.
    castle.king->_healthCounts = 0;  // its first update finds it at 0
    Player* player = Arrive(0.0f);
    ASSERT_TRUE(RunUntil([&] { return f.gc->_isGameOver; }, 5.0f));
    EXPECT_TRUE(f.gc->_isPlayerWin);
    EXPECT_FALSE(f.gc->_isPlayerDead);
    EXPECT_TRUE(player->_anim->IsTriggerSet(AnimatorParams::WIN));
}

TEST_F(KingTest, TheTapHintShowsOnlyForACountAboveZero) {
    struct Case {
        float count;
        bool shown;
    };
    Player* player = MakePlayer(1.0f, Vector3(0.0f, 0.0f, 0.0f));
    for (const Case& c : {Case{30.0f, true}, Case{0.5f, true}, Case{0.0f, false}, Case{-2.0f, false}}) {
        // Hidden again before each case, or the hint from an earlier case would still be visible
        // in the cases that expect none. The 0.5 case places the limit just above zero, not at
        // one.
        f.gc->_tap_Tap->SetActive(false);
        player->_healthCounts = c.count;
        player->StartFightWithKing();
        EXPECT_EQ(f.gc->_tap_Tap->activeSelf(), c.shown) << c.count;
        EXPECT_TRUE(player->_isFighting);
    }
}

TEST_F(KingTest, OnlyTheCharacterOpensTheCastle) {
    GameObject* crate = f.Make("Crate");
    crate->transform()->SetPosition(Vector3(0.0f, 1.0f, 39.0f));
    crate->AddComponent<BoxCollider>()->SetSize(Vector3(0.5f));
    auto* body = crate->AddComponent<Rigidbody>();
    body->SetIsKinematic(true);
    f.Frame();
    for (int i = 1; i <= 40; ++i) {
        // Travels from z 39 to 41. The crate's rear leaves the gate volume once its centre passes
        // 40.5, which the assertion below makes sure of.
        body->MovePosition(Vector3(0.0f, 1.0f, 39.0f + 0.05f * static_cast<float>(i)));
        f.Frame();
    }
    ASSERT_GT(crate->transform()->position().z, 40.5f);
    EXPECT_FALSE(castle.king->enabled());
    EXPECT_EQ(castle.trigger->GetPlayer(), nullptr);
}

// Derives from the plain fixture, because KingTest would already have put a complete castle into
// the scene.
class CastleSetUpTest : public combat_test::CombatFixture {};

TEST_F(CastleSetUpTest, ACastleWithoutAKingIsInertAndTheCharacterRunsOn) {
    // Capture starts before the castle is built, since the first message comes when it is
    // activated and the second when the character enters.
    LogCapture log;
    GameObject* castle = f.Make("Castle");
    castle->transform()->SetPosition(Vector3(0.0f, 1.0f, 10.0f));
    GameObject* gate = GameObject::Create("Gate", *castle->transform());
    // The trigger is added while its parent is inactive, so it looks for a King only when the
    // castle is activated below.
    castle->SetActive(false);
    auto* volume = gate->AddComponent<BoxCollider>();
    volume->SetSize(Vector3(12.0f, 2.0f, 0.5f));
    volume->SetIsTrigger(true);
    gate->AddComponent<CastleTrigger>();
    castle->SetActive(true);
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "CastleTrigger 'Gate': no King under its parent; the castle is inert."));
    Player* player = MakePlayer(10.0f, Vector3(0.0f, 0.0f, 9.0f), 10.0f);
    f.Run(1.0f);
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "CastleTrigger 'Gate': there is no King to fight; the character runs on."));
    EXPECT_FALSE(player->_isPlayerStoped);
    // At speed 10 the character covers about 10 units from z 9, so a stop at the gate at z 10
    // would leave it far short of 15.
    EXPECT_GT(player->transform()->position().z, 15.0f);
}

TEST_F(CastleSetUpTest, AKingWithoutACastleTriggerIsReported) {
    LogCapture log;
    // This King has neither a canvas nor a castle around him, so he must start up without a label
    // and without a place to go.
    GameObject* king = f.Make("Lonely");
    king->SetActive(false);
    king->AddComponent<King>()->_healthCounts = 7;
    king->SetActive(true);
    EXPECT_TRUE(log.Contains(
        LogLevel::Error,
        "King 'Lonely': no CastleTrigger under its parent; it has no fighting point to walk to."));
    f.Run(0.5f);
    EXPECT_EQ(Shown(*king), "(no label)");
    EXPECT_EQ(Tween::Count(*king), 0) << "no walk";
}

}  // namespace
