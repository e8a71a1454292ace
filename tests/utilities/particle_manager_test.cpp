/*
 * These tests run a ParticleManager against a throwaway content folder and check which effect
 * templates it loads and what it spawns from them. The fixture redirects the global content root,
 * so each test writes its templates first and adds the manager afterwards, because the manager
 * reads the folder while it is being added. Spawns and captured log lines then show the result.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/transform.h"
#include "engine/fx/particle_system.h"
#include "support/game_fixture.h"
#include "utilities/particle_manager.h"

using namespace engine;
using KORVEN::ParticleManager;
using KORVEN::ParticleType;

namespace {

namespace fs = std::filesystem;

class Confetti : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the pattern must be a writable array and
        // not a literal.
        char pattern[] = "/tmp/crownrun-confetti-XXXXXX";
        _dir = mkdtemp(pattern);
        fs::create_directories(_dir + "/resources/Confettis");
        _previous = Resources::ContentRoot();
        Resources::SetContentRoot(_dir);
    }
    void TearDown() override {
        // The content root is global and outlives the fixture, so it is put back before the folder
        // it names is deleted.
        Resources::SetContentRoot(_previous);
        fs::remove_all(_dir);
    }
    // The file name decides the loading order, while the name inside the JSON becomes the
    // template's name. The temporary stream closes at the end of the statement, so the file is
    // complete on return.
    void Template(const std::string& file, const std::string& name) {
        std::ofstream(_dir + "/resources/Confettis/" + file + ".prefab.json")
            << R"({"name": ")" << name << R"(", "components": [{"type": "ParticleSystem"}]})";
    }
    std::string _dir, _previous;
};

TEST_F(Confetti, AKindWithoutTemplateIsReportedByName) {
    Template("0_Blast", "ConfettiBlastRainbow");
    Template("1_Directional", "ConfettiDirectionalRainbow");
    test_support::GameFixture f;
    auto* manager = f.Make("Particles")->AddComponent<ParticleManager>();
    ASSERT_EQ(manager->_allConfetti.size(), 2u);
    EXPECT_EQ(manager->_allConfetti[0]->name(), "ConfettiBlastRainbow") << "file-name order is kind order";
    LogCapture log;
    EXPECT_EQ(manager->SpawnConfetti(ParticleType::ConfettiShowerRainbow, {0, 0, 0}, QuaternionIdentity()), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "The Particle ConfettiShowerRainbow Prefab is not found. Please import the correct package."));
}

TEST_F(Confetti, TwoSpawnsAreTwoEffectsAtTheirPlaces) {
    Template("0_Blast", "ConfettiBlastRainbow");
    test_support::GameFixture f;
    auto* manager = f.Make("Particles")->AddComponent<ParticleManager>();
    GameObject* a = manager->SpawnConfetti(ParticleType::ConfettiBlastRainbow, {1, 2, 3}, QuaternionIdentity());
    GameObject* b = manager->SpawnConfetti(ParticleType::ConfettiBlastRainbow, {-1, 0, 0}, QuaternionIdentity());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->transform()->position(), Vector3(1, 2, 3));
    EXPECT_EQ(b->transform()->position(), Vector3(-1, 0, 0));
    // A spawned effect has no parent, so it does not hang under the manager's object.
    EXPECT_EQ(a->transform()->parent(), nullptr);
    EXPECT_NE(a->GetComponent<ParticleSystem>(), nullptr);
}

TEST_F(Confetti, AMissingFolderIsReportedOnce) {
    fs::remove_all(_dir + "/resources/Confettis");
    test_support::GameFixture f;
    LogCapture log;
    auto* manager = f.Make("Particles")->AddComponent<ParticleManager>();
    EXPECT_TRUE(manager->_allConfetti.empty());
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Confettis"));
}

}  // namespace
