// The shipped track holds the runner as a player meets it: steering held into a side wall
// leaves the runner against the wall's face, never inside it, and a runner that leaves
// the track (into a gap, or anywhere below it) dies and the run ends with a loss.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/sim.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "flow/game_controller.h"
#include "runner/player.h"
#include "support/shipped_run.h"

namespace {

using crownrun::RunSimulation;
using crownrun::SimOptions;
using engine::Vector3;

constexpr int kLevels = 7;
// Contacts settle within Bullet's own slop of the surface.
constexpr float kTolerance = 0.025f;

std::string LevelName(int level) { return "Level_0" + std::to_string(level); }

// A timeline that starts the run and then holds the steering at `axis`; test cases run
// side by side, each in a process of its own.
std::string SteeringFile(const std::string& name, float axis) {
    std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "_" + name;
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f) {
        std::fprintf(f, "1.5 click Start\n2 axis Horizontal %g\n", axis);
        std::fclose(f);
    }
    return path;
}

SimOptions Steered(int level, const std::string& input) {
    SimOptions o = crownrun::ShippedRun(level);
    o.inputFile = input;
    o.seconds = 150.0;
    return o;
}

// The inner face of the side walls: the smallest |x| a wall's box reaches.
float WallFace() {
    float face = INFINITY;
    for (engine::BoxCollider* box : engine::FindObjectsOfType<engine::BoxCollider>()) {
        if (box->gameObject()->name() != "Wall") continue;
        const engine::Transform* t = box->transform();
        const float half = 0.5f * box->size().x * std::abs(t->lossyScale().x);
        face = std::min(face, std::abs(t->position().x + box->center().x * t->lossyScale().x) - half);
    }
    return face;
}

struct Ground {
    float start, end;
};

// The ground pieces along z, in order.
std::vector<Ground> GroundPieces() {
    std::vector<Ground> pieces;
    for (engine::BoxCollider* box : engine::FindObjectsOfType<engine::BoxCollider>()) {
        if (box->isTrigger() || !box->gameObject()->CompareTag("Ground")) continue;
        const engine::Transform* t = box->transform();
        const float half = 0.5f * box->size().z * std::abs(t->lossyScale().z);
        pieces.push_back({t->position().z - half, t->position().z + half});
    }
    std::sort(pieces.begin(), pieces.end(),
              [](const Ground& a, const Ground& b) { return a.start < b.start; });
    return pieces;
}

class ShippedTrack : public testing::TestWithParam<int> {
protected:
    void SetUp() override { engine::SceneManager::ClearBuilders(); }
};

TEST_P(ShippedTrack, SteeringIntoAWallStopsTheRunnerAtItsFace) {
    for (float axis : {1.0f, -1.0f, 0.35f, -0.6f, 0.85f}) {
        std::string input = SteeringFile("wall_" + std::to_string(GetParam()) + ".txt", axis);
        float face = 0.0f, radius = 0.0f, widest = 0.0f;
        int frames = 0;
        auto r = RunSimulation(Steered(GetParam(), input), nullptr, [&](engine::World&) {
            Player* player = engine::FindObjectOfType<Player>();
            auto* gc = KORVEN::GameController::Instance();
            if (!player || !gc || !player->enabled()) return true;
            if (face == 0.0f) {
                face = WallFace();
                if (auto* capsule = player->GetComponent<engine::CapsuleCollider>())
                    radius = capsule->radius();
            }
            // Until the outcome: a ragdoll is the physics' own.
            if (gc->_isPlayerDead || gc->_isPlayerWin) return false;
            widest = std::max(widest, std::abs(player->transform()->position().x));
            ++frames;
            return true;
        });
        std::remove(input.c_str());
        ASSERT_LE(r.exitCode, 1);
        ASSERT_GT(radius, 0.0f);
        ASSERT_LT(face, 10.0f) << "the level has side walls";
        EXPECT_GT(frames, 120) << "steering " << axis << ": the run lasted";
        EXPECT_LE(widest, face - radius + kTolerance) << "steering " << axis;
        // And the steering did take the runner to the wall.
        EXPECT_GT(widest, face - radius - kTolerance) << "steering " << axis;
    }
}

// The runner is put down at `x` and `z` and runs on with `axis` held.
struct Fall {
    float x;
    float axis;
};

void ExpectAFallToLose(int level, float z, const Fall& fall, const char* where) {
    std::string input = SteeringFile("fall_" + std::to_string(level) + ".txt", fall.axis);
    bool placed = false, lost = false, retry = false;
    double placedAt = 0.0, decidedAfter = -1.0;
    float lowest = 0.0f;
    auto r = RunSimulation(Steered(level, input), nullptr, [&](engine::World& world) {
        Player* player = engine::FindObjectOfType<Player>();
        auto* gc = KORVEN::GameController::Instance();
        if (!player || !gc || !player->enabled()) return true;
        auto* body = player->GetComponent<engine::Rigidbody>();
        if (!placed) {
            body->SetPosition(Vector3(fall.x, 0.0f, z));
            placed = true;
            placedAt = world.time().time;
            return true;
        }
        lowest = std::min(lowest, player->transform()->position().y);
        if (gc->_isPlayerDead || gc->_isPlayerWin) {
            lost = gc->_isPlayerDead && !gc->_isPlayerWin;
            decidedAfter = world.time().time - placedAt;
            engine::GameObject* panel = gc->_gameOverPanel.get();
            retry = panel && panel->activeInHierarchy();
            return false;
        }
        // A fall without end would run into the session's limit.
        return world.time().time - placedAt < 20.0;
    });
    std::remove(input.c_str());
    EXPECT_LE(r.exitCode, 1);
    EXPECT_TRUE(lost) << LevelName(level) << " " << where << " at x " << fall.x << ": lowest y " << lowest;
    EXPECT_TRUE(retry) << "the game-over panel with Retry is shown";
    EXPECT_GE(decidedAfter, 0.0);
    EXPECT_LT(decidedAfter, 5.0) << "the fall ends soon";
}

TEST_P(ShippedTrack, ARunnerThatFallsOffTheTrackLoses) {
    const std::vector<Fall> falls = {{-4.1f, -1.0f}, {-2.0f, 0.0f}, {0.0f, 0.0f}, {1.5f, 0.0f}, {4.1f, 1.0f}};
    // Into every gap of the level, first finding the gaps in a run of its own.
    std::vector<Ground> ground;
    {
        std::string input = SteeringFile("gaps.txt", 0.0f);
        RunSimulation(Steered(GetParam(), input), nullptr, [&](engine::World&) {
            if (!engine::FindObjectOfType<Player>()) return true;
            ground = GroundPieces();
            return false;
        });
        std::remove(input.c_str());
    }
    ASSERT_FALSE(ground.empty());
    for (std::size_t i = 1; i < ground.size(); ++i)
        if (ground[i].start > ground[i - 1].end)
            for (const Fall& fall : falls)
                ExpectAFallToLose(GetParam(), ground[i - 1].end, fall, "into a gap");
    // And beyond the walls, where no gap is: the kill volume below the whole level.
    for (float x : {-12.0f, 12.0f}) ExpectAFallToLose(GetParam(), 30.0f, {x, 0.0f}, "beside the track");
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, ShippedTrack, testing::Range(1, kLevels + 1),
                         [](const testing::TestParamInfo<int>& info) { return LevelName(info.param); });

}  // namespace
