/*
 * Plays whole fights between a runner and a boss set and checks each stage: who wins, how long the
 * approach takes, what the counters show and what is left behind. RunUntil steps the world until a
 * condition holds, and the clock is read at those moments to measure the time between them. A
 * runner with the higher count kicks the boss down and runs on; one with the lower count is
 * stopped and dies by a melee strike or by falling arrows. Durations are expected in game time, so
 * slow motion stretches only the real time.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "combat/arrow.h"
#include "combat/combat_fixture.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/fx/particle_system.h"
#include "engine/physics/physics.h"
#include "engine/platform/haptics.h"
#include "engine/render/mesh_renderer.h"
#include "foundation/animator_params.h"

using namespace engine;
using KORVEN::AnimatorParams;

namespace {

// A frame or two of slack on the time checks (a frame is at most 1/60 s of game time).
constexpr float kFrames = 2.0f / 60.0f + 1e-3f;

class BossTest : public combat_test::CombatFixture {
protected:
    // Long enough that only the code stops it.
    void LongActionSound() { f.gc->_actionSceneSound->SetClip(f.Clip("LongAction", 600.0f)); }
    // Arrows are found through their renderers and matched by the clone's name, so the renderer
    // has to sit on the arrow's root object. With a renderer on a child, the list would stay
    // empty.
    std::vector<GameObject*> FallingArrows() const {
        std::vector<GameObject*> out;
        for (MeshRenderer* r : FindObjectsOfType<MeshRenderer>())
            if (r->gameObject()->name() == "FallingArrow(Clone)") out.push_back(r->gameObject());
        return out;
    }
};

TEST_F(BossTest, TheKickDashesDownsTheBossAndRunsOnThroughTheOthers) {
    LongActionSound();
    // The chosen boss stands in the path, another right behind it.
    BossSet* set = MakeBossSet(Vector3(0.0f, 0.0f, 10.0f), {{0, 0, 3}, {0, 0, 7}}, {20, 40});
    Player* player = MakePlayer(30.0f, Vector3(0.0f, 0.0f, 9.0f));
    std::vector<Boss*> bosses = BossesOf(*set);
    // Held as a Ref because the boss is destroyed during the test: the Ref then tests false, where
    // a raw pointer would dangle.
    Ref<Boss> chosen(bosses[0]);
    Boss* other = bosses[1];
    Collider* mine = player->GetComponent<Collider>();
    // Collected before the kick, inactive objects included. The size check makes sure that the
    // loop over them below has bones to look at.
    std::vector<Collider*> ragdollColliders = chosen->gameObject()->GetComponentsInChildren<Collider>(true);
    ASSERT_GE(ragdollColliders.size(), 3u) << "root and two bones";
    // The cast is valid only while the fixture has the recording backend installed.
    auto* haptics = static_cast<RecordingHapticsBackend*>(&Haptics::backend());

    ASSERT_TRUE(RunUntil([&] { return player->_isPlayerStoped; }, 2.0f));
    // The stop flag marks the start of the dash; its length is measured from here.
    const float entry = GameTime();
    EXPECT_EQ(f.Plays("ActionSceneSound"), 1);
    EXPECT_TRUE(f.gc->_actionSceneSound->isPlaying());
    EXPECT_TRUE(player->_anim->IsTriggerSet(AnimatorParams::KICK));
    // A copy, because the boss falls as a ragdoll after the kick and its transform no longer marks
    // where the dash should end.
    const Vector3 target = chosen->transform()->position();

    // The display turning to 0 is the sign that the kick has landed, and the state checked below
    // is read at that same moment.
    ASSERT_TRUE(RunUntil([&] { return Shown(*chosen->gameObject()) == "0"; }, 30.0f)) << "the kick lands";
    const float kicked = GameTime();
    for (Collider* c : ragdollColliders)
        EXPECT_TRUE(Physics::GetIgnoreCollision(*c, *mine)) << c->gameObject()->name();
    EXPECT_EQ(chosen->_health, 20) << "the count is kept; only the display shows 0";
    // 30 - 20 = 10: the winner pays the boss's count.
    EXPECT_FLOAT_EQ(player->_healthCounts, 10.0f);
    EXPECT_EQ(player->_countText->text(), "10");
    EXPECT_EQ(f.Plays("BossDeathSound"), 1);
    EXPECT_EQ(f.Plays("KickSound"), 1);
    EXPECT_TRUE(chosen->gameObject()->GetComponentInChildren<ParticleSystem>(true)->isPlaying());
    EXPECT_FALSE(chosen->gameObject()->GetComponentInChildren<Canvas>(true)->gameObject()->activeSelf());
    EXPECT_FALSE(chosen->GetComponent<Animator>()->enabled());
    EXPECT_FALSE(chosen->_collider->enabled()) << "ragdoll: root collider off";
    EXPECT_FALSE(chosen->_hips->isKinematic()) << "ragdoll: the bones fall";
    EXPECT_GT(chosen->_hips->velocity().z, 0.0f) << "pushed forward";
    ASSERT_FALSE(haptics->played().empty());
    EXPECT_EQ(haptics->played().back(), HapticPreset::HeavyImpact);

    ASSERT_TRUE(RunUntil([&] { return !player->_isPlayerStoped; }, 30.0f)) << "the dash ends";
    EXPECT_NEAR(GameTime() - entry, 0.63f, kFrames);
    // The clip lasts 600 s, so it can only be silent here because it was stopped.
    EXPECT_FALSE(f.gc->_actionSceneSound->isPlaying());
    EXPECT_NEAR(player->transform()->position().x, target.x, 0.05f);
    EXPECT_NEAR(player->transform()->position().z, target.z, 0.05f);

    ASSERT_TRUE(RunUntil([&] { return !chosen; }, 30.0f));
    EXPECT_NEAR(GameTime() - kicked, 1.0f, kFrames) << "destroyed a second of game time after the kick";

    ASSERT_TRUE(RunUntil(
        [&] { return player->transform()->position().z > other->transform()->position().z + 2.0f; }, 30.0f))
        << "runs on, through the boss it did not fight";
    // The runner has 10 left against 40 and would lose a second fight. Unchanged counts and a
    // living runner show that none took place.
    EXPECT_EQ(Shown(*other->gameObject()), "40");
    EXPECT_TRUE(other->_collider->enabled());
    EXPECT_FLOAT_EQ(player->_healthCounts, 10.0f);
    EXPECT_FALSE(f.gc->_isPlayerDead);
}

// One boss kind with the distance at which the runner stops in front of it and the seconds of game
// time from the stop flag to the start of the attack.
struct Approach {
    int kind;
    float range;
    float time;
};

// The fixture already brings the gtest base class, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class BossApproachTest : public BossTest, public ::testing::WithParamInterface<Approach> {};

TEST_P(BossApproachTest, StopsShortByTheAttackRangeThenTheBossPlaysItsAttack) {
    const Approach c = GetParam();
    UseKinds({c.kind});
    BossSet* set = MakeBossSet(Vector3(0.0f, 0.0f, 10.0f), {{0, 0, 3}}, {50});
    Player* player = MakePlayer(5.0f, Vector3(0.0f, 0.0f, 9.0f));
    Boss* boss = BossesOf(*set)[0];
    ASSERT_TRUE(RunUntil([&] { return player->_isPlayerStoped; }, 2.0f));
    const float entry = GameTime();
    EXPECT_TRUE(player->_anim->IsTriggerSet(AnimatorParams::BOXING));
    // The body turning kinematic marks the end of the approach and the start of the boss's attack.
    ASSERT_TRUE(RunUntil([&] { return player->_rb->isKinematic(); }, 30.0f)) << "MakeBossAttack";
    EXPECT_NEAR(GameTime() - entry, c.time, kFrames);
    Vector3 at = boss->transform()->position();
    EXPECT_NEAR(player->transform()->position().x, at.x, 1e-3f);
    // With the boss at z = 13, kind 3 stops the runner at 11, kind 7 at 12 and kind 6 at 9.
    EXPECT_NEAR(player->transform()->position().z, at.z - c.range, 1e-3f);
    EXPECT_EQ(boss->GetComponent<Animator>()->currentStateName(), "Character " + std::to_string(c.kind));
    EXPECT_FALSE(f.gc->_isPlayerDead) << "the strike comes with the clip's event";
    EXPECT_TRUE(RunUntil([&] { return f.gc->_isPlayerDead; }, 30.0f));
}

INSTANTIATE_TEST_SUITE_P(Kinds, BossApproachTest,
                         ::testing::Values(Approach{3, 2.0f, 0.63f}, Approach{7, 1.0f, 0.2f},
                                           Approach{6, 4.0f, 0.63f}),
                         [](const ::testing::TestParamInfo<Approach>& info) {
                             // gtest wants unique names made of letters and digits, so a kind may
                             // appear only once in the list above.
                             return "Kind" + std::to_string(info.param.kind);
                         });

TEST_F(BossTest, TheMeleeStrikeShowsTheBossCountMinusTheTruncatedCharacterCount) {
    UseKinds({3});
    BossSet* set = MakeBossSet(Vector3(0.0f, 0.0f, 10.0f), {{0, 0, 3}}, {50});
    Player* player = MakePlayer(30.7f, Vector3(0.0f, 0.0f, 9.0f));
    Boss* boss = BossesOf(*set)[0];
    ASSERT_TRUE(RunUntil([&] { return f.gc->_isPlayerDead; }, 60.0f));
    // 30.7 is cut to 30 first, so 50 - 30 = 20. Subtracting first would give 19.3 and show 19.
    EXPECT_EQ(Shown(*boss->gameObject()), "20");
    EXPECT_EQ(boss->_health, 20);
    EXPECT_EQ(player->_countText->text(), "0");
    EXPECT_TRUE(f.gc->_gameOverPanel->activeSelf());
}

TEST_F(BossTest, TheArchersRainLandsAroundTheCharacterWhoDiesASecondOfGameTimeLater) {
    UseKinds({kArcher});
    BossSet* set = MakeBossSet(Vector3(0.0f, 0.0f, 10.0f), {{0, 0, 3}}, {50});
    Player* player = MakePlayer(10.0f, Vector3(0.0f, 0.0f, 9.0f));
    Boss* boss = BossesOf(*set)[0];
    Arrow* arrow = boss->gameObject()->GetComponentInChildren<Arrow>();
    ASSERT_NE(arrow, nullptr);
    // The transform is kept because the arrow leaves the boss when shot; its parent becoming null
    // is the sign of the shot.
    Transform* shot = arrow->transform();

    ASSERT_TRUE(RunUntil([&] { return shot->parent() == nullptr; }, 60.0f)) << "the shot";
    EXPECT_EQ(boss->GetComponent<Animator>()->currentStateName(), "Character 6");
    Vector3 eulers = shot->eulerAngles();
    // 350 is a pitch of -10 degrees, read back in the range 0 to 360.
    EXPECT_NEAR(eulers.x, 350.0f, 1e-3f);
    EXPECT_NEAR(eulers.y, 0.0f, 1e-3f);
    // Position and direction are taken at the shot, so that the rise of 20 can be checked along
    // the tilted axis and not along world up.
    Vector3 launch = shot->position();
    Vector3 up = shot->up();

    ASSERT_TRUE(RunUntil([&] { return !FallingArrows().empty(); }, 60.0f));
    const float spawned = GameTime();
    const float spawnedReal = RealTime();
    EXPECT_LT(glm::distance(shot->position(), launch + up * 20.0f), 1e-3f)
        << "rose 20 along its own tilted up";
    // Slow motion that holds, to show the wait is in game time.
    timeManager->_slowdownLength = 1000.0f;
    timeManager->DoSlowMotion();
    std::vector<GameObject*> arrows = FallingArrows();
    ASSERT_EQ(arrows.size(), 8u);
    const Vector3 p = player->transform()->localPosition();
    for (GameObject* a : arrows) {
        EXPECT_NEAR(a->transform()->position().y, p.y + 15.0f, 1e-3f);
        // A half turn about x flips both y and z. A half turn about z would also point the arrow
        // down but leave forward at +1, so both axes are checked.
        EXPECT_NEAR(a->transform()->up().y, -1.0f, 1e-4f) << "pointing down";
        EXPECT_NEAR(a->transform()->forward().z, -1.0f, 1e-4f) << "turned 180 degrees about x";
    }

    ASSERT_TRUE(RunUntil([&] { return f.gc->_isPlayerDead; }, 60.0f));
    // The two clocks have to disagree: one second of game time, but more than ten real ones. A
    // wait in real time would fail the first check.
    EXPECT_NEAR(GameTime() - spawned, 1.0f, kFrames);
    EXPECT_GT(RealTime() - spawnedReal, 10.0f) << "stretched by slow motion";
    for (GameObject* a : arrows) {
        Vector3 at = a->transform()->position();
        EXPECT_NEAR(at.y, p.y, 1e-3f) << "fell to the character's height";
        EXPECT_LE(std::fabs(at.x - p.x), 1.0f + 1e-4f);
        EXPECT_LE(std::fabs(at.z - p.z), 1.0f + 1e-4f);
    }
    EXPECT_EQ(FallingArrows().size(), 8u) << "the fallen arrows stay";
}

TEST_F(BossTest, AnAttackWithNobodyToHitIsReported) {
    UseKinds({kArcher});
    BossSet* set = MakeBossSet(Vector3(0.0f, 0.0f, 10.0f), {{0, 0, 3}}, {50});
    f.Frame();
    Boss* boss = BossesOf(*set)[0];
    LogCapture log;
    // Called directly in place of the clip's event. No player was made, so no trigger can hold a
    // character.
    boss->CallPlayerDeath();
    EXPECT_TRUE(log.Contains(
        LogLevel::Error,
        "Boss 'Boss6(Clone)': no BossTrigger of its set holds a character; the strike hits nobody."));
    boss->CallShootArrow();
    // Gives the arrow time to finish its rise, since the missing Player is reported only when the
    // arrows should fall.
    f.Run(1.2f);
    EXPECT_TRUE(
        log.Contains(LogLevel::Error, "Arrow 'Arrow': there is no Player in the scene; no arrows fall."));
    // Cleared so that the last check sees only what the second shot logs.
    log.Clear();
    boss->CallShootArrow();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Boss 'Boss6(Clone)' has no Arrow to shoot."))
        << "it was shot already";
}

}  // namespace
