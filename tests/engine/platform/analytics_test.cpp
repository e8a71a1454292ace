// Analytics: events survive a killed process in the SQLite queue, export as JSON lines,
// a damaged queue file is moved aside, one that is not ours left alone.
#include "engine/platform/analytics.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/log.h"

using namespace engine;

namespace {

namespace fs = std::filesystem;

// Reads the bytes unchanged. A file that cannot be opened gives an empty string and no error, so a
// missing file fails a comparison with expected content.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives each test its own temporary folder and a clock that moves only when read, which makes the
// exported times predictable.
class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An array and not a pointer to a literal, since mkdtemp writes the final name into it.
        char pattern[] = "/tmp/crownrun-analytics-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        Analytics::Reset();
        // The clock advances before it answers, so the first event is stamped 1700000001000 and
        // the next 1700000002000.
        Analytics::SetClock([this] { return clock += 1000; });
    }
    void TearDown() override {
        Analytics::Reset();
        Analytics::SetClock(nullptr);
        // Clock and observer refer to the fixture or to a test's locals, so neither may stay
        // installed once the test is over.
        Analytics::SetObserver(nullptr);
        fs::remove_all(folder);
    }

    fs::path folder;
    std::int64_t clock = 1700000000000;
};

TEST_F(AnalyticsTest, EventsSurviveTheProcessBeingKilledRightAfterTheCall) {
    // The "data" folder does not exist yet, so opening the queue has to create it.
    const std::string path = (folder / "data" / "analytics.sqlite").string();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Analytics::InstallQueue(OpenSqliteAnalyticsQueue(path));
        Analytics::Initialize();
        Analytics::AddProgressionEvent(ProgressionStatus::Start, "4");
        Analytics::AddProgressionEvent(ProgressionStatus::Fail, "4");
        Analytics::AddDesignEvent("AdType:");
        // SIGKILL cannot be caught, so no destructor, exit handler or late flush runs. Only what
        // was stored by the time each call returned is left for the parent to find.
        kill(getpid(), SIGKILL);
        // Keeps the child from ever running on into the parent's half of the test.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // Shows that the child got as far as the kill and did not end early in some other way.
    ASSERT_EQ(WTERMSIG(status), SIGKILL);

    LogCapture capture;
    Analytics::InstallQueue(OpenSqliteAnalyticsQueue(path));
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_EQ(Analytics::ExportJsonLines(),
              "{\"kind\":\"progression\",\"status\":\"start\",\"name\":\"4\",\"time\":1700000001000}\n"
              "{\"kind\":\"progression\",\"status\":\"fail\",\"name\":\"4\",\"time\":1700000002000}\n"
              "{\"kind\":\"design\",\"status\":null,\"name\":\"AdType:\",\"time\":1700000003000}\n");

    // The queue goes on after the reopen, in order.
    Analytics::AddProgressionEvent(ProgressionStatus::Start, "4");
    auto events = Analytics::queue().Events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[3].status, ProgressionStatus::Start);
}

TEST_F(AnalyticsTest, ExportWritesOneJsonLinePerEventWithStatusNumbersAsNames) {
    struct Case {
        ProgressionStatus status;
        int number;
        const char* name;
    };
    for (const Case& c :
         {Case{ProgressionStatus::Start, 1, "start"}, Case{ProgressionStatus::Complete, 2, "complete"},
          Case{ProgressionStatus::Fail, 3, "fail"}}) {
        // Number and name are both pinned. The export shows only the name, so a renumbered status
        // would go unnoticed there.
        EXPECT_EQ(static_cast<int>(c.status), c.number);
        EXPECT_STREQ(ProgressionStatusName(c.status), c.name);
    }
    Analytics::AddProgressionEvent(ProgressionStatus::Complete, "-2");
    // The quotes and the line break must be escaped, otherwise this one event would spread over
    // two lines of the export.
    Analytics::AddDesignEvent("say \"hi\"\n");
    const std::string file = (folder / "export.jsonl").string();
    ASSERT_TRUE(Analytics::ExportJsonLines(file));
    EXPECT_EQ(
        ReadFile(file),
        "{\"kind\":\"progression\",\"status\":\"complete\",\"name\":\"-2\",\"time\":1700000001000}\n"
        "{\"kind\":\"design\",\"status\":null,\"name\":\"say \\\"hi\\\"\\n\",\"time\":1700000002000}\n");
    LogCapture capture;
    // The export does not create missing folders: it returns false and logs an error.
    EXPECT_FALSE(Analytics::ExportJsonLines((folder / "missing" / "x.jsonl").string()));
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "Analytics: cannot write the export to"));
}

TEST_F(AnalyticsTest, ObserverHearsEachCallAndABadStatusIsDroppedWithAWarning) {
    std::vector<std::string> heard;
    Analytics::SetObserver(
        [&](const Analytics::Event& e) { heard.push_back(e.kind + "|" + e.status + "|" + e.name); });
    Analytics::Initialize();
    Analytics::AddProgressionEvent(ProgressionStatus::Start, "0");
    {
        // The capture has its own scope, so it covers only the rejected call.
        LogCapture capture;
        Analytics::AddProgressionEvent(ProgressionStatus::Undefined, "0");
        EXPECT_TRUE(capture.Contains(
            LogLevel::Warning, "Analytics: a progression event needs the status start, complete or fail"));
    }
    Analytics::AddDesignEvent("AdType:rewarded");
    EXPECT_TRUE(Analytics::initialized());
    // The undefined status reaches neither the observer nor the queue. Initialize is heard but not
    // stored, which is why three lines are heard and two events are queued.
    EXPECT_EQ(heard, (std::vector<std::string>{"init||", "progression|start|0", "design||AdType:rewarded"}));
    EXPECT_EQ(Analytics::queue().Events().size(), 2u);
}

TEST_F(AnalyticsTest, ACorruptQueueFileIsMovedAsideUntouchedAndANewQueueStarts) {
    const fs::path path = folder / "analytics.sqlite";
    const std::string garbage(4096, 'x');
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the queue opens it.
    std::ofstream(path, std::ios::binary) << garbage;
    LogCapture capture;
    Analytics::InstallQueue(OpenSqliteAnalyticsQueue(path.string()));
    EXPECT_EQ(capture.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, path.string() + ".corrupt-1"));
    EXPECT_EQ(ReadFile(path.string() + ".corrupt-1"), garbage);
    Analytics::AddDesignEvent("after");
    // Opening the same path again reads the event back from disk, so a replacement that lived only
    // in memory would fail here.
    Analytics::InstallQueue(OpenSqliteAnalyticsQueue(path.string()));
    ASSERT_EQ(Analytics::queue().Events().size(), 1u) << "the new file is a working queue";
}

// A sound SQLite file that is not our queue is no damage: it is left as it is, never written.
TEST_F(AnalyticsTest, AQueueFileThatIsNotOursIsLeftAloneAndEventsStayInMemory) {
    // The first database has no events table at all. The second has one with plausible columns,
    // but its trigger deletes each row as it is inserted, so checking the columns alone would
    // accept a queue that loses everything.
    const char* cases[] = {
        "CREATE TABLE scores (id INTEGER, points INTEGER)",
        "CREATE TABLE events (id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, status INTEGER NOT "
        "NULL,"
        " name TEXT NOT NULL, time INTEGER NOT NULL);"
        "CREATE TRIGGER drop_them AFTER INSERT ON events BEGIN DELETE FROM events; END",
    };
    for (const char* sql : cases) {
        SCOPED_TRACE(sql);
        const fs::path path = folder / "analytics.sqlite";
        // Without this, the second round would add its table to the database left by the first.
        fs::remove(path);
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        // Closed before the snapshot is taken, so that nothing of the test's own writing is still
        // to come.
        sqlite3_close(db);
        const std::string before = ReadFile(path.string());
        {
            LogCapture capture;
            Analytics::InstallQueue(OpenSqliteAnalyticsQueue(path.string()));
            EXPECT_TRUE(capture.Contains(LogLevel::Error, "events are kept in memory only"));
            EXPECT_EQ(capture.Count(LogLevel::Warning), 0);
            Analytics::AddDesignEvent("kept");
            // Each round installs a new queue, so the count is one and not a sum over the rounds.
            EXPECT_EQ(Analytics::queue().Events().size(), 1u);
        }
        EXPECT_FALSE(fs::exists(path.string() + ".corrupt-1"));
        // Compared inside EXPECT_TRUE so that a failure does not print two binary files.
        EXPECT_TRUE(ReadFile(path.string()) == before) << "the file was written";
    }
}

TEST(AnalyticsPath, LivesBesideTheStoredSettings) {
    EXPECT_EQ(AnalyticsPathBeside("/home/u/.local/share/crownrun/prefs.sqlite"),
              "/home/u/.local/share/crownrun/analytics.sqlite");
    const char* saved = std::getenv("XDG_DATA_HOME");
    // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
    // Afterwards that pointer serves only to tell an unset variable from an empty one, so the
    // environment is put back exactly.
    std::string previous = saved ? saved : "";
    setenv("XDG_DATA_HOME", "/data/here", 1);
    EXPECT_EQ(DefaultAnalyticsPath(), "/data/here/crownrun/analytics.sqlite");
    if (saved)
        setenv("XDG_DATA_HOME", previous.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

}  // namespace

TEST(AnalyticsMemoryQueue, KeepsTheMostRecentEventsOnlySoALongSessionStaysBounded) {
    auto queue = CreateMemoryAnalyticsQueue();
    LogCapture log;
    // The number of events beyond the queue's limit of 1000.
    constexpr int kMore = 25;
    const int total = 1000 + kMore;
    for (int i = 0; i < total; ++i) {
        AnalyticsEvent e;
        e.kind = "design";
        e.name = "run " + std::to_string(i);
        queue->Append(e);
    }
    auto events = queue->Events();
    ASSERT_EQ(events.size(), 1000u);
    // Of the events numbered 0 to 1024, the first 25 are dropped, leaving "run 25" at the front
    // and "run 1024" at the back.
    EXPECT_EQ(events.front().name, "run " + std::to_string(kMore));
    EXPECT_EQ(events.back().name, "run " + std::to_string(total - 1));
    // 25 events are dropped but the warning comes once, so a full queue does not flood the log.
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "older ones are dropped"));
}
