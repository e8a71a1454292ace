// `crownrun sim` on what a user can get wrong: a level scene that does not load, a
// timeline that is a folder, a trace on a full disk, the settings path taken by the
// analytics queue, and a runner placed or sped beyond what a float counts in steps of
// one. Each ends with its documented status, and none runs for ever.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "app/input_script.h"
#include "app/sim.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "engine/prefs/prefs.h"
#include "support/content_copy.h"
#include "support/stores.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class SimStatus : public crownrun_test::ContentCopyTest {
protected:
    // Changes the runner of the first level.
    void EditRunner(const std::function<void(json& runner)>& change) const {
        std::string file = Content() + "/scenes/Level_01.json";
        json doc;
        std::ifstream(file) >> doc;
        for (json& o : doc["objects"])
            if (o.value("prefab", "") == "Figures/Player") change(o);
        std::ofstream(file) << doc.dump(1);
    }
    int Sim(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--content", Content()});
        return crownrun::SimCommand(args);
    }
};

TEST_F(SimStatus, ContentThatDoesNotLoadEndsTheSessionWithStatus3) {
    struct Case {
        const char* name;
        std::function<void(const std::string& content)> breakIt;
    };
    const Case cases[] = {
        {"a level cut short",
         [](const std::string& c) { std::ofstream(c + "/scenes/Level_01.json") << "{\"objects\": ["; }},
        {"a level that loads itself",
         [](const std::string& c) {
             fs::copy_file(c + "/scenes/Main.json", c + "/scenes/Level_01.json",
                           fs::copy_options::overwrite_existing);
         }},
        {"a sprite that names itself",
         [](const std::string& c) {
             std::ofstream(c + "/resources/Sprites/Coin.sprite.json") << "{\"texture\": \"Sprites/Coin\"}";
         }},
        {"two sprites naming each other",
         [](const std::string& c) {
             std::ofstream(c + "/resources/Sprites/Coin.sprite.json") << "{\"texture\": \"Sprites/Gear\"}";
             std::ofstream(c + "/resources/Sprites/Gear.sprite.json") << "{\"texture\": \"Sprites/Coin\"}";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.breakIt(Content());
        crownrun::SimOptions o;
        o.content = Content();
        o.fresh = true;
        o.bot = true;
        engine::LogCapture quiet;
        crownrun::SimResult result = crownrun::RunSimulation(o, nullptr);
        EXPECT_EQ(result.exitCode, 3);
        // Ended as soon as the level failed, not when the run's time ran out.
        EXPECT_LT(result.simulatedSeconds, 30.0);
        TearDown();
    }
}

TEST_F(SimStatus, AnInputTimelineThatIsNoPlainFileOrTooLargeIsBadInput) {
    struct Case {
        const char* name;
        std::function<std::string()> make;  // the timeline's path
        std::string said;
    };
    const Case cases[] = {
        {"a folder",
         [&] {
             fs::create_directories(Path("timeline"));
             return Path("timeline");
         },
         "is a folder"},
        {"an endless device", [] { return std::string("/dev/zero"); }, "is not a regular file"},
        {"a FIFO nobody writes",
         [&] {
             mkfifo(Path("fifo").c_str(), 0644);
             return Path("fifo");
         },
         "is not a regular file"},
        {"a file beyond the limit",
         [&] {
             std::ofstream big(Path("big.txt"));
             std::string line = "1 T axis Horizontal 0\n";
             for (std::size_t n = 0; n <= crownrun::kMaxInputFileBytes; n += line.size()) big << line;
             return Path("big.txt");
         },
         "bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = c.make();
        testing::internal::CaptureStderr();
        EXPECT_EQ(Sim({"--fresh", "--input", path}), 2);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(path), std::string::npos) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
}

TEST_F(SimStatus, ATraceThatCannotBeWrittenIsAnError) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    testing::internal::CaptureStderr();
    int status = Sim({"--fresh", "--bot", "--seconds", "3", "--trace", "/dev/full"});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 4);
    EXPECT_NE(err.find("can't write the trace file /dev/full"), std::string::npos) << err;
}

TEST_F(SimStatus, SettingsCannotLiveInTheAnalyticsQueuesFile) {
    fs::create_directories(Path("store"));
    testing::internal::CaptureStderr();
    int status = Sim({"--prefs", Path("store/analytics.sqlite"), "--bot"});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2);
    EXPECT_NE(err.find("analytics queue"), std::string::npos) << err;
    EXPECT_TRUE(fs::is_empty(Path("store")));
}

// A store whose writes vanish (a trigger deletes them) is refused; the session plays on
// and ends saying its settings did not reach the store, and leaves the file as it was.
TEST_F(SimStatus, ASessionWhoseSettingsDidNotReachTheStoreEndsWithAWarning) {
    fs::create_directories(Path("store"));
    const std::string store = Path("store/prefs.sqlite");
    test_support::MakeStoreThatEatsWrites(store);
    const auto before = fs::file_size(store);
    testing::internal::CaptureStderr();
    int status = Sim({"--prefs", store, "--bot", "--level", "2", "--seconds", "2"});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);  // the time ran out, as asked
    EXPECT_NE(err.find("crownrun sim: warning: settings did not reach the store (not a settings store"),
              std::string::npos)
        << err;
    EXPECT_EQ(fs::file_size(store), before);
}

// A full disk at start-up is trouble, not damage: the session plays from the stored
// progress, says the settings did not reach the store, and the file keeps that progress
// for the next session once there is room.
TEST_F(SimStatus, AFullDiskAtStartUpKeepsTheProgress) {
    test_support::SmallDisk disk(Path("disk"));
    if (!disk.mounted()) GTEST_SKIP() << "can't mount a small tmpfs here (needs root)";
    const std::string store = Path("disk/prefs.sqlite");
    {
        auto prefs = engine::OpenSqlitePrefsStore(store);
        prefs->SetInt("LevelIndex", 3);
        prefs->SetInt("Coins", 169);
        prefs->Save();
    }
    disk.Fill(0);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = Sim({"--prefs", store, "--bot", "--levels", "1"});
    std::string err = testing::internal::GetCapturedStderr();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out.rfind("Level_04  won", 0), 0u) << "played from the stored level: " << out;
    EXPECT_NE(err.find("crownrun sim: warning: settings did not reach the store"), std::string::npos) << err;
    EXPECT_EQ(err.find("moved it"), std::string::npos) << err;
    disk.Free();
    EXPECT_FALSE(fs::exists(store + ".corrupt-1"));
    engine::LogCapture quiet;
    auto prefs = engine::OpenSqlitePrefsStore(store);
    EXPECT_EQ(prefs->GetInt("LevelIndex"), 3);
    EXPECT_EQ(prefs->GetInt("Coins"), 169);
}

TEST_F(SimStatus, TheAutopilotKeepsPlanningPastTheLastWholeFloat) {
    struct Case {
        const char* name;
        std::function<void(json&)> change;
    };
    const Case cases[] = {
        {"start beyond 2^24",
         [](json& r) {
             r["transform"]["position"] = json::array({0, 0.02, 17000000.0});
         }},
        {"a million units a second",
         [](json& r) {
             r["overrides"].push_back({{"component", "Player"}, {"fields", {{"_forwardSpeed", 1e6}}}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditRunner(c.change);
        crownrun::SimOptions o;
        o.content = Content();
        o.fresh = true;
        o.bot = true;
        o.seconds = 20.0;
        crownrun::SimResult result = crownrun::RunSimulation(o, nullptr);
        // The session ended by its time limit or an outcome; before, a frame never ended.
        EXPECT_LE(result.simulatedSeconds, 20.5);
        fs::remove_all(Content());
        fs::copy(CROWNRUN_CONTENT_DIR, Content(), fs::copy_options::recursive);
    }
}

}  // namespace
