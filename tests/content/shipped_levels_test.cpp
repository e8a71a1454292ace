// The shipped content played headless, as `crownrun sim` plays it: the autopilot wins
// every level, a runner that is never steered loses most of them, a session of nine
// runs goes through the level cycle, and a seed replays the same game.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "app/sim.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "support/shipped_run.h"

namespace {

namespace fs = std::filesystem;
using crownrun::RunSimulation;
using crownrun::SimOptions;
using crownrun::SimResult;

constexpr int kLevels = 7;

// A folder of its own for each test process; test cases may run side by side.
class ShippedContent : public testing::Test {
protected:
    void SetUp() override {
        _savedRoot = engine::Resources::ContentRoot();
        // Scenes built by code in other tests ("Main" among them) would stand in for the
        // content files.
        engine::SceneManager::ClearBuilders();
        _dir = fs::path(testing::TempDir()) / ("shipped_" + std::to_string(::getpid()) + "_" +
                                               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(_dir);
        fs::create_directories(_dir);
    }
    void TearDown() override {
        engine::Resources::SetContentRoot(_savedRoot);
        std::error_code ec;
        fs::remove_all(_dir, ec);
    }

    static SimOptions Fresh() { return crownrun::ShippedRun(); }
    std::string File(const std::string& name, const std::string& text = {}) const {
        std::string path = (_dir / name).string();
        if (!text.empty()) std::ofstream(path) << text;
        return path;
    }
    static std::vector<nlohmann::json> Trace(const std::string& path) {
        std::vector<nlohmann::json> lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
        return lines;
    }
    static std::string Slurp(const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::string _savedRoot;
    fs::path _dir;
};

std::string LevelName(int level) { return "Level_0" + std::to_string(level); }

class EveryLevel : public ShippedContent, public testing::WithParamInterface<int> {};

TEST_P(EveryLevel, IsWonByTheAutopilotFromAFreshStore) {
    SimOptions o = Fresh();
    o.bot = true;
    o.level = GetParam();
    SimResult r = RunSimulation(o, nullptr);
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.runs.size(), 1u);
    EXPECT_EQ(r.runs[0].level, LevelName(GetParam()));
    EXPECT_EQ(r.runs[0].outcome, "won");
    // The count is spent on the way but never runs out before the castle.
    EXPECT_GT(r.runs[0].count, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, EveryLevel, testing::Range(1, kLevels + 1),
                         [](const testing::TestParamInfo<int>& info) { return LevelName(info.param); });

TEST_F(ShippedContent, ARunnerNeverSteeredLosesMostLevels) {
    // Only the start control is pressed; the run goes straight down the middle.
    std::string input = File("start_only.txt", "1.5 click Start\n");
    int lost = 0;
    for (int level = 1; level <= kLevels; ++level) {
        SimOptions o = Fresh();
        o.inputFile = input;
        o.level = level;
        o.seconds = 150.0;
        SimResult r = RunSimulation(o, nullptr);
        ASSERT_EQ(r.runs.size(), 1u) << LevelName(level);
        EXPECT_EQ(r.runs[0].level, LevelName(level));
        EXPECT_NE(r.runs[0].outcome, "unfinished") << LevelName(level) << ": the run must be decided";
        if (r.runs[0].outcome == "lost") ++lost;
    }
    EXPECT_GE(lost, 5);
}

TEST_F(ShippedContent, NineRunsGoThroughTheLevelCycle) {
    SimOptions o = Fresh();
    o.bot = true;
    o.levels = 9;
    o.traceFile = File("nine.jsonl");
    SimResult r = RunSimulation(o, nullptr);
    ASSERT_EQ(r.exitCode, 0);
    const std::vector<std::string> levels = {"Level_01", "Level_02", "Level_03", "Level_04", "Level_05",
                                             "Level_06", "Level_07", "Level_03", "Level_04"};
    ASSERT_EQ(r.runs.size(), levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
        EXPECT_EQ(r.runs[i].level, levels[i]) << "run " << i + 1;
        EXPECT_EQ(r.runs[i].outcome, "won") << "run " << i + 1;
    }
    std::vector<std::string> stored, shown;
    for (const auto& line : Trace(o.traceFile)) {
        if (line["ev"] == "prefs" && line["key"] == "LevelIndex") stored.push_back(line["value"]);
        if (line["ev"] == "text" && line["object"] == "LevelLabel") shown.push_back(line["text"]);
    }
    EXPECT_EQ(stored, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "2", "3", "4"}));
    EXPECT_EQ(shown, (std::vector<std::string>{"LEVEL 1", "LEVEL 2", "LEVEL 3", "LEVEL 4", "LEVEL 5",
                                               "LEVEL 6", "LEVEL 7", "LEVEL 8", "LEVEL 9"}));
}

TEST_F(ShippedContent, TheAutopilotRetriesALevelItCannotWin) {
    // A copy of the content whose first boss group nobody can beat.
    fs::path copy = fs::path(File("content"));
    fs::copy(CROWNRUN_CONTENT_DIR, copy, fs::copy_options::recursive);
    std::string level = (copy / "scenes" / "Level_01.json").string();
    nlohmann::json doc = nlohmann::json::parse(Slurp(level));
    for (auto& object : doc["objects"])
        if (object.value("name", "") == "Run")
            for (auto& piece : object["children"])
                if (piece["prefab"] == "Track/BossSet3")
                    piece["overrides"][0]["fields"]["_bossHealth"] = {999, 999, 999};
    std::ofstream(level) << doc.dump();

    SimOptions o = Fresh();
    o.content = copy.string();
    o.bot = true;
    o.levels = 2;
    o.traceFile = File("retry.jsonl");
    SimResult r = RunSimulation(o, nullptr);
    ASSERT_EQ(r.runs.size(), 2u);
    for (const auto& run : r.runs) {
        EXPECT_EQ(run.level, "Level_01");
        EXPECT_EQ(run.outcome, "lost");
    }
    // Retry reloads the same level: no level index or win count is ever stored.
    for (const auto& line : Trace(o.traceFile))
        if (line["ev"] == "prefs") ADD_FAILURE() << "stored " << line.dump();
}

TEST_F(ShippedContent, TheSameSeedReplaysTheSameGame) {
    auto play = [&](unsigned long long seed, const std::string& name) {
        SimOptions o = Fresh();
        o.bot = true;
        o.level = 3;  // boss groups, blades and both jumps
        o.seed = seed;
        o.traceFile = File(name);
        o.watch = {"Player"};
        EXPECT_EQ(RunSimulation(o, nullptr).exitCode, 0);
        return Slurp(o.traceFile);
    };
    std::string first = play(7, "first.jsonl"), second = play(7, "second.jsonl"),
                other = play(8, "other.jsonl");
    ASSERT_NE(first.find("\"ev\":\"result\""), std::string::npos) << "the run reached its outcome";
    EXPECT_EQ(first, second);
    // The seed does reach the game: the boss groups draw other templates.
    EXPECT_NE(first, other);
}

}  // namespace

namespace {

TEST_F(ShippedContent, TheClumsyAutopilotIsSeededAndLosesWhereThePerfectOneWins) {
    auto play = [&](double skill, unsigned long long seed) {
        SimOptions o = Fresh();
        o.bot = true;
        o.botSkill = skill;
        o.seed = seed;
        o.level = 2;
        o.watch = {"Player"};
        o.traceFile = File("skill_" + std::to_string(skill) + "_" + std::to_string(seed) + ".jsonl");
        SimResult r = RunSimulation(o, nullptr);
        EXPECT_EQ(r.runs.size(), 1u);
        return std::make_pair(r.runs.empty() ? std::string() : r.runs[0].outcome, Slurp(o.traceFile));
    };
    // Skill 1 is the plain autopilot, to the byte.
    SimOptions plain = Fresh();
    plain.bot = true;
    plain.level = 2;
    plain.watch = {"Player"};
    plain.traceFile = File("plain.jsonl");
    RunSimulation(plain, nullptr);
    EXPECT_EQ(play(1.0, 1).second, Slurp(plain.traceFile));
    // A clumsy player replays the same for a seed, and makes other mistakes for another.
    EXPECT_EQ(play(0.5, 3), play(0.5, 3));
    EXPECT_NE(play(0.5, 3).second, play(0.5, 4).second);
    int lost = 0;
    for (unsigned long long seed = 1; seed <= 6; ++seed) lost += play(0.25, seed).first == "lost";
    EXPECT_GT(lost, 0) << "mistakes that never cost a run are no mistakes";
}

}  // namespace
