// `crownrun sim` killed with SIGKILL at random moments of a nine-level session: the
// store always opens without being moved aside, passes SQLite's integrity check, and
// never loses a setting the trace reported written: every key it reported is there,
// and the number of games played (which only ever rises) is never below the last one
// reported. CROWNRUN_KILL_TRIALS sets the number of trials (a few by
// default; the long form is 50 or more, see docs/robustness.md).
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDefaultTrials = 4;

int Trials() {
    const char* text = std::getenv("CROWNRUN_KILL_TRIALS");
    int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : kDefaultTrials;
}

std::string IntegrityCheck(const std::string& path) {
    sqlite3* db = nullptr;
    std::string result = "can't open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return result;
}

// The last value the trace reported written for each key (whole lines only: the kill
// may cut the last one; a line marked "failed" reports a write the store refused).
std::map<std::string, int> LastReported(const std::string& trace) {
    std::map<std::string, int> last;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
        if (in.eof()) break;  // no newline: cut by the kill
        auto event = nlohmann::json::parse(line, nullptr, false);
        if (event.is_discarded() || event.value("ev", "") != "prefs" || event.contains("failed")) continue;
        const std::string value = event.value("value", "");
        char* end = nullptr;
        long number = std::strtol(value.c_str(), &end, 10);
        if (!value.empty() && *end == '\0') last[event.value("key", "")] = static_cast<int>(number);
    }
    return last;
}

TEST(KillSafety, AStoreKilledAtRandomMomentsOpensIntactAndNeverGoesBack) {
    const fs::path dir = fs::path(testing::TempDir()) / ("kill_safety_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string store = (dir / "prefs.sqlite").string();
    const std::string seedOption = "1";
    auto start = [&](const std::string& trace, const std::string& seed) {
        pid_t child = fork();
        if (child == 0) {
            execl(CROWNRUN_BINARY, CROWNRUN_BINARY, "sim", "--content", CROWNRUN_CONTENT_DIR, "--prefs",
                  store.c_str(), "--bot", "--levels", "9", "--seed", seed.c_str(), "--trace", trace.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        return child;
    };
    // One whole session first: how long one takes on this machine, so the kills land
    // anywhere in a session (a few after its end).
    auto begun = std::chrono::steady_clock::now();
    pid_t whole = start((dir / "whole.jsonl").string(), seedOption);
    ASSERT_NE(whole, -1);
    int wholeStatus = 0;
    waitpid(whole, &wholeStatus, 0);
    ASSERT_TRUE(WIFEXITED(wholeStatus) && WEXITSTATUS(wholeStatus) == 0) << "a whole session did not finish";
    auto session =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begun);
    std::mt19937 random(20261224);
    std::uniform_int_distribution<long long> delay(0, session.count() * 11 / 10);
    std::map<std::string, int> floor;  // what earlier trials' traces reported
    int writesSeen = 0;
    for (int trial = 0; trial < Trials(); ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const std::string trace = (dir / ("trace-" + std::to_string(trial) + ".jsonl")).string();
        const std::string seed = std::to_string(trial + 1);
        pid_t child = start(trace, seed);
        ASSERT_NE(child, -1);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);

        ASSERT_EQ(IntegrityCheck(store), "ok");
        for (const auto& [key, value] : LastReported(trace)) {
            floor[key] = value;
            ++writesSeen;
        }
        engine::LogCapture log;
        auto opened = engine::OpenSqlitePrefsStore(store);
        EXPECT_EQ(log.Count(engine::LogLevel::Warning) + log.Count(engine::LogLevel::Error), 0)
            << log.lines().front().message;
        EXPECT_FALSE(fs::exists(store + ".corrupt-1"));
        for (const auto& [key, value] : floor) EXPECT_TRUE(opened->HasKey(key)) << key;
        if (floor.count("GameplayCount")) {
            EXPECT_GE(opened->GetInt("GameplayCount").value_or(-1), floor["GameplayCount"]);
        }
    }
    // The kills landed where the game writes, not only before its first write.
    if (Trials() >= kDefaultTrials) {
        EXPECT_GT(writesSeen, 0);
    }
    fs::remove_all(dir);
}

}  // namespace
