// Sessions of the shipped game in one process: any number of worlds may live at once, and
// a session played beside others (stepped in turn, or left standing) writes the same
// trace as the same session played alone.
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/bot.h"
#include "app/trace.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "engine/core/world.h"
#include "engine/platform/analytics.h"
#include "engine/platform/touch_pad.h"
#include "engine/prefs/prefs.h"
#include "foundation/register_types.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;

constexpr double kStep = 1.0 / 60.0;
// Through the start, the steering, the first gates and crowds of every level.
constexpr int kFrames = 60 * 20;

// One autopilot session as `crownrun sim --fresh --bot` plays it, one frame at a time.
class Session {
public:
    Session(int level, std::uint64_t seed, const std::string& tracePath) {
        World::Scope current(_world);
        PlayerPrefs::Install(CreateMemoryPrefsStore());
        Analytics::InstallQueue(CreateMemoryAnalyticsQueue());
        Random::InitState(seed);
        PlayerPrefs::SetInt("LevelIndex", level - 1);
        std::string error;
        _traceOpen = _trace.Open(tracePath, error);
        _trace.SetWatch({"Player", "Main Camera"});
        _trace.Attach(_world);
        SceneManager::LoadScene("Main");
    }
    ~Session() {
        World::Scope current(_world);
        TouchPad::ClearAxisOverrides();
        _trace.Detach();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void Frame() {
        World::Scope current(_world);
        _bot.Frame(_world.time().realtimeSinceStartup);
        _world.Step(static_cast<float>(kStep));
        _trace.WatchFrame();
    }
    [[nodiscard]] bool traceOpen() const { return _traceOpen; }

private:
    World _world;  // first: everything below belongs to it
    crownrun::Trace _trace;
    crownrun::Bot _bot;
    bool _traceOpen = false;
};

class SideBySide : public testing::Test {
protected:
    void SetUp() override {
        _savedRoot = Resources::ContentRoot();
        // Scenes built by code in other tests ("Main" among them) would stand in for the files.
        SceneManager::ClearBuilders();
        KORVEN::RegisterGameTypes();
        Resources::SetContentRoot(CROWNRUN_CONTENT_DIR);
        _dir = fs::path(testing::TempDir()) / ("side_by_side_" + std::to_string(::getpid()) + "_" +
                                               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(_dir);
        fs::create_directories(_dir);
    }
    void TearDown() override {
        Resources::SetContentRoot(_savedRoot);
        std::error_code ec;
        fs::remove_all(_dir, ec);
    }
    std::string Path(const std::string& name) const { return (_dir / name).string(); }
    static std::string Slurp(const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The trace of a session played with nothing else alive.
    std::string Alone(int level, std::uint64_t seed, const std::string& name) {
        {
            Session s(level, seed, Path(name));
            EXPECT_TRUE(s.traceOpen());
            for (int i = 0; i < kFrames; ++i) s.Frame();
        }
        return Slurp(Path(name));
    }

private:
    std::string _savedRoot;
    fs::path _dir;
};

TEST_F(SideBySide, TwoSessionsSteppedInTurnPlayAsEachDoesAlone) {
    const std::string heavy = Alone(7, 3, "alone_7.jsonl");
    const std::string light = Alone(2, 11, "alone_2.jsonl");
    ASSERT_GT(heavy.size(), 10000u);
    ASSERT_NE(heavy, light);
    {
        Session a(7, 3, Path("turn_7.jsonl"));
        Session b(2, 11, Path("turn_2.jsonl"));
        for (int i = 0; i < kFrames; ++i) {
            a.Frame();
            b.Frame();
        }
    }
    EXPECT_EQ(Slurp(Path("turn_7.jsonl")), heavy);
    EXPECT_EQ(Slurp(Path("turn_2.jsonl")), light);
}

TEST_F(SideBySide, ASessionLeftStandingChangesNothingInTheNext) {
    const std::string alone = Alone(7, 5, "alone.jsonl");
    // A world kept alive mid-run while later ones play, as a benchmark's fixture does.
    auto standing = std::make_unique<Session>(4, 9, Path("standing.jsonl"));
    for (int i = 0; i < 60 * 8; ++i) standing->Frame();
    EXPECT_EQ(Alone(7, 5, "beside.jsonl"), alone);
    EXPECT_EQ(Alone(7, 5, "beside_again.jsonl"), alone);
    standing.reset();
    EXPECT_EQ(Alone(7, 5, "after.jsonl"), alone) << "nor does its end";
}

}  // namespace
