// The shipped track holds the runner as a player meets it: steering held into a side wall
// leaves the runner against the wall's face, never inside it, a ramp met from the side
// throws the runner as one met head-on does, and a runner that leaves the track (into a
// gap, or anywhere below it) dies and the run ends with a loss.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/bot.h"
#include "app/sim.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/touch_pad.h"
#include "flow/game_controller.h"
#include "foundation/axis.h"
#include "runner/high_jump.h"
#include "runner/jump_ramp.h"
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

// A ramp's place on the track: its sides along x and its front along z.
struct RampSides {
    float left, right, front;
};

std::vector<RampSides> Ramps() {
    std::vector<RampSides> ramps;
    auto add = [&](engine::Component* ramp) {
        auto* box = ramp->GetComponent<engine::BoxCollider>();
        if (!box) return;
        const engine::Transform* t = ramp->transform();
        const float halfWidth = 0.5f * box->size().x * std::abs(t->lossyScale().x);
        const float halfLength = 0.5f * box->size().z * std::abs(t->lossyScale().z);
        ramps.push_back(
            {t->position().x - halfWidth, t->position().x + halfWidth, t->position().z - halfLength});
    };
    for (auto* ramp : engine::FindObjectsOfType<JumpRamp>()) add(ramp);
    for (auto* ramp : engine::FindObjectsOfType<HighJump>()) add(ramp);
    return ramps;
}

// Put down beside a ramp, a little past its front, and steered into its side: the
// contact throws the runner up, as meeting the ramp head-on does.
TEST_P(ShippedTrack, ARampMetFromTheSideThrowsTheRunner) {
    std::vector<RampSides> ramps;
    float face = 0.0f;
    {
        std::string input = SteeringFile("ramps.txt", 0.0f);
        RunSimulation(Steered(GetParam(), input), nullptr, [&](engine::World&) {
            if (!engine::FindObjectOfType<Player>()) return true;
            ramps = Ramps();
            face = WallFace();
            return false;
        });
        std::remove(input.c_str());
    }
    ASSERT_FALSE(ramps.empty()) << LevelName(GetParam()) << " has ramps";
    int tried = 0;
    for (const RampSides& ramp : ramps) {
        for (float axis : {1.0f, -1.0f, 0.5f, -0.5f}) {
            // Steering right meets the left side; a side too near the wall has no room.
            const float side = axis > 0 ? ramp.left : ramp.right;
            const float start = side - std::copysign(0.6f, axis);
            if (std::abs(start) > face - 0.5f) continue;
            for (float past : {0.6f, 1.5f}) {
                std::string input = SteeringFile("side_ramp_" + std::to_string(GetParam()) + ".txt", axis);
                bool placed = false;
                double placedAt = 0.0;
                float highest = 0.0f;
                RunSimulation(Steered(GetParam(), input), nullptr, [&](engine::World& world) {
                    Player* player = engine::FindObjectOfType<Player>();
                    if (!player || !player->enabled()) return true;
                    // The steering starts at 2 s; from then on the runner stands beside the ramp.
                    if (!placed) {
                        if (world.time().realtimeSinceStartup < 2.1) return true;
                        player->GetComponent<engine::Rigidbody>()->SetPosition(
                            Vector3(start, 0.02f, ramp.front + past));
                        placed = true;
                        placedAt = world.time().time;
                        return true;
                    }
                    highest = std::max(highest, player->transform()->position().y);
                    return highest < 1.0f && world.time().time - placedAt < 1.5;
                });
                std::remove(input.c_str());
                ++tried;
                EXPECT_GE(highest, 1.0f)
                    << LevelName(GetParam()) << ": ramp from x " << ramp.left << " to " << ramp.right
                    << " met with steering " << axis << " " << past << " past its front at z " << ramp.front;
            }
        }
    }
    EXPECT_GT(tried, 0);
}

// Level_02 on the autopilot's route, with one mistake: the player drifts left of the high
// ramp before the pit (x 1 to 4, front at z 178) and, 0.6 past its front, steers hard
// right into its side. The ramp throws the runner over the pit and the level is still won.
TEST(ShippedSideRamp, Level02SteeredIntoTheHighRampsSideIsThrownAndWins) {
    engine::SceneManager::ClearBuilders();
    SimOptions o = crownrun::ShippedRun(2);
    crownrun::Bot bot;
    bool thrown = false;
    float thrownAt = 0.0f, widest = -10.0f;
    auto r = RunSimulation(o, nullptr, [&](engine::World& world) {
        Player* player = engine::FindObjectOfType<Player>();
        const Vector3 p = player ? player->transform()->position() : Vector3(0.0f);
        const bool playing = player && player->enabled() && !thrown;
        float steer = 0.0f;
        if (playing && p.z >= 172.0f && p.z < 178.6f) {
            steer = p.x > 0.0f ? -1.0f : 0.0f;  // the drift
        } else if (playing && p.z >= 178.6f && p.z < 184.0f) {
            steer = 1.0f;  // into the side
            if (p.y < 0.1f && p.z < 181.9f) widest = std::max(widest, p.x);
            if (p.y > 1.0f) {
                thrown = true;
                thrownAt = p.z;
            }
        } else {
            bot.Frame(world.time().realtimeSinceStartup);
            return true;
        }
        engine::TouchPad::SetAxisOverride(KORVEN::Axis::HORIZONTAL, steer);
        return true;
    });
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(thrown) << "the ramp's side threw the runner";
    EXPECT_LT(thrownAt, 181.0f) << "at the ramp's side, not past it";
    EXPECT_LT(widest, 0.6f + kTolerance) << "held at the side face, never inside the ramp";
    EXPECT_GT(widest, 0.6f - kTolerance) << "it did meet the side";
    ASSERT_EQ(r.runs.size(), 1u);
    EXPECT_EQ(r.runs.front().outcome, "won")
        << r.runs.front().level << " after " << r.runs.front().seconds << " s";
}

// Level_06's pair of bosses at z 224 comes before the gap at z 248 that only ramps cross.
// Typical players (the autopilot at skill 0.5) who head for either boss of the pair and
// kick it are left on that boss's side of the track, and from either side they reach a
// ramp and clear the gap.
TEST(ShippedKick, Level06EitherBossOfThePairLeavesTheRampWithinReach) {
    int falls = 0, reached = 0;
    for (float side : {-2.5f, 2.5f})
        for (unsigned long long seed = 1; seed <= 8; ++seed) {
            engine::SceneManager::ClearBuilders();
            SimOptions o = crownrun::ShippedRun(6);
            crownrun::Bot bot(crownrun::BotSkill{0.5, seed});
            float kickedAt = 0.0f, lowestPastTheKick = 0.0f;
            bool kicked = false;
            auto r = RunSimulation(o, nullptr, [&](engine::World& world) {
                Player* player = engine::FindObjectOfType<Player>();
                const Vector3 p = player ? player->transform()->position() : Vector3(0.0f);
                // Asked only once the level is there, so the question never makes one.
                auto* gc = player ? KORVEN::GameController::Instance() : nullptr;
                if (gc && (gc->_isPlayerDead || gc->_isPlayerWin)) return false;  // one run
                if (player && player->enabled() && p.z >= 200.0f && p.z < 223.0f) {
                    // The player's choice: that boss's lane.
                    engine::TouchPad::SetAxisOverride(KORVEN::Axis::HORIZONTAL,
                                                      std::clamp((side - p.x) * 2.0f, -1.0f, 1.0f));
                    return true;
                }
                if (player && !kicked && p.z >= 223.0f) {
                    kicked = true;
                    kickedAt = p.x;
                }
                if (kicked && p.z < 262.0f) lowestPastTheKick = std::min(lowestPastTheKick, p.y);
                bot.Frame(world.time().realtimeSinceStartup);
                return true;
            });
            ASSERT_EQ(r.exitCode, 0);
            if (!kicked) continue;  // this player's mistakes ended the run before the pair
            ++reached;
            EXPECT_GT(kickedAt * side, 2.0f) << "the runner met the boss on the side " << side;
            if (lowestPastTheKick < -0.5f) {
                ++falls;
                ADD_FAILURE() << "kicked on the side " << side << ", player " << seed << " fell into the gap";
            }
        }
    EXPECT_GE(reached, 6) << "most players reach the pair";
    EXPECT_EQ(falls, 0);
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, ShippedTrack, testing::Range(1, kLevels + 1),
                         [](const testing::TestParamInfo<int>& info) { return LevelName(info.param); });

}  // namespace
