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
#include <unistd.h>

#include "app/sim.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "support/content_copy.h"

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

TEST_F(SimStatus, ALevelSceneThatDoesNotLoadEndsTheSessionWithStatus3) {
    std::ofstream(Content() + "/scenes/Level_01.json") << "{\"objects\": [";
    crownrun::SimOptions o;
    o.content = Content();
    o.fresh = true;
    o.bot = true;
    crownrun::SimResult result = crownrun::RunSimulation(o, nullptr);
    EXPECT_EQ(result.exitCode, 3);
    // Ended as soon as the level failed, not when the run's time ran out.
    EXPECT_LT(result.simulatedSeconds, 30.0);
}

TEST_F(SimStatus, AnInputTimelineThatIsAFolderIsBadInput) {
    fs::create_directories(Path("timeline"));
    EXPECT_EQ(Sim({"--fresh", "--input", Path("timeline")}), 2);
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
