// Particle systems: "set the start colour, then play" bursts in that colour, emission
// and lifetimes follow scaled time, runs repeat for a seed, and templates from content
// play as they are set up.
#include "engine/fx/particle_system.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

namespace fs = std::filesystem;

// Step counts below turn into seconds through this: 20 steps are 1 s of unscaled time.
constexpr float kFrame = 0.05f;
const Color kRed{1, 0, 0, 1};
const Color kBlue{0, 0, 1, 1};

// Gives each test a fresh world holding one scene, plus helpers to build a system, step time and
// count particles by colour.
class ParticleSystemTest : public ::testing::Test {
protected:
    // The scene comes right after the world so that objects made by a test have somewhere to live.
    // The fixed seed makes each test draw the same random numbers on every run.
    void SetUp() override {
        world = std::make_unique<World>();
        world->CreateScene("Level");
        Random::InitState(7);
    }
    // The object stays inactive while the component is added and its fields are filled, so
    // activation sees the finished settings. With playOnAwake off and a zero emission rate,
    // nothing appears until the test calls Play, and the burst alone decides the count.
    ParticleSystem* Burst(int count, float duration = 0.2f, float lifetime = 1.0f) {
        auto* object = GameObject::Create("Explosion");
        object->transform()->SetPosition({2, 1, 0});
        object->SetActive(false);
        auto* p = object->AddComponent<ParticleSystem>();
        p->playOnAwake = false;
        p->burstCount = count;
        p->emissionRate = 0.0f;
        p->duration = duration;
        p->startLifetime = lifetime;
        object->SetActive(true);
        return p;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) world->Step(kFrame);
    }
    // Compares whole colours exactly, which is sound here because the tests use components of 0
    // and 1 only.
    static int CountOf(const ParticleSystem& p, const Color& c) {
        int n = 0;
        for (const auto& particle : p.particles()) n += particle.color == c ? 1 : 0;
        return n;
    }

    std::unique_ptr<World> world;
};

TEST_F(ParticleSystemTest, StartColourThenPlayBurstsInThatColour) {
    ParticleSystem* p = Burst(12);
    EXPECT_FALSE(p->isPlaying());
    p->startColor = kRed;
    p->Play();
    EXPECT_TRUE(p->isPlaying());
    ASSERT_EQ(p->particleCount(), 12);
    EXPECT_EQ(CountOf(*p, kRed), 12);
    for (const auto& particle : p->particles()) EXPECT_EQ(particle.position, Vector3(2, 1, 0));

    p->startColor = kBlue;
    p->Play();
    EXPECT_EQ(p->particleCount(), 12) << "a second Play while emitting adds nothing";

    // Five steps make 0.25 s, past the 0.2 s duration but well short of the 1 s lifetime. The
    // first 12 particles are therefore still alive when the next burst adds 12 more, giving 24.
    Steps(5);  // the 0.2 s cycle is over
    p->Play();
    EXPECT_EQ(p->particleCount(), 24);
    EXPECT_EQ(CountOf(*p, kBlue), 12) << "the new burst has the colour set before it";
    EXPECT_EQ(CountOf(*p, kRed), 12) << "the earlier particles keep theirs";
}

TEST_F(ParticleSystemTest, ParticlesMoveFallAndDieAtTheirLifetimeThenTheSystemStops) {
    ParticleSystem* p = Burst(20, 0.1f, 0.5f);
    p->startSpeed = 4.0f;
    p->gravity = 1.0f;
    p->Play();
    Steps(4);  // 0.2 s
    ASSERT_EQ(p->particleCount(), 20);
    for (const auto& particle : p->particles()) {
        EXPECT_NEAR(particle.age, 0.2f, 1e-4f);
        EXPECT_GT(glm::length(particle.position - Vector3(2, 1, 0)), 0.3f);
        // No particle starts upward faster than 4, and 0.2 s of gravity takes away 9.81 * 0.2 =
        // 1.962, so the vertical speed must be below about 2.04 whatever direction the particle
        // was given.
        EXPECT_LT(particle.velocity.y, 4.0f * 1.0f - 9.81f * 0.2f + 1e-3f) << "gravity pulls it down";
    }
    EXPECT_TRUE(p->isPlaying()) << "playing while its particles live";
    // With the four steps above this makes ten, exactly the 0.5 s lifetime. Emission ended at 0.1
    // s, so once the last particle dies nothing keeps the system playing.
    Steps(6);  // 0.5 s
    EXPECT_EQ(p->particleCount(), 0);
    EXPECT_FALSE(p->isPlaying());
}

TEST_F(ParticleSystemTest, EmissionFollowsScaledTimeAndLoopingBurstsEachCycle) {
    ParticleSystem* p = Burst(3, 0.5f, 10.0f);
    p->emissionRate = 20.0f;
    p->looping = true;
    Time::SetTimeScale(0.5f);
    p->Play();
    Steps(20);  // 1 s real, 0.5 s game: one full cycle, the next just begun
    // The first burst gives 3, 0.5 s of game time at 20 per second gives 10, and the second cycle
    // opens with 3 more. The 10 s lifetime keeps any particle from dying during the test, so the
    // counts only add up.
    EXPECT_EQ(p->particleCount(), 3 + 10 + 3);
    Steps(20);
    EXPECT_EQ(p->particleCount(), 3 + 10 + 3 + 10 + 3) << "the third cycle has begun";
    p->Stop();
    EXPECT_FALSE(p->isPlaying());
    Steps(20);
    EXPECT_EQ(p->particleCount(), 29) << "stopping ends emission; live particles stay";
    p->Clear();
    EXPECT_EQ(p->particleCount(), 0);
}

// Counts from a content file that would hold billions of particles keep a system's
// worth, and a rate beyond an int neither overflows nor runs away.
TEST_F(ParticleSystemTest, NoCountOrRateKeepsMoreThanASystemsWorth) {
    ParticleSystem* p = Burst(2'000'000'000, 0.5f, 10.0f);
    // Raised along with the burst so that this field does not limit the count; kMostParticles is
    // the only bound left to hold.
    p->maxParticles = 2'000'000'000;
    p->emissionRate = 1e30f;
    p->Play();
    // The burst alone fills the system, before any step has run. The steps that follow then ask
    // for far more than an int can count, and the total must not change.
    EXPECT_EQ(p->particleCount(), ParticleSystem::kMostParticles);
    Steps(5);
    EXPECT_EQ(p->particleCount(), ParticleSystem::kMostParticles);
}

TEST_F(ParticleSystemTest, SameSeedSameParticles) {
    // Seeds just before the burst, so a run depends on its seed and not on what earlier runs drew.
    // The three steps matter because particles all start at one point and differ only after
    // moving. Positions are copied out before the object is destroyed.
    auto run = [&](std::uint64_t seed) {
        Random::InitState(seed);
        ParticleSystem* p = Burst(8);
        p->coneAngle = 60.0f;
        p->Play();
        Steps(3);
        std::vector<Vector3> out;
        for (const auto& particle : p->particles()) out.push_back(particle.position);
        Destroy(p->gameObject());
        return out;
    };
    auto a = run(11);
    auto b = run(11);
    auto c = run(12);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(ParticleSystemTest, ConfettiTemplateFromContentPlaysOnItsOwnWhenCopied) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    auto folder = fs::temp_directory_path() / ("crownrun-fx-" + std::to_string(::getpid()));
    fs::create_directories(folder / "resources" / "Confettis");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before LoadAll reads it.
    std::ofstream(folder / "resources" / "Confettis" / "ConfettiBlastRainbow.prefab.json")
        << R"({"name": "ConfettiBlastRainbow", "components": [{"type": "ParticleSystem", "fields": {
              "startColor": [1, 0.5, 0, 1], "burstCount": 30, "emissionRate": 0, "duration": 0.5,
              "startLifetime": 0.3, "playOnAwake": true, "destroyWhenDone": true}}]})";
    // The content root is shared by the whole process, so it is kept here and put back at the end.
    std::string previous = Resources::ContentRoot();
    Resources::SetContentRoot(folder.string());

    auto templates = Resources::LoadAll<GameObject>("Confettis");
    ASSERT_EQ(templates.size(), 1u);
    GameObject* first = Instantiate(*templates[0], {0, 3, 0}, QuaternionIdentity());
    GameObject* second = Instantiate(*templates[0], {5, 3, 0}, QuaternionIdentity());
    auto* a = first->GetComponent<ParticleSystem>();
    auto* b = second->GetComponent<ParticleSystem>();
    ASSERT_NE(a, nullptr);
    // Nothing here calls Play: playOnAwake from the content starts each copy as it is
    // instantiated.
    EXPECT_TRUE(a->isPlaying());
    EXPECT_EQ(a->particleCount(), 30);
    EXPECT_EQ(a->particles()[0].color, (Color{1, 0.5f, 0, 1}));
    EXPECT_EQ(b->particles()[0].position, Vector3(5, 3, 0));
    EXPECT_EQ(templates[0]->GetComponent<ParticleSystem>()->particleCount(), 0) << "the template never plays";

    // A Ref turns false once its object is destroyed, whereas the raw pointer could not be tested
    // after that. Twelve steps make 0.6 s, past both the 0.5 s duration and the 0.3 s lifetime.
    Ref<GameObject> gone(first);
    Steps(12);  // past the 0.5 s cycle
    EXPECT_FALSE(gone) << "destroyWhenDone removes the finished effect";

    Resources::SetContentRoot(previous);
    fs::remove_all(folder);
}

}  // namespace
