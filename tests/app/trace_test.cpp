#include "app/trace.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "support/game_fixture.h"
#include "support/stores.h"

using namespace engine;

namespace {

// A blank or malformed line makes parse throw, which fails the test. A file that cannot be opened
// gives an empty list, so callers must check for that.
std::vector<nlohmann::json> ReadLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<nlohmann::json> out;
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

TEST(Trace, OneJsonObjectALineWithTimeFrameAndEvent) {
    test_support::GameFixture f;
    std::string path = testing::TempDir() + "/trace_test_" + std::to_string(::getpid()) + ".jsonl";
    {
        crownrun::Trace trace;
        std::string error;
        ASSERT_TRUE(trace.Open(path, error)) << error;
        trace.Attach(f.world);
        f.Frame();
        f.gc->StartGame();
        PlayerPrefs::SetInt("LevelIndex", 3);
        f.gc->Result(true);
        f.Frame();
        LogCapture quiet;
        Log::Warning("careful");
        trace.Detach();
        PlayerPrefs::SetInt("After", 1);  // not traced once detached
    }
    auto lines = ReadLines(path);
    ASSERT_FALSE(lines.empty());
    auto has = [&](const std::string& ev, const nlohmann::json& subset) {
        for (const auto& l : lines) {
            if (l["ev"] != ev) continue;
            bool all = true;
            for (auto it = subset.begin(); it != subset.end(); ++it)
                if (!l.contains(it.key()) || l[it.key()] != it.value()) all = false;
            if (all) return true;
        }
        return false;
    };
    for (const auto& l : lines) {
        EXPECT_TRUE(l.contains("t") && l.contains("f") && l.contains("ev")) << l.dump();
    }
    EXPECT_TRUE(has("analytics", {{"kind", "progression"}, {"status", "start"}, {"name", "0"}}));
    EXPECT_TRUE(has("prefs", {{"key", "LevelIndex"}, {"value", "3"}}));
    EXPECT_TRUE(has("prefs", {{"key", "GameplayCount"}, {"value", "1"}}));
    EXPECT_TRUE(has("active", {{"object", "Continue"}, {"value", true}}));
    EXPECT_TRUE(has("result", {{"win", true}}));
    EXPECT_TRUE(has("audio", {{"object", "WinLoseSound"}, {"action", "play"}}));
    EXPECT_TRUE(has("log", {{"level", "warning"}, {"msg", "careful"}}));
    EXPECT_FALSE(has("prefs", {{"key", "After"}}));
    // Events come in order of time.
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_LE(lines[i - 1]["f"].get<long long>(), lines[i]["f"].get<long long>());
}

TEST(Trace, AnUnwritableFileIsReported) {
    crownrun::Trace trace;
    std::string error;
    // The parent folder is missing, so opening fails whatever rights the user has.
    EXPECT_FALSE(trace.Open("/nonexistent-dir/x/trace.jsonl", error));
    EXPECT_NE(error.find("/nonexistent-dir/x/trace.jsonl"), std::string::npos);
}

// A store that eats every write (a trigger deletes it) is refused, and the trace says the
// writes did not reach it; on a good store the same lines carry no "failed".
TEST(Trace, PrefsLinesSayWhenAWriteDidNotReachTheStore) {
    test_support::GameFixture f;
    std::string folder = testing::TempDir() + "/trace_prefs_" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    const std::string eaten = folder + "/eaten.sqlite", good = folder + "/good.sqlite";
    test_support::MakeStoreThatEatsWrites(eaten);
    for (const std::string& store : {eaten, good}) {
        SCOPED_TRACE(store);
        LogCapture quiet;
        PlayerPrefs::Install(OpenSqlitePrefsStore(store));
        std::string path = folder + "/trace.jsonl";
        {
            crownrun::Trace trace;
            std::string error;
            ASSERT_TRUE(trace.Open(path, error)) << error;
            trace.Attach(f.world);
            PlayerPrefs::SetInt("LevelIndex", 3);
            PlayerPrefs::Save();
            EXPECT_EQ(trace.failedWrites(), store == eaten ? 2 : 0);
            trace.Detach();
        }
        auto lines = ReadLines(path);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0]["ev"], "prefs");
        EXPECT_EQ(lines[0]["value"], "3");
        EXPECT_EQ(lines[0].contains("failed"), store == eaten) << lines[0].dump();
        EXPECT_EQ(lines[1]["ev"], "prefs.save");
        EXPECT_EQ(lines[1].contains("failed"), store == eaten) << lines[1].dump();
        PlayerPrefs::Install(nullptr);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
