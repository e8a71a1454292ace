// What the track's trigger volumes and ramps do to the runner character as it runs into
// them: obstacle damage (with shake and haptics, and death at a spent count), standing
// characters that match or not, colour gates, and the low and high ramps.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camera/camera_follow_rotate.h"
#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/fx/particle_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "foundation/animator_params.h"
#include "runner/color_trigger.h"
#include "runner/high_jump.h"
#include "runner/in_active.h"
#include "runner/jump_ramp.h"
#include "runner/obstacle_collision.h"
#include "runner/player.h"
#include "support/runner_fixture.h"

using namespace engine;
using test_support::BuildTriggerBox;
using test_support::MakeMaterial;
using test_support::PlayerSetup;
using test_support::RunnerFixture;

namespace {

// The runner character is blue in these tests, so blue is the matching colour and red the
// mismatch.
const Color kBlue{0.0f, 0.0f, 1.0f, 1.0f};
const Color kRed{1.0f, 0.0f, 0.0f, 1.0f};

// A missing label gives a text that no expected count equals, so the check fails readably without
// reading through null.
std::string CountText(const Player& p) { return p._countText ? p._countText->text() : "<no label>"; }

// Puts an obstacle across the track at the given z. The damage is set right after the component is
// added, before any frame has run.
ObstacleCollision* Obstacle(RunnerFixture& f, float z, int damage) {
    auto* volume = BuildTriggerBox(*f.scene, "Obstacle", Vector3(0.0f, 1.0f, z), Vector3(4.0f, 2.0f, 0.5f));
    auto* obstacle = volume->gameObject()->AddComponent<ObstacleCollision>();
    obstacle->_damageAmount = damage;
    return obstacle;
}

// A standing character: a trigger volume with a body mesh of its colour below it.
InActive* Standing(RunnerFixture& f, float z, const Color& color, int amount = -1) {
    auto* volume = BuildTriggerBox(*f.scene, "Standing", Vector3(0.0f, 1.0f, z), Vector3(2.0f, 2.0f, 0.5f));
    auto* body = GameObject::Create("Body", *volume->transform())->AddComponent<SkinnedMeshRenderer>();
    body->SetSharedMaterial(MakeMaterial("StandingBody", color));
    auto* standing = volume->gameObject()->AddComponent<InActive>();
    // A negative amount means the component keeps its own default. The tests below see that
    // default as 5: a count of 3 becomes 8 on a match and -2 on a mismatch.
    if (amount >= 0) standing->_damageORRepairAmount = amount;
    return standing;
}

// The material may be null; one test uses that to check what a gate without a colour reports.
ColorTrigger* Gate(RunnerFixture& f, float z, Material* material) {
    auto* volume = BuildTriggerBox(*f.scene, "Gate", Vector3(0.0f, 1.5f, z), Vector3(6.0f, 3.0f, 0.3f));
    auto* gate = volume->gameObject()->AddComponent<ColorTrigger>();
    gate->_material = Ref<Material>(material);
    return gate;
}

// Runs until the character's root has passed `z`.
void RunPast(RunnerFixture& f, const Player& p, float z) {
    // The limit of 600 frames ends the loop when the character never gets there, as after a death
    // on the way. Reaching the limit is not reported, so callers check the outcome themselves.
    for (int i = 0; i < 600 && p.transform()->position().z < z; ++i) f.Frame();
}

// ---- obstacles ----

struct HitCase {
    // Each row gives the count before the hit and the damage, then the label expected afterwards
    // and whether the run ends. The count is a float because it need not be whole.
    float count;
    int damage;
    const char* label;
    bool dies;
};

class TrackDamage : public ::testing::TestWithParam<HitCase> {};

TEST_P(TrackDamage, AnObstacleTakesItsDamageWithAShakeAndEndsTheRunAtZero) {
    const HitCase c = GetParam();
    RunnerFixture f;
    Player* p = f.AddPlayer(c.count);
    Obstacle(f, 3.0f, c.damage);
    f.StartGame();
    RunPast(f, *p, 4.0f);
    // The extra half second would reveal a second hit or a late shake; the checks below want
    // exactly one of each.
    f.Run(0.5f);
    EXPECT_EQ(CountText(*p), c.label);
    ASSERT_EQ(f.shakes.size(), 1u);
    EXPECT_FLOAT_EQ(f.shakes[0].magnitude, 3.0f);
    EXPECT_FLOAT_EQ(f.shakes[0].roughness, 10.0f);
    EXPECT_FLOAT_EQ(f.shakes[0].fadeInTime, 0.0f);
    EXPECT_FLOAT_EQ(f.shakes[0].fadeOutTime, 2.0f);
    EXPECT_EQ(f.HapticCount(HapticPreset::SoftImpact), 1);
    EXPECT_EQ(f.gc->_isPlayerDead, c.dies);
    EXPECT_EQ(f.gc->_gameOverPanel->activeSelf(), c.dies);
    EXPECT_EQ(f.HapticCount(HapticPreset::HeavyImpact), c.dies ? 1 : 0) << "the death's own haptic";
    if (c.dies) {
        // The place is noted after the death and compared half a second later, since a character
        // that still ran would have moved on by then.
        float z = p->transform()->position().z;
        f.Run(0.5f);
        EXPECT_NEAR(p->transform()->position().z, z, 1e-3) << "the run is over";
        // The failure is the last entry and carries level 0, because no level has been won in this
        // test.
        EXPECT_EQ(f.AnalyticsLog().back(), "fail 0");
    }
}

// 10 - 10 leaves 0 and kills. A count of 0 hit for 0 also kills, so it is the count left over that
// decides and not the size of the hit. 10 - 3 leaves 7, and 2.5 - 1 is shown as "1.5".
INSTANTIATE_TEST_SUITE_P(Hits, TrackDamage,
                         ::testing::Values(HitCase{10.0f, 10, "0", true}, HitCase{0.0f, 0, "0", true},
                                           HitCase{10.0f, 3, "7", false}, HitCase{2.5f, 1, "1.5", false}));

TEST(TrackDamageRepeat, TheSameVolumeEnteredTwiceHurtsTwice) {
    RunnerFixture f;
    Player* p = f.AddPlayer(10);
    Obstacle(f, 3.0f, 2);
    f.StartGame();
    RunPast(f, *p, 4.5f);
    EXPECT_EQ(CountText(*p), "8");
    // The body is put back at the start so that it enters the same volume again. The frame after
    // it lets physics see the new place first. Each entry takes 2: 10, 8, 6.
    p->GetComponent<Rigidbody>()->SetPosition(Vector3(0.0f, test_support::kStandingHeight, 0.0f));
    f.Frame();
    RunPast(f, *p, 4.5f);
    EXPECT_EQ(CountText(*p), "6");
    EXPECT_EQ(f.shakes.size(), 2u);
    EXPECT_EQ(f.HapticCount(HapticPreset::SoftImpact), 2);
}

// A thin obstacle volume hurts once, however fast the level sets the character to run:
// at the fastest speeds one step takes it right through the volume.
class TrackDamageAtSpeed : public ::testing::TestWithParam<float> {};

// At 60 frames a second, a speed of 1000 is about 16.7 units a frame, against a volume 0.4 deep.
// Looking only at where the character stands after each step could miss it, and counting both the
// crossing and the contact could hurt twice.
TEST_P(TrackDamageAtSpeed, AThinObstacleHurtsOnceAtAnySpeed) {
    PlayerSetup setup;
    setup.forwardSpeed = GetParam();
    RunnerFixture f;
    Player* p = f.AddPlayer(10, 0.0f, 0.0f, setup);
    // The volume stands at z = 40, which gives even the fastest character a few steps of running
    // before it gets there.
    auto* volume =
        BuildTriggerBox(*f.scene, "Obstacle", Vector3(0.0f, 1.0f, 40.0f), Vector3(4.0f, 2.0f, 0.4f));
    volume->gameObject()->AddComponent<ObstacleCollision>()->_damageAmount = 3;
    f.StartGame();
    RunPast(f, *p, 45.0f);
    f.Frame();
    // Confirms that the character really passed the volume, so that the 7 below, 10 - 3, comes
    // from a full crossing.
    EXPECT_GT(p->transform()->position().z, 45.0f);
    EXPECT_EQ(CountText(*p), "7") << "at " << GetParam() << " units a second";
    EXPECT_EQ(f.shakes.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Speeds, TrackDamageAtSpeed, ::testing::Values(8.0f, 60.0f, 120.0f, 1000.0f));

TEST(TrackDamageRepeat, OnlyTheCharacterSetsTheTrackOff) {
    RunnerFixture f;
    Player* p = f.AddPlayer(10);
    Obstacle(f, 3.0f, 4);
    InActive* standing = Standing(f, 6.0f, kRed);
    Ref<GameObject> standingObject(standing->gameObject());
    f.StartGame();
    // The character is held at the start, so the ball alone reaches the volumes.
    p->_isPlayerStoped = true;
    // A loose ball rolls through both volumes.
    GameObject* ball = f.Make("Ball");
    ball->transform()->SetPosition(Vector3(0.0f, 0.5f, 1.0f));
    ball->AddComponent<SphereCollider>()->SetRadius(0.4f);
    auto* body = ball->AddComponent<Rigidbody>();
    // At 8 units a second from z = 1 the ball would reach z = 13 in 1.5 s if nothing slowed it,
    // well past the volumes at 3 and 6.
    body->SetVelocity(Vector3(0.0f, 0.0f, 8.0f));
    f.Run(1.5f);
    // If the ball had stopped short, the checks below would pass without proving anything, hence
    // the assert.
    ASSERT_GT(ball->transform()->position().z, 7.0f);
    EXPECT_EQ(CountText(*p), "10");
    EXPECT_TRUE(f.shakes.empty());
    EXPECT_TRUE(f.Haptics().empty());
    EXPECT_TRUE(standingObject) << "a standing character stays until the character touches it";
}

// ---- standing characters ----

struct StandingCase {
    const char* name;
    std::vector<Color> colours;  // along the track, the character is blue
    // The label, the death and the numbers of positive and negative sounds are what is expected
    // once the whole row of standing characters has been passed.
    const char* label;
    bool dies;
    int positive;
    int negative;
};

class StandingCharacters : public ::testing::TestWithParam<StandingCase> {};

TEST_P(StandingCharacters, MatchesAddMismatchesTakeAndAMismatchWithNothingLeftKills) {
    const StandingCase c = GetParam();
    RunnerFixture f;
    Player* p = f.AddPlayer(3);
    std::vector<Ref<GameObject>> standing;
    float z = 3.0f;
    for (const Color& colour : c.colours) {
        // A Ref is kept for each object, because a touched character is destroyed and the check at
        // the end must still be able to ask about it.
        standing.emplace_back(Standing(f, z, colour)->gameObject());
        // After the loop z lies one spacing beyond the last character: for two of them, at 3 and
        // 6, the run goes on to 9 if the character survives.
        z += 3.0f;
    }
    f.StartGame();
    RunPast(f, *p, z);
    f.Frame();
    EXPECT_EQ(CountText(*p), c.label);
    EXPECT_EQ(f.gc->_isPlayerDead, c.dies);
    EXPECT_EQ(f.Plays("PositiveSound"), c.positive);
    EXPECT_EQ(f.Plays("NegativeSound"), c.negative);
    // A mismatch that kills gives neither the negative sound nor the soft haptic, so both share
    // one expected number.
    EXPECT_EQ(f.HapticCount(HapticPreset::SoftImpact), c.negative)
        << "only a survived mismatch vibrates softly";
    for (const auto& s : standing) EXPECT_FALSE(s) << "every standing character touched is removed";
}

// Each pickup is worth 5 and the count starts at 3. Two mismatches go 3 to -2, then kill and show
// 0, with one negative sound. A match after a mismatch goes 3, -2, 3, as being below zero does not
// kill by itself. The last two rows set blue off by 0.000005, still a match, and by 0.00002, no
// longer one.
INSTANTIATE_TEST_SUITE_P(
    Colours, StandingCharacters,
    ::testing::Values(
        StandingCase{"Match", {kBlue}, "8", false, 1, 0}, StandingCase{"Mismatch", {kRed}, "-2", false, 0, 1},
        StandingCase{"SecondMismatchKills", {kRed, kRed}, "0", true, 0, 1},
        StandingCase{"MatchAfterMismatch", {kRed, kBlue}, "3", false, 1, 1},
        StandingCase{"WithinTolerance", {Color{0.0f, 0.0f, 1.0f - 5e-6f, 1.0f}}, "8", false, 1, 0},
        StandingCase{"BeyondTolerance", {Color{0.0f, 0.0f, 1.0f - 2e-5f, 1.0f}}, "-2", false, 0, 1}),
    [](const ::testing::TestParamInfo<StandingCase>& info) { return std::string(info.param.name); });

TEST(StandingCharacterBurst, TheBurstTakesTheStandingCharactersColourOnMatchAndMismatch) {
    RunnerFixture f;
    Player* p = f.AddPlayer(3);
    const Color green{0.0f, 1.0f, 0.0f, 1.0f};
    // Green is neither the character's colour nor the colour of the next one, so a burst in green
    // can only have taken it from this standing character.
    Standing(f, 3.0f, green);
    Standing(f, 6.0f, kBlue, 2);
    f.StartGame();
    ASSERT_EQ(p->_collisionExplosion.size(), 2u);
    RunPast(f, *p, 4.0f);
    for (const auto& burst : p->_collisionExplosion) {
        EXPECT_EQ(burst->startColor, green) << "mismatch";
        EXPECT_TRUE(burst->isPlaying());
    }
    // The same bursts are used again, so the second pickup must replace the green left by the
    // first.
    RunPast(f, *p, 7.0f);
    for (const auto& burst : p->_collisionExplosion) EXPECT_EQ(burst->startColor, kBlue) << "match";
    EXPECT_EQ(CountText(*p), "0") << "3 - 5 + 2";
    // The burst and the character hold separate colours; if the green had reached the character,
    // the blue one at z = 6 would have been a mismatch.
    EXPECT_EQ(p->_materialColor, kBlue) << "the character keeps its own colour";
}

// ---- colour gates ----

TEST(ColorGates, AGateRecoloursBadgeAndBodyButNoOtherObject) {
    RunnerFixture f;
    Player* p = f.AddPlayer(5);
    Material* red = MakeMaterial("RedGate", kRed);
    Gate(f, 3.0f, red);
    Standing(f, 6.0f, kRed);
    f.StartGame();
    auto* skin = p->GetComponentInChildren<SkinnedMeshRenderer>();
    // The shared material is fetched before the gate is passed. Afterwards the drawn material must
    // be red while this one stays blue, so that other objects using it keep their colour.
    Material* shared = skin->sharedMaterial();
    RunPast(f, *p, 4.0f);
    EXPECT_EQ(p->_bgImage->color(), kRed);
    EXPECT_EQ(skin->drawnMaterial()->color, kRed);
    EXPECT_EQ(shared->color, kBlue) << "the shared body material is untouched";
    EXPECT_EQ(red->color, kRed);
    EXPECT_EQ(f.HapticCount(HapticPreset::SoftImpact), 1);
    EXPECT_EQ(CountText(*p), "5");
    RunPast(f, *p, 7.0f);
    // The gate changes what counts as a match, not only the look: red would have cost the blue
    // character 5, and now 5 + 5 gives 10.
    EXPECT_EQ(CountText(*p), "10") << "a red standing character now matches";
    EXPECT_EQ(f.Plays("PositiveSound"), 1);
}

TEST(ColorGates, AGateOfTheCharactersOwnColourStillVibratesEveryPass) {
    RunnerFixture f;
    Player* p = f.AddPlayer(5);
    Gate(f, 3.0f, MakeMaterial("BlueGate", kBlue));
    f.StartGame();
    RunPast(f, *p, 4.0f);
    // The character is put back before the gate for a second pass. Passing in its own colour
    // changes nothing visible, so the haptic is the only sign that the gate worked.
    p->GetComponent<Rigidbody>()->SetPosition(Vector3(0.0f, test_support::kStandingHeight, 0.0f));
    f.Frame();
    RunPast(f, *p, 4.0f);
    EXPECT_EQ(f.HapticCount(HapticPreset::SoftImpact), 2);
    EXPECT_EQ(p->_materialColor, kBlue);
    EXPECT_EQ(p->_bgImage->color(), kBlue);
}

TEST(ColorGates, AGateWithoutAMaterialSaysSoAndGivesNoColour) {
    RunnerFixture f;
    Player* p = f.AddPlayer(5);
    Gate(f, 3.0f, nullptr);
    // The capture has to exist before the game runs, because the gate reports its missing material
    // by the end of StartGame, before the character is near it.
    LogCapture log;
    f.StartGame();
    EXPECT_TRUE(
        log.Contains(LogLevel::Error, "ColorTrigger: _material is not set; the gate gives no colour."));
    RunPast(f, *p, 4.0f);
    EXPECT_EQ(p->_materialColor, kBlue);
    EXPECT_TRUE(f.Haptics().empty());
}

// ---- ramps ----

struct RampCase {
    // Chooses the ramp type, and with it the expected rise and animator trigger. The mass must
    // make no difference to either.
    bool high;
    float mass;
};

class JumpRamps : public ::testing::TestWithParam<RampCase> {
protected:
    void SetUp() override {
        // Records each trigger together with the upward speed the body has at that moment, so the
        // test sees the throw itself and not a later speed already reduced by gravity. The start's
        // run trigger is left out.
        Animator::SetObserver({[this](const GameObject& o, std::int32_t hash, const std::string&) {
                                   if (hash == KORVEN::AnimatorParams::RUN) return;
                                   jumps.push_back(hash);
                                   if (auto* body = o.GetComponent<Rigidbody>())
                                       risesAtTrigger.push_back(body->velocity().y);
                               },
                               nullptr});
    }
    // The observer holds a pointer to this fixture, so it has to be removed before the fixture is
    // destroyed.
    void TearDown() override { Animator::SetObserver({}); }

    // Animator triggers set on the character other than the start's "Run".
    std::vector<std::int32_t> jumps;
    // Filled only when the triggering object has a body, in the same order as jumps.
    std::vector<float> risesAtTrigger;
};

TEST_P(JumpRamps, EachNewContactThrowsTheCharacterUpWhateverItsMass) {
    const RampCase c = GetParam();
    RunnerFixture f;
    PlayerSetup setup;
    // Without forward speed the character goes straight up and comes down on the same ramp, which
    // gives the second contact.
    setup.forwardSpeed = 0.0f;
    setup.mass = c.mass;
    Player* p = f.AddPlayer(5, 0.0f, 0.0f, setup);
    f.StartGame();
    auto* body = p->GetComponent<Rigidbody>();
    body->SetPosition(Vector3(0.0f, 1.5f, 0.0f));
    GameObject* ramp = f.Make("Ramp");
    // The box is 0.5 high and centred at 0.25, so its top is at 0.5, the height that takeOff
    // starts from.
    ramp->transform()->SetPosition(Vector3(0.0f, 0.25f, 0.0f));
    ramp->AddComponent<BoxCollider>()->SetSize(Vector3(4.0f, 0.5f, 4.0f));
    if (c.high)
        ramp->AddComponent<HighJump>();
    else
        ramp->AddComponent<JumpRamp>();

    const float rise = c.high ? 20.0f : 6.0f;
    const std::int32_t trigger = c.high ? KORVEN::AnimatorParams::HIGHJUMP : KORVEN::AnimatorParams::JUMP;
    const float takeOff = 0.5f + test_support::kStandingHeight;
    // Time up and down again at the same height, 2v / g: about 1.22 s for the low ramp's 6 and
    // 4.08 s for the high ramp's 20.
    const float flight = 2.0f * rise / 9.81f;
    float peak = 0.0f;
    // The drop onto the ramp (0.44 s), then most of one flight, past its peak.
    for (int i = 0; i < static_cast<int>((0.44f + flight * 0.8f) * 60.0f); ++i) {
        f.Frame();
        peak = std::max(peak, p->transform()->position().y);
    }
    // After 0.8 of a flight the character is past the peak but still in the air, so exactly one
    // trigger must have come; a second would mean the first contact was counted again.
    ASSERT_EQ(jumps, std::vector<std::int32_t>{trigger});
    EXPECT_NEAR(risesAtTrigger.back(), rise, 0.3f) << "a sudden rise of " << rise << " units per second";
    // The height gained is v squared over 2g: about 1.83 for a rise of 6 and 20.4 for 20. The
    // tolerance grows with the speed, 0.3 and 1.0, since the peak is sampled once a frame.
    EXPECT_NEAR(peak - takeOff, rise * rise / (2.0f * 9.81f), 0.05f * rise) << "mass " << c.mass;
    // This brings the time in the air to 1.1 flights plus 0.2 s, enough for the second landing and
    // too short for a third.
    f.Run(flight * 0.3f + 0.2f);
    EXPECT_EQ(jumps, (std::vector<std::int32_t>{trigger, trigger})) << "landing again is a new contact";
}

// Masses 1 and 40 tell a set speed from a fixed push: the same push would give the heavy character
// only a fortieth of the speed.
INSTANTIATE_TEST_SUITE_P(LowAndHigh, JumpRamps,
                         ::testing::Values(RampCase{false, 1.0f}, RampCase{false, 40.0f},
                                           RampCase{true, 1.0f}, RampCase{true, 40.0f}));

TEST(JumpRampOthers, ABallDroppedOnARampIsNotThrown) {
    RunnerFixture f;
    GameObject* ramp = f.Make("Ramp");
    ramp->transform()->SetPosition(Vector3(0.0f, 0.25f, 0.0f));
    ramp->AddComponent<BoxCollider>()->SetSize(Vector3(4.0f, 0.5f, 4.0f));
    ramp->AddComponent<JumpRamp>();
    GameObject* ball = f.Make("Ball");
    ball->transform()->SetPosition(Vector3(0.0f, 1.5f, 0.0f));
    ball->AddComponent<SphereCollider>()->SetRadius(0.4f);
    ball->AddComponent<Rigidbody>();
    // The ball falls 0.6 to touch the ramp, which takes about 0.35 s, so it has landed before its
    // height is watched.
    f.Run(0.6f);
    float highest = 0.0f;
    for (int i = 0; i < 60; ++i) {
        f.Frame();
        highest = std::max(highest, ball->transform()->position().y);
    }
    // At rest the centre of the ball is at 0.5 + 0.4 = 0.9. A throw at the low ramp's 6 units a
    // second would lift it by about 1.8, far over the limit of 1.
    EXPECT_LT(highest, 1.0f);
}

}  // namespace

namespace {

TEST(StandingCharacterMarker, EachPickupLeavesItsAmountWhereItStood) {
    RunnerFixture f;
    Player* p = f.AddPlayer(10);
    // The marker template: a label 3.5 above where it is copied.
    GameObject* marker = f.Make("Marker");
    marker->transform()->SetLocalPosition(Vector3(0.0f, 3.5f, 0.0f));
    marker->AddComponent<Label>()->SetText("?");
    InActive* match = Standing(f, 3.0f, kBlue);
    InActive* mismatch = Standing(f, 6.0f, kRed, 4);
    for (InActive* s : {match, mismatch}) s->_marker = Ref<GameObject>(marker);
    // The colours are read before the run, because the standing character that holds them is
    // destroyed when it is touched.
    const Color gain = match->_markerGainColor, loss = match->_markerLossColor;
    f.StartGame();
    std::vector<Label*> made;
    for (int i = 0; i < 600 && p->transform()->position().z < 8.0f; ++i) {
        f.Frame();
        // Looking after every frame puts the markers into the list in the order they appear, so
        // made[0] belongs to the match at z = 3 and made[1] to the mismatch at z = 6. The name
        // tells the copies from the template.
        for (Label* label : FindObjectsOfType<Label>())
            if (label->gameObject()->name() == "Marker(Clone)" &&
                std::find(made.begin(), made.end(), label) == made.end())
                made.push_back(label);
    }
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->text(), "+5");
    EXPECT_EQ(made[0]->color(), gain);
    EXPECT_EQ(made[1]->text(), "-4");
    EXPECT_EQ(made[1]->color(), loss);
    for (std::size_t i = 0; i < 2; ++i) {
        const Vector3 at = made[i]->transform()->position();
        EXPECT_NEAR(at.z, i == 0 ? 3.0f : 6.0f, 1e-3f) << "where the standing character was";
        // The standing character's volume is centred at y = 1 and the template's local height is
        // 3.5, so the copy belongs at 4.5.
        EXPECT_NEAR(at.y, 1.0f + 3.5f, 1e-3f) << "at the template's height above it";
    }
    EXPECT_EQ(marker->GetComponent<Label>()->text(), "?") << "the template itself is left as it was";
}

// A mismatch that finds the count already gone kills and takes nothing, so it leaves no
// marker; the one before it, which did take, left its own.
TEST(StandingCharacterMarker, AMismatchThatTakesNothingLeavesNoMarker) {
    RunnerFixture f;
    Player* p = f.AddPlayer(3);
    GameObject* marker = f.Make("Marker");
    marker->AddComponent<Label>()->SetText("?");
    // Both are mismatches worth the default 5: the first takes 3 down to -2, and the second finds
    // nothing left and kills.
    for (float z : {3.0f, 6.0f}) Standing(f, z, kRed)->_marker = Ref<GameObject>(marker);
    f.StartGame();
    std::vector<std::string> shown;
    std::vector<Label*> made;
    for (int i = 0; i < 600 && !f.gc->_isPlayerDead && p->transform()->position().z < 8.0f; ++i) {
        f.Frame();
        for (Label* label : FindObjectsOfType<Label>())
            if (label->gameObject()->name() == "Marker(Clone)" &&
                std::find(made.begin(), made.end(), label) == made.end()) {
                // The pointer is remembered so that a marker is not listed again in the next
                // frame, and the text is copied at once so that the result does not depend on how
                // long the label lives.
                made.push_back(label);
                shown.push_back(label->text());
            }
    }
    // The loop ends as soon as the player is dead, so one more frame and one more search catch a
    // marker that appears only after the death.
    f.Frame();
    for (Label* label : FindObjectsOfType<Label>())
        if (label->gameObject()->name() == "Marker(Clone)" &&
            std::find(made.begin(), made.end(), label) == made.end())
            shown.push_back(label->text());
    // Without the death the second mismatch might simply never have been reached, and the single
    // "-5" would prove nothing.
    ASSERT_TRUE(f.gc->_isPlayerDead) << "the second mismatch, at -2, ends the run";
    EXPECT_EQ(shown, (std::vector<std::string>{"-5"})) << "only the pickup that took shows an amount";
}

}  // namespace
