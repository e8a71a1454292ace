// The shipped levels as a player meets them one after another: each is won less often than
// the one before by a typical player, and no more often by a clumsy one; no single piece
// ends most of a level's lost runs; each runs longer, none leaves the runner more than
// 3 s without something to steer for, and the last one has every piece at least twice.
#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/sim.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "flow/game_controller.h"
#include "runner/player.h"
#include "support/shipped_run.h"

namespace {

using crownrun::RunSimulation;
using crownrun::SimOptions;
using crownrun::SimResult;

constexpr int kLevels = 7;
constexpr int kSeeds = 20;
constexpr double kTypicalSkill = 0.5;
constexpr double kClumsySkill = 0.25;
constexpr float kLongestStretchSeconds = 3.0f;
// Track a jump covers past its ramp's start, the ramp's own length included: the runner is
// carried over it and steers in the air.
const std::map<std::string, float> kCarried = {{"Track/Ramp", 11.0f}, {"Track/HighRamp", 21.0f}};

std::string LevelName(int level) { return "Level_0" + std::to_string(level); }

nlohmann::json Load(const std::string& relative) {
    std::ifstream in(std::string(CROWNRUN_CONTENT_DIR) + "/" + relative);
    return nlohmann::json::parse(in);
}

// The pieces of a level's run, by the prefab they are made from, in order along the track.
std::vector<std::pair<float, std::string>> RunPieces(int level) {
    std::vector<std::pair<float, std::string>> pieces;
    const nlohmann::json scene = Load("scenes/" + LevelName(level) + ".json");
    for (const auto& object : scene["objects"])
        if (object.value("name", "") == "Run")
            for (const auto& piece : object["children"])
                pieces.emplace_back(piece["transform"]["position"][2].get<float>(), piece["prefab"]);
    std::sort(pieces.begin(), pieces.end());
    return pieces;
}

// The z of every piece that can end a run: the run's pieces and the gaps.
std::vector<float> EndingPlaces(int level) {
    std::vector<float> places;
    for (const auto& [z, prefab] : RunPieces(level)) places.push_back(z);
    const nlohmann::json scene = Load("scenes/" + LevelName(level) + ".json");
    for (const auto& object : scene["objects"])
        if (object.value("name", "") == "Track")
            for (const auto& piece : object["children"])
                if (piece["prefab"] == "Track/Pit")
                    places.push_back(piece["transform"]["position"][2].get<float>());
    return places;
}

class DifficultyCurve : public testing::Test {
protected:
    void SetUp() override { engine::SceneManager::ClearBuilders(); }

    static crownrun::RunReport Play(int level, unsigned long long seed, double skill) {
        SimOptions o = crownrun::ShippedRun(level);
        o.bot = true;
        o.botSkill = skill;
        o.seed = seed;
        SimResult r = RunSimulation(o, nullptr);
        EXPECT_EQ(r.runs.size(), 1u) << LevelName(level);
        return r.runs.empty() ? crownrun::RunReport{} : r.runs[0];
    }
};

// A typical player wins each level less often than the one before, from nine in ten down
// to between three and six in ten, and a clumsy one no more often than the one before.
// Both lose where a level is hardest, but no single piece (a boss group, a gap, an
// obstacle, a row of standing characters) ends more than half of a level's lost runs at
// the two skills together.
TEST_F(DifficultyCurve, WinsFallLevelByLevelAndNoPieceEndsMostLosses) {
    std::vector<int> wins, clumsyWins;
    for (int level = 1; level <= kLevels; ++level) {
        const std::vector<float> places = EndingPlaces(level);
        std::map<float, int> endedAt;  // by the z of the piece nearest to where the run ended
        int losses = 0, won = 0, clumsyWon = 0;
        for (double skill : {kTypicalSkill, kClumsySkill}) {
            for (unsigned long long seed = 1; seed <= kSeeds; ++seed) {
                SimOptions o = crownrun::ShippedRun(level);
                o.botSkill = skill;
                o.bot = true;
                o.seed = seed;
                float endZ = 0.0f;
                bool decided = false, lost = false;
                RunSimulation(o, nullptr, [&](engine::World&) {
                    Player* player = engine::FindObjectOfType<Player>(true);
                    // Asked only once the level is there, so the question never makes one.
                    auto* gc = player ? KORVEN::GameController::Instance() : nullptr;
                    if (!gc || !(gc->_isPlayerDead || gc->_isPlayerWin)) return true;
                    decided = true;
                    lost = gc->_isPlayerDead && !gc->_isPlayerWin;
                    endZ = player->transform()->position().z;
                    return false;  // where the run ended is all this asks
                });
                EXPECT_TRUE(decided) << LevelName(level) << " at skill " << skill << ", seed " << seed;
                if (!decided) continue;
                if (!lost) {
                    (skill == kClumsySkill ? clumsyWon : won) += 1;
                    continue;
                }
                ++losses;
                float nearest = places.front();
                for (float z : places)
                    if (std::abs(z - endZ) < std::abs(nearest - endZ)) nearest = z;
                ++endedAt[nearest];
            }
        }
        wins.push_back(won);
        clumsyWins.push_back(clumsyWon);
        for (const auto& [z, count] : endedAt)
            EXPECT_LE(2 * count, losses) << LevelName(level) << ": the piece at z " << z << " ended " << count
                                         << " of " << losses << " lost runs";
    }
    std::string curve, clumsyCurve;
    for (int w : wins) curve += " " + std::to_string(w);
    for (int w : clumsyWins) clumsyCurve += " " + std::to_string(w);
    EXPECT_GE(wins.front(), kSeeds * 9 / 10) << "the first level is won nine times in ten:" << curve;
    for (int level = 2; level <= kLevels; ++level) {
        EXPECT_LT(wins[level - 1], wins[level - 2]) << LevelName(level) << " is harder:" << curve;
        EXPECT_LE(clumsyWins[level - 1], clumsyWins[level - 2])
            << LevelName(level) << " is no easier for a clumsy player:" << clumsyCurve;
    }
    EXPECT_GE(wins.back(), kSeeds * 3 / 10) << curve;
    EXPECT_LE(wins.back(), kSeeds * 6 / 10) << curve;
}

TEST_F(DifficultyCurve, EachLevelRunsLongerThanTheOneBefore) {
    double previous = 0.0;
    for (int level = 1; level <= kLevels; ++level) {
        crownrun::RunReport run = Play(level, 1, 1.0);
        EXPECT_EQ(run.outcome, "won") << LevelName(level);
        EXPECT_GT(run.seconds, previous) << LevelName(level);
        previous = run.seconds;
    }
}

TEST(ShippedRuns, SomethingToSteerForAtLeastEveryThreeSeconds) {
    const float speed =
        Load("resources/Figures/Player.prefab.json")["components"][0]["fields"]["_forwardSpeed"];
    ASSERT_GT(speed, 0.0f);
    for (int level = 1; level <= kLevels; ++level) {
        auto pieces = RunPieces(level);
        ASSERT_GT(pieces.size(), 2u) << LevelName(level);
        for (size_t i = 1; i < pieces.size(); ++i) {
            if (pieces[i].second == "Track/Castle") continue;  // the boss fight before it holds the runner
            auto carried = kCarried.find(pieces[i - 1].second);
            float free =
                pieces[i].first - pieces[i - 1].first - (carried == kCarried.end() ? 0.0f : carried->second);
            EXPECT_LE(free / speed, kLongestStretchSeconds + 1e-3f)
                << LevelName(level) << ": from " << pieces[i - 1].second << " at z " << pieces[i - 1].first
                << " to " << pieces[i].second << " at z " << pieces[i].first;
        }
    }
}

TEST(ShippedRuns, TheLastLevelHasEveryPieceAtLeastTwice) {
    std::map<std::string, int> kinds;
    for (const auto& [z, prefab] : RunPieces(kLevels)) {
        std::string kind = prefab.substr(prefab.find('/') + 1);
        kinds[kind.substr(0, kind.find('_'))]++;  // Gate_Red and Gate_Blue are both gates
    }
    int gaps = 0;
    const nlohmann::json scene = Load("scenes/" + LevelName(kLevels) + ".json");
    for (const auto& object : scene["objects"])
        if (object.value("name", "") == "Track")
            for (const auto& piece : object["children"]) gaps += piece["prefab"] == "Track/Pit";
    for (const char* kind :
         {"Standing", "Gate", "Barrel", "Disc", "Hammer", "Ramp", "HighRamp", "BossSet2", "BossSet3"})
        EXPECT_GE(kinds[kind], 2) << kind;
    EXPECT_GE(gaps, 2);
}

}  // namespace
