// The track's moving hazards as a player sees them move: the barrel's even turn, the saw
// disc's spin and slide, the hammer's three-second swing, and the damage each hands to the
// trigger volume below it.
#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "flow/time_manager.h"
#include "runner/barrel.h"
#include "runner/disc.h"
#include "runner/hammer.h"
#include "runner/obstacle_collision.h"
#include "runner/player.h"
#include "support/runner_fixture.h"

using namespace engine;
using test_support::BuildTriggerBox;
using test_support::RunnerFixture;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

void Frames(RunnerFixture& f, int n) {
    for (int i = 0; i < n; ++i) f.Frame(kFrame);
}

// Adds a trigger box with an ObstacleCollision as a child of parent, at a position local to it.
// Callers add it before the first frame, since the obstacle's own component looks below itself for
// the volume at start-up.
ObstacleCollision* Volume(Transform& parent, const std::string& name, const Vector3& at, int damage) {
    auto* box = BuildTriggerBox(parent, name, at, Vector3(3.0f, 2.0f, 1.0f));
    auto* volume = box->gameObject()->AddComponent<ObstacleCollision>();
    volume->_damageAmount = damage;
    return volume;
}

// Degrees between a direction now and at the start, folded into [0, 180].
float TurnedBy(const Vector3& now, const Vector3& start) {
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN,
    // hence the clamp. 57.29578 is 180 / pi, degrees per radian.
    return std::acos(std::clamp(glm::dot(glm::normalize(now), glm::normalize(start)), -1.0f, 1.0f)) *
           57.29578f;
}

// Brings an expected turn into the range TurnedBy can report, which has no sense of direction: 270
// becomes 90 and 360 becomes 0. The input must not be negative.
float FoldedTurn(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    return d > 180.0f ? 360.0f - d : d;
}

// Reads angles above 180 as negative, so a raised hammer's 270 compares as -90 and a value just
// below 360 stays close to 0.
float SignedZ(const Transform& t) {
    float z = t.eulerAngles().z;
    return z > 180.0f ? z - 360.0f : z;
}

// ---- barrel ----

TEST(MovingObstacles, TheBarrelTurnsOnceAboutItsUpAxisEvery1_3Seconds) {
    RunnerFixture f;
    GameObject* barrel = f.Make("Barrel");
    barrel->transform()->SetPosition(Vector3(0.0f, 1.0f, 20.0f));
    Volume(*barrel->transform(), "Volume", Vector3(0.0f), 1);
    barrel->AddComponent<Barrel>();
    Frames(f, 1);  // start-up
    int elapsed = 0;
    // The uneven steps add up to 10, 39, 78, 97 and 157 frames. At 39 frames (0.65 s) the barrel
    // has made half a turn, at 78 (1.3 s) a full one, and 157 lies just past the second.
    for (int step : {10, 29, 39, 19, 60}) {
        Frames(f, step);
        elapsed += step;
        float expected = 360.0f * (elapsed * kFrame) / 1.3f;
        Vector3 forward = barrel->transform()->forward();
        EXPECT_NEAR(forward.y, 0.0f, 1e-4) << "only about its up axis";
        // Forward starts along +z, so a turn by the expected angle about y gives (sin, 0, cos);
        // this also fixes the direction of the turn. A dot product above 0.99999 allows about a
        // quarter of a degree.
        Vector3 want(std::sin(glm::radians(expected)), 0.0f, std::cos(glm::radians(expected)));
        EXPECT_GT(glm::dot(forward, want), 0.99999f) << "after " << elapsed << " frames";
    }
}

// ---- disc ----

TEST(MovingObstacles, TheDiscBladeSlidesToTheMirroredSideAndBackInFourSecondsWhileSpinning) {
    RunnerFixture f;
    GameObject* disc = f.Make("Disc");
    disc->transform()->SetPosition(Vector3(0.0f, 1.0f, 30.0f));
    ObstacleCollision* blade = Volume(*disc->transform(), "Blade", Vector3(2.0f, 0.0f, 0.0f), 1);
    auto* component = disc->AddComponent<Disc>();
    Frames(f, 1);
    EXPECT_EQ(component->_sawBlade.get(), blade->gameObject());
    EXPECT_FLOAT_EQ(component->_initialPos, 2.0f);
    Transform* t = blade->transform();
    Vector3 right0 = t->right();
    struct Sample {
        int frames;  // since start-up
        float x;
    };
    int elapsed = 0;
    for (Sample s : {Sample{30, 1.0f}, Sample{60, 0.0f}, Sample{120, -2.0f}, Sample{180, 0.0f},
                     Sample{240, 2.0f}, Sample{300, 0.0f}, Sample{360, -2.0f}, Sample{480, 2.0f}}) {
        // Sample times are cumulative, so just the difference is run. The blade covers 4 units in
        // 2 s: from 2 it is at 1 after 0.5 s, at 0 after 1 s and at -2 after 2 s.
        Frames(f, s.frames - elapsed);
        elapsed = s.frames;
        EXPECT_NEAR(t->position().x, s.x, 1e-3) << "at " << s.frames * kFrame << " s";
        EXPECT_NEAR(t->position().y, 1.0f, 1e-4);
        EXPECT_NEAR(t->position().z, 30.0f, 1e-4);
        // At 60 frames the turn is 360 / 1.3 = 276.9 degrees, which folds to 83.1.
        EXPECT_NEAR(TurnedBy(t->right(), right0), FoldedTurn(360.0f * s.frames * kFrame / 1.3f), 0.1f)
            << "spinning about its own z axis at " << s.frames * kFrame << " s";
        EXPECT_NEAR(glm::dot(t->forward(), Vector3(0, 0, 1)), 1.0f, 1e-4);
    }
}

TEST(MovingObstacles, ADiscBladeInTheMiddleSlidesNowhereButStillSpins) {
    RunnerFixture f;
    GameObject* disc = f.Make("Disc");
    disc->transform()->SetPosition(Vector3(0.0f, 1.0f, 30.0f));
    ObstacleCollision* blade = Volume(*disc->transform(), "Blade", Vector3(0.0f), 1);
    disc->AddComponent<Disc>();
    Frames(f, 1);
    Transform* t = blade->transform();
    Vector3 right0 = t->right();
    for (int i = 1; i <= 10; ++i) {
        // 31 shares no factor with the 78 frames of a full turn, so the ten checks fall at
        // different angles.
        Frames(f, 31);
        EXPECT_NEAR(t->position().x, 0.0f, 1e-5);
        EXPECT_NEAR(TurnedBy(t->right(), right0), FoldedTurn(360.0f * 31 * i * kFrame / 1.3f), 0.1f);
    }
}

TEST(MovingObstacles, SlowMotionSlowsTheSlide) {
    RunnerFixture f;
    TimeManager::Instance()->SetEnabled(false);  // hold the scale where it is set
    GameObject* disc = f.Make("Disc");
    ObstacleCollision* blade = Volume(*disc->transform(), "Blade", Vector3(2.0f, 0.0f, 0.0f), 1);
    disc->AddComponent<Disc>();
    Frames(f, 1);
    Time::SetTimeScale(0.5f);
    Frames(f, 120);
    // At full speed the blade would be at -2 after 120 frames, so 0 cannot come from a slide that
    // ignores the time scale.
    EXPECT_NEAR(blade->transform()->position().x, 0.0f, 1e-3) << "2 s of real time are 1 s of game time";
}

// ---- hammer ----

struct SwingCase {
    // Angle in degrees about z at which the head starts. It matters for the first swing alone;
    // later ones start from the -90 at which the rise ends.
    float restZ;
};

class HammerSwing : public ::testing::TestWithParam<SwingCase> {};

// One cycle is a 1 s wait, a 1 s drop to 0, a wait until 2.5 s and a half-second rise to -90.
// Frame counts run on from start-up instead of restarting per cycle, so an error that adds up
// would show in the later samples.
TEST_P(HammerSwing, WaitsASecondSwingsDownWithABounceRisesAndRepeatsEveryThreeSeconds) {
    const float rest = GetParam().restZ;
    RunnerFixture f;
    GameObject* hammer = f.Make("Hammer");
    hammer->transform()->SetPosition(Vector3(0.0f, 0.0f, 40.0f));
    GameObject* arm = GameObject::Create("Arm", *hammer->transform());
    GameObject* head = GameObject::Create("Head", *arm->transform());
    head->transform()->SetLocalPosition(Vector3(0.0f, 3.0f, 0.0f));
    head->transform()->SetLocalEulerAngles(Vector3(0.0f, 0.0f, rest));
    auto* capsule = head->AddComponent<CapsuleCollider>();
    capsule->SetIsTrigger(true);
    head->AddComponent<ObstacleCollision>();
    auto* component = hammer->AddComponent<Hammer>();
    Frames(f, 1);
    EXPECT_EQ(component->_hammer.get(), head);

    // At 0.5 the standard curve gives 7.5625 * (0.5 - 1.5 / 2.75)^2 + 0.75 = 0.765625. A swing
    // from -90 is then at -21.1 degrees, one from -60 at -14.1.
    const float bounceAtHalf = 0.765625f;  // ease-out bounce halfway
    struct Sample {
        int frames;
        float z;
    };
    const Sample samples[] = {
        {30, rest},
        {57, rest},                                 // still waiting at 0.95 s
        {90, rest + (0.0f - rest) * bounceAtHalf},  // halfway through the swing
        {120, 0.0f},                                // down at 2 s
        {144, 0.0f},                                // waiting at 2.4 s
        {165, -45.0f},                              // halfway up
        {180, -90.0f},                              // up at 3 s
        {237, -90.0f},                              // waiting at 3.95 s
        {270, -90.0f + 90.0f * bounceAtHalf},       // the next swing, from -90
        {300, 0.0f},
        {360, -90.0f},
        {480, 0.0f},  // three cycles, no drift
    };
    int elapsed = 0;
    for (const Sample& s : samples) {
        Frames(f, s.frames - elapsed);
        elapsed = s.frames;
        EXPECT_NEAR(SignedZ(*head->transform()), s.z, 0.5f) << "at " << s.frames * kFrame << " s";
    }
}

INSTANTIATE_TEST_SUITE_P(RestAngles, HammerSwing, ::testing::Values(SwingCase{-90.0f}, SwingCase{-60.0f}));

// ---- damage handover ----

TEST(MovingObstacles, EachObstacleHandsItsDamageToTheFirstVolumeBelowItOnlyAndOnlyAtStart) {
    RunnerFixture f;
    Player* p = f.AddPlayer(20);

    // In each, the first volume depth-first sits under a first child; a second child
    // holds another volume, which breadth-first order would reach first.
    GameObject* barrel = f.Make("Barrel");
    barrel->transform()->SetPosition(Vector3(0.0f, 1.0f, 5.0f));
    GameObject* frame = GameObject::Create("Frame", *barrel->transform());
    ObstacleCollision* barrelFirst = Volume(*frame->transform(), "Volume", Vector3(0.0f), 1);
    ObstacleCollision* barrelOther = Volume(*barrel->transform(), "Side", Vector3(0.0f, 6.0f, 0.0f), 2);
    auto* barrelComponent = barrel->AddComponent<Barrel>();
    barrelComponent->_damageAmount = 7;

    GameObject* disc = f.Make("Disc");
    // The disc stands 12 to one side and the hammer 12 to the other, away from the barrel in the
    // character's path, so the count shows the barrel's damage alone.
    disc->transform()->SetPosition(Vector3(12.0f, 1.0f, 5.0f));
    GameObject* discArm = GameObject::Create("Arm", *disc->transform());
    ObstacleCollision* discFirst = Volume(*discArm->transform(), "Blade", Vector3(0.0f), 1);
    ObstacleCollision* discOther = Volume(*disc->transform(), "Guard", Vector3(0.0f, 6.0f, 0.0f), 2);
    auto* discComponent = disc->AddComponent<Disc>();
    discComponent->_damageAmount = 8;

    GameObject* hammer = f.Make("Hammer");
    hammer->transform()->SetPosition(Vector3(-12.0f, 0.0f, 5.0f));
    GameObject* hammerArm = GameObject::Create("Arm", *hammer->transform());
    ObstacleCollision* hammerFirst = Volume(*hammerArm->transform(), "Head", Vector3(0.0f, 3.0f, 0.0f), 1);
    hammerFirst->gameObject()->AddComponent<CapsuleCollider>()->SetIsTrigger(true);
    ObstacleCollision* hammerOther = Volume(*hammer->transform(), "Base", Vector3(0.0f, 6.0f, 0.0f), 2);
    auto* hammerComponent = hammer->AddComponent<Hammer>();
    hammerComponent->_damageAmount = 9;

    f.StartGame();
    EXPECT_EQ(barrelFirst->_damageAmount, 7);
    EXPECT_EQ(discFirst->_damageAmount, 8);
    EXPECT_EQ(hammerFirst->_damageAmount, 9);
    for (ObstacleCollision* other : {barrelOther, discOther, hammerOther})
        EXPECT_EQ(other->_damageAmount, 2) << "the others keep their scene damage";

    // Changes after the start must not reach the volumes; if they did, the barrel would take 99
    // off the count instead of 7.
    barrelComponent->_damageAmount = 99;
    discComponent->_damageAmount = 99;
    hammerComponent->_damageAmount = 99;
    // Runs until the character is past the barrel at z 5, whose turning box reaches about 1.6 from
    // its centre. The limit of 300 frames keeps a stuck character from hanging the test. The
    // expected count is 20 - 7 = 13.
    for (int i = 0; i < 300 && p->transform()->position().z < 7.0f; ++i) f.Frame();
    EXPECT_EQ(p->_countText->text(), "13") << "the barrel's damage as it was at the start";
    EXPECT_EQ(discFirst->_damageAmount, 8);
    EXPECT_EQ(hammerFirst->_damageAmount, 9);
}

}  // namespace
