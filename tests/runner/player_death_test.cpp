// The end of a run: what the character's death shows (badge, count, camera, the ragdoll
// thrown backwards) and reports (one lost level), and the ragdoll switch of a figure.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "camera/camera_follow_rotate.h"
#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/input.h"
#include "engine/render/mesh_renderer.h"
#include "engine/tween/tween.h"
#include "runner/in_active.h"
#include "runner/obstacle_collision.h"
#include "runner/player.h"
#include "runner/ragdoll.h"
#include "support/runner_fixture.h"

using namespace engine;
using test_support::BuildTriggerBox;
using test_support::RunnerFixture;

namespace {

std::string CountText(const Player& p) { return p._countText ? p._countText->text() : "<no label>"; }

// Counts the log entries that begin with "fail", whatever level follows: rfind with position 0
// matches at the very start only.
int Failures(const RunnerFixture& f) {
    auto log = f.AnalyticsLog();
    return static_cast<int>(
        std::count_if(log.begin(), log.end(), [](const std::string& e) { return e.rfind("fail", 0) == 0; }));
}

TEST(PlayerDeath, StopsTheRunHidesTheBadgeFollowsTheHipsAndLosesTheLevel) {
    RunnerFixture f;
    Player* p = f.AddPlayer(3);
    f.StartGame();
    f.Run(0.3f);
    f.gc->_actionSceneSound->Play();
    Rigidbody* hips = p->_hips.get();
    ASSERT_TRUE(hips);
    // The badge is the parent of the background image and is fetched while the character is alive.
    // The count label must end up hidden with it, which is why that label is checked with
    // activeInHierarchy.
    GameObject* badge = p->_bgImage->transform()->parent()->gameObject();

    p->PlayerDeath();
    EXPECT_FALSE(badge->activeSelf()) << "the badge disappears";
    EXPECT_FALSE(p->_countText->gameObject()->activeInHierarchy());
    EXPECT_EQ(CountText(*p), "0");
    EXPECT_TRUE(p->_isPlayerStoped);
    EXPECT_FALSE(p->_isFighting);
    EXPECT_EQ(f.camera->_target.get(), hips->transform()) << "the camera follows the falling hips";
    EXPECT_EQ(f.HapticCount(HapticPreset::HeavyImpact), 1);
    EXPECT_FALSE(f.gc->_actionSceneSound->isPlaying());
    // No frame has run since the death, so neither gravity nor drag has changed the speed. It is
    // the push of 100 divided by the mass of the hips, and negative because the run goes towards
    // positive z.
    EXPECT_NEAR(hips->velocity().z, -100.0f / test_support::kHipsMass, 1e-3) << "pushed backwards at once";
    EXPECT_TRUE(f.gc->_isPlayerDead);
    EXPECT_TRUE(f.gc->_gameOverPanel->activeSelf());
    EXPECT_EQ(Failures(f), 1);

    // The root's place is noted before the second of falling, because from here on root and hips
    // part: the root must hold still while the hips fly back and drop.
    float rootZ = p->transform()->position().z;
    f.Run(1.0f);
    EXPECT_NEAR(p->transform()->position().z, rootZ, 1e-3) << "the root stays where it fell";
    EXPECT_LT(hips->transform()->position().z, rootZ - 1.0f) << "thrown against the running direction";
    EXPECT_LT(hips->transform()->position().y, 0.8f) << "the ragdoll falls";
    // The vector points from the camera to the hips, so its y is negative when the camera is
    // above, and -toHips.y is the height between them. A dot product over 0.95 means the view is
    // within about 18 degrees of the hips.
    const Vector3 toHips = hips->transform()->position() - f.camera->transform()->position();
    EXPECT_GT(-toHips.y, f.camera->_offsetPosition.y) << "the camera is above the hips";
    EXPECT_GT(glm::dot(f.camera->transform()->forward(), glm::normalize(toHips)), 0.95f)
        << "and looks at them";
}

TEST(PlayerDeath, ANegativeCountStillShowsZero) {
    RunnerFixture f;
    Player* p = f.AddPlayer(3);
    f.StartGame();
    // Red is not the character's blue, so the 5 is taken: 3 - 5 = -2. A mismatch may leave the
    // count below zero with the character still alive; only the death sets it to 0.
    p->InActive(Color{1.0f, 0.0f, 0.0f, 1.0f}, 5);
    ASSERT_EQ(CountText(*p), "-2");
    p->PlayerDeath();
    EXPECT_EQ(CountText(*p), "0");
    EXPECT_FLOAT_EQ(p->_healthCounts, 0.0f);
}

TEST(PlayerDeath, TwoDeathsGiveTwoPushesAndTwoHapticsButOneGameOver) {
    RunnerFixture f;
    Player* p = f.AddPlayer(3);
    f.StartGame();
    p->PlayerDeath();
    p->PlayerDeath();
    // The two pushes add up, since no frame runs between them: twice -100 over the mass of the
    // hips. The level result is guarded separately and is given once.
    EXPECT_NEAR(p->_hips->velocity().z, -200.0f / test_support::kHipsMass, 1e-3);
    EXPECT_EQ(f.HapticCount(HapticPreset::HeavyImpact), 2);
    EXPECT_EQ(Failures(f), 1);
    EXPECT_EQ(f.Plays("WinLoseSound"), 1) << "one game-over sound";
}

TEST(PlayerDeath, ADeathDuringAnApproachStaysWhereThePausedMoveLeftIt) {
    RunnerFixture f;
    Player* p = f.AddPlayer(3);
    f.StartGame();
    p->_isPlayerStoped = true;  // as an action scene does, before its move
    // The linear move covers 20 units in 2 s, so after 1 s the character is near z = 10; the range
    // from 8 to 12 leaves room for frame steps.
    ASSERT_TRUE(Tween::MoveTo(*p->gameObject(), Hash("z", 20.0f, "time", 2.0f, "easetype", "linear")));
    f.Run(1.0f);
    float z = p->transform()->position().z;
    ASSERT_GT(z, 8.0f);
    ASSERT_LT(z, 12.0f);
    p->PlayerDeath();
    f.Run(2.0f);
    EXPECT_NEAR(p->transform()->position().z, z, 1e-3);
    // The tween must still exist after the death. Had it gone on running, the root would have
    // reached 20 within the 2 s just passed.
    EXPECT_EQ(Tween::Count(*p->gameObject()), 1) << "paused, not ended";
    float hipsZ = p->_hips->transform()->position().z;
    // The hips start from the place of death, not from the goal of the move: at most 0.5 ahead of
    // the root and less than 8 behind it.
    EXPECT_LT(hipsZ, z + 0.5f) << "the ragdoll falls from there, thrown backwards";
    EXPECT_GT(hipsZ, z - 8.0f);
}

TEST(PlayerDeath, ADeathDuringTheKingFightEndsTheDrainAndTheTaps) {
    RunnerFixture f;
    Player* p = f.AddPlayer(30);
    f.StartGame();
    p->_maxHealth = 30.0f;
    // Setting the flag by hand starts the drain without a king in the scene. The count must have
    // dropped below 30 after 0.2 s, or the check that the drain ends would prove nothing.
    p->_isFighting = true;
    f.Run(0.2f);
    ASSERT_LT(p->_healthCounts, 30.0f);
    p->PlayerDeath();
    EXPECT_FALSE(p->_isFighting);
    // A whole tap, with a frame between press and release so that the press is seen. After the
    // death it must change neither the count nor the number of heavy haptics.
    Input::FeedPointerDown(50.0f, 50.0f);
    f.Frame();
    Input::FeedPointerUp(50.0f, 50.0f);
    f.Run(0.2f);
    EXPECT_FLOAT_EQ(p->_healthCounts, 0.0f);
    EXPECT_EQ(CountText(*p), "0");
    EXPECT_EQ(f.HapticCount(HapticPreset::HeavyImpact), 1) << "the death's, no tap's";
}

TEST(PlayerDeath, TheTrackCannotTouchTheDeadCharacter) {
    RunnerFixture f;
    Player* p = f.AddPlayer(3);
    f.StartGame();
    f.Run(0.3f);
    p->PlayerDeath();
    f.Frame();
    // Volumes around the fallen body and behind it, where the push throws it.
    Vector3 at = p->transform()->position();
    auto* volume =
        BuildTriggerBox(*f.scene, "Obstacle", at + Vector3(0.0f, 1.0f, -2.0f), Vector3(6.0f, 4.0f, 8.0f));
    // The obstacle is built after the death, around a body that already lies there, so an overlap
    // with any bone could set it off. Its damage of 5 would show as a shake and a changed count.
    volume->gameObject()->AddComponent<ObstacleCollision>()->_damageAmount = 5;
    auto* standing =
        BuildTriggerBox(*f.scene, "Standing", at + Vector3(0.0f, 1.0f, -2.0f), Vector3(6.0f, 4.0f, 8.0f));
    GameObject::Create("Body", *standing->transform())
        ->AddComponent<SkinnedMeshRenderer>()
        ->SetSharedMaterial(test_support::MakeMaterial("Red", Color{1.0f, 0.0f, 0.0f, 1.0f}));
    // The component comes last, when the red body mesh is already below it. Red would be a
    // mismatch for the blue character, and with a count of 0 a touch would mean a second death.
    standing->gameObject()->AddComponent<InActive>();
    // The Ref turns false once the object is destroyed, so it can be tested after the run where a
    // raw pointer could not.
    Ref<GameObject> standingObject(standing->gameObject());
    std::size_t shakes = f.shakes.size();
    f.Run(2.0f);
    EXPECT_EQ(f.shakes.size(), shakes) << "the bones are no character";
    EXPECT_TRUE(standingObject);
    EXPECT_EQ(CountText(*p), "0");
    EXPECT_EQ(Failures(f), 1);
}

TEST(PlayerDeath, WithoutItsHipsTheDeathSaysSoAndStillEndsTheLevel) {
    RunnerFixture f;
    Player* p = f.AddPlayer(3);
    f.StartGame();
    // Without hips there is no body to push and no new camera target. The death must still reach
    // the game controller, and the camera stays on the character's root.
    p->_hips = Ref<Rigidbody>();
    LogCapture log;
    p->PlayerDeath();
    EXPECT_TRUE(
        log.Contains(LogLevel::Error,
                     "Player: _hips is not set; the camera keeps its target and the body is not pushed."));
    EXPECT_EQ(f.camera->_target.get(), p->transform());
    EXPECT_TRUE(f.gc->_isPlayerDead);
}

// ---- the ragdoll switch ----

struct RagdollState {
    const char* name;
    // The one input of the row: whether DoRagdoll is called. The flags after it are the state
    // expected of the bones, the root and the animator.
    bool ragdoll;
    bool boneColliders;
    bool boneBodiesKinematic;
    bool rootCollider;
    // The root's body is the opposite of the bones' bodies. Alive, physics moves the root and the
    // bones follow it; as a ragdoll the root is fixed and the bones are free.
    bool rootBodyKinematic;
    bool animator;
};

class RagdollSwitch : public ::testing::TestWithParam<RagdollState> {};

TEST_P(RagdollSwitch, BonesRootAndAnimatorFollowTheTable) {
    const RagdollState c = GetParam();
    RunnerFixture f;
    Player* p = f.AddPlayer(3);
    f.Frame();
    auto* ragdoll = p->GetComponent<Ragdoll>();
    EXPECT_EQ(ragdoll->_c.size(), 4u) << "the root's collider and three bones'";
    EXPECT_EQ(ragdoll->_rb.size(), 4u);
    // In the alive row nothing is called, so the loops below check what the figure's own start-up
    // has set during the frame above.
    if (c.ragdoll) ragdoll->DoRagdoll();
    GameObject* root = p->gameObject();
    for (const auto& collider : ragdoll->_c) {
        // The lists hold the root's own parts together with those of the bones, so each entry is
        // compared with the root object to pick the column it must match.
        bool isRoot = collider->gameObject() == root;
        EXPECT_EQ(collider->enabled(), isRoot ? c.rootCollider : c.boneColliders)
            << collider->gameObject()->name();
    }
    for (const auto& body : ragdoll->_rb) {
        bool isRoot = body->gameObject() == root;
        EXPECT_EQ(body->isKinematic(), isRoot ? c.rootBodyKinematic : c.boneBodiesKinematic)
            << body->gameObject()->name();
    }
    EXPECT_EQ(p->GetComponent<Animator>()->enabled(), c.animator);
}

TEST_P(RagdollSwitch, AliveTheBonesRideWithTheRootAsARagdollTheyFall) {
    const RagdollState c = GetParam();
    RunnerFixture f;
    Player* p = f.AddPlayer(3);
    f.StartGame();
    if (c.ragdoll) {
        // DoRagdoll alone does not go through PlayerDeath, so the test stops the run itself;
        // otherwise the figure would still be meant to run on.
        p->_isPlayerStoped = true;
        p->GetComponent<Ragdoll>()->DoRagdoll();
    }
    // The head is the end of the chain from hips to spine to head, so it shows whether the whole
    // skeleton rides along or falls.
    Transform* head = p->transform()->Find("Hips")->Find("Spine")->Find("Head");
    float headHeight = head->position().y;
    float rootY = p->transform()->position().y;
    f.Run(1.0f);
    float rootZ = p->transform()->position().z;
    if (c.ragdoll) {
        EXPECT_NEAR(p->transform()->position().y, rootY, 1e-4) << "the root stays where it is";
        EXPECT_LT(head->position().y, headHeight - 1.0f) << "the bones fall";
        EXPECT_GT(head->position().y, 0.0f) << "onto the ground";
    } else {
        EXPECT_GT(rootZ, 8.0f);
        // The root has moved on by more than 8 units, so a head within 0.001 of it in z is really
        // carried by the root and has not been left behind.
        EXPECT_NEAR(head->position().z, rootZ, 1e-3) << "driven with the root";
        EXPECT_NEAR(head->position().y, headHeight, 1e-2);
    }
}

// Each flag of the second row is the reverse of the first, so a switch that leaves out one part
// fails in exactly one column. The last argument names each case after its row.
INSTANTIATE_TEST_SUITE_P(
    States, RagdollSwitch,
    ::testing::Values(RagdollState{"AliveAfterStartUp", false, false, true, true, false, true},
                      RagdollState{"AfterDoRagdoll", true, true, false, false, true, false}),
    [](const ::testing::TestParamInfo<RagdollState>& info) { return std::string(info.param.name); });

TEST(RagdollFigure, ARootWithTheOnlyColliderKeepsNoColliderAsARagdoll) {
    RunnerFixture f;
    GameObject* figure = f.Make("Figure");
    figure->transform()->SetPosition(Vector3(0.0f, 1.0f, 0.0f));
    auto* box = figure->AddComponent<BoxCollider>();
    figure->AddComponent<Rigidbody>();
    figure->AddComponent<Animator>();
    // The bone has a body but no collider, which leaves the root's box as the only one. DoRagdoll
    // turns that box off, and no bone has another to turn on.
    GameObject::Create("Bone", *figure->transform())->AddComponent<Rigidbody>();
    auto* ragdoll = figure->AddComponent<Ragdoll>();
    f.Frame();
    EXPECT_TRUE(box->enabled()) << "alive";
    ragdoll->DoRagdoll();
    for (Collider* c : figure->GetComponentsInChildren<Collider>()) EXPECT_FALSE(c->enabled());
    EXPECT_TRUE(figure->GetComponent<Rigidbody>()->isKinematic());
    EXPECT_FALSE(figure->transform()->Find("Bone")->GetComponent<Rigidbody>()->isKinematic());
    float y = figure->transform()->position().y;
    f.Run(0.5f);
    EXPECT_NEAR(figure->transform()->position().y, y, 1e-4)
        << "a kinematic root without a collider hangs still";
}

}  // namespace
