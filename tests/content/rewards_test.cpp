// The rewards of the shipped content as a player meets them: three levels won by the
// autopilot pay coins that fly into the counter, fill the crown's unlock until it is
// announced and worn, show one interstitial that holds the game, and every standing
// character picked up leaves its marker. The settings menu shows its switches' state.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "app/bot.h"
#include "app/sim.h"
#include "engine/audio/audio_listener.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/platform/ads.h"
#include "engine/platform/haptics.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/label.h"
#include "flow/game_controller.h"
#include "runner/player.h"
#include "runner/plus1.h"
#include "support/shipped_run.h"

namespace {

namespace fs = std::filesystem;
using crownrun::RunSimulation;
using crownrun::SimOptions;
using crownrun::SimResult;
using nlohmann::json;

class ShippedRewards : public testing::Test {
protected:
    void SetUp() override {
        engine::SceneManager::ClearBuilders();
        _dir = fs::path(testing::TempDir()) / ("rewards_" + std::to_string(::getpid()) + "_" +
                                               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(_dir);
        fs::create_directories(_dir);
    }
    void TearDown() override {
        engine::AudioListener::SetPause(false);
        engine::Haptics::SetEnabled(true);
        std::error_code ec;
        fs::remove_all(_dir, ec);
    }
    std::string File(const std::string& name, const std::string& text = {}) const {
        std::string path = (_dir / name).string();
        if (!text.empty()) std::ofstream(path) << text;
        return path;
    }
    static SimOptions Fresh() { return crownrun::ShippedRun(); }
    static std::vector<json> Trace(const std::string& path) {
        std::vector<json> lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
        return lines;
    }
    // A field of a component of the shipped main scene, as the designer set it.
    static json MainSceneField(const std::string& type, const std::string& field) {
        std::ifstream in(std::string(CROWNRUN_CONTENT_DIR) + "/scenes/Main.json");
        json doc = json::parse(in);
        json found;
        std::function<void(const json&)> walk = [&](const json& object) {
            for (const json& c : object.value("components", json::array()))
                if (c.value("type", "") == type && c.contains("fields") && c["fields"].contains(field))
                    found = c["fields"][field];
            for (const json& child : object.value("children", json::array())) walk(child);
        };
        for (const json& object : doc["objects"]) walk(object);
        return found;
    }
    static std::string LabelText(const char* object) {
        engine::GameObject* o = engine::FindGameObject(object);
        engine::Label* label = o ? o->GetComponentInChildren<engine::Label>() : nullptr;
        return label ? label->text() : std::string("(none)");
    }

    fs::path _dir;
};

bool InterstitialShowing() {
    for (const engine::HouseAd& ad : engine::HouseAds::Live())
        if (ad.kind == engine::AdKind::Interstitial && ad.visible) return true;
    return false;
}

TEST_F(ShippedRewards, ThreeWinsPayCoinsFillTheCrownAndShowOneAd) {
    const int base = MainSceneField("VictoryReward", "_baseCoins").get<int>();
    const float perCount = MainSceneField("VictoryReward", "_coinsPerCountKept").get<float>();
    const int progress = MainSceneField("VictoryReward", "_unlockProgress").get<int>();
    ASSERT_GT(base, 0);
    ASSERT_GT(progress, 0);
    const int winsForTheCrown = (100 + progress - 1) / progress;
    ASSERT_LE(winsForTheCrown, 3) << "the first item is won within the first three levels";

    SimOptions o = Fresh();
    o.bot = true;
    o.level = 1;
    o.levels = 3;
    o.traceFile = File("three.jsonl");
    int adFrames = 0, adFramesRunning = 0, crownWornBeforeAnnounced = 0;
    bool crownWorn = false;
    SimResult r = RunSimulation(o, nullptr, [&](engine::World& world) {
        if (InterstitialShowing()) {
            ++adFrames;
            if (world.time().timeScale != 0.0f || !engine::AudioListener::pause()) ++adFramesRunning;
        }
        const bool announced = engine::FindGameObject("UnlockedTitle") != nullptr;  // shown
        if (Player* runner = engine::FindObjectOfType<Player>(true)) {
            engine::Transform* crown = runner->transform()->Find("Crown");
            auto* renderer = crown ? crown->GetComponent<engine::MeshRenderer>() : nullptr;
            const bool worn = renderer && renderer->enabled();
            if (worn && !announced && !crownWorn) ++crownWornBeforeAnnounced;
            crownWorn = crownWorn || (worn && announced);
        }
        return true;
    });
    ASSERT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.runs.size(), 3u);
    for (const auto& run : r.runs) ASSERT_EQ(run.outcome, "won") << run.level;

    std::vector<int> coinsStored, crownStored;
    std::vector<std::string> shownBalances;  // the counter's number as each level ends
    std::map<std::string, int> coinsShown;   // coin copies switched on and off
    int adsShown = 0, mainLoads = 0;
    std::string counter, unlockedTitle;
    double adShownAt = -1.0, adClosedAt = -1.0;
    // Per win: when its coins were stored and when the first of them took off.
    std::vector<double> storedAt, flownAt;
    for (const json& e : Trace(o.traceFile)) {
        const std::string ev = e["ev"];
        if (ev == "prefs" && e["key"] == "Coins") {
            coinsStored.push_back(std::stoi(e["value"].get<std::string>()));
            storedAt.push_back(e["t"]);
        }
        if (ev == "active" && e["object"] == "CoinTemplate(Clone)" && e["value"].get<bool>() &&
            flownAt.size() < static_cast<std::size_t>(mainLoads))
            flownAt.push_back(e["t"]);
        if (ev == "prefs" && e["key"] == "Crown")
            crownStored.push_back(std::stoi(e["value"].get<std::string>()));
        if (ev == "text" && e["object"] == "CoinAmount") counter = e["text"];
        if (ev == "text" && e["object"] == "UnlockedTitle") unlockedTitle = e["text"];
        if (ev == "active" && e["object"] == "CoinTemplate(Clone)" && mainLoads == 1)
            ++coinsShown[e["value"].get<bool>() ? "on" : "off"];
        if (ev == "scene.load" && e["name"] == "Main") {
            if (mainLoads++ > 0) shownBalances.push_back(counter);
        }
        if (ev == "ads" && e["call"] == "interstitial.show") {
            ++adsShown;
            adShownAt = e["t"];
        }
        if (ev == "ads" && e["call"] == "interstitial.close") adClosedAt = e["t"];
    }

    shownBalances.push_back(counter);  // the session ends at the third press of Continue

    // Each win pays the base and the count kept, and the wallet keeps the sum.
    std::vector<int> expected;
    int wallet = 0;
    for (const auto& run : r.runs) {
        wallet += base + static_cast<int>(std::lround(perCount * std::floor(run.count)));
        expected.push_back(wallet);
    }
    EXPECT_EQ(coinsStored, expected);
    // The wallet is stored before the coins fly: a session killed mid-flight keeps them.
    ASSERT_EQ(flownAt.size(), 3u) << "coins fly after every win";
    ASSERT_EQ(storedAt.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_LE(storedAt[i], flownAt[i]) << "win " << i + 1;
    // The counter has counted up to the balance before the next level loads.
    ASSERT_EQ(shownBalances.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(shownBalances[i], std::to_string(expected[i])) << "win " << i + 1;
    // Ten coins flew from the first victory panel and all of them reached the counter.
    EXPECT_EQ(coinsShown["on"], 10);
    EXPECT_EQ(coinsShown["off"], 10);

    // The crown's unlock moves on with every win and is announced with its title.
    ASSERT_EQ(crownStored.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(crownStored[i], progress * static_cast<int>(i + 1));
    EXPECT_EQ(unlockedTitle, "GOLDEN CROWN");
    EXPECT_TRUE(crownWorn) << "the runner wears the crown once it is announced";
    EXPECT_EQ(crownWornBeforeAnnounced, 0);

    // One interstitial a session, holding the game until its close mark is pressed.
    EXPECT_EQ(adsShown, 1);
    EXPECT_GT(adClosedAt, adShownAt);
    EXPECT_GT(adFrames, 60);
    EXPECT_EQ(adFramesRunning, 0) << "the game ran on under the ad";
}

// What two won levels (01, 02) stored, and what the player saw of the second win, with
// its Continue pressed at the autopilot's own pace or `early` seconds after the panel
// showed. The session's one ad follows the first win, so nothing holds the second
// reload back.
struct ContinuedWin {
    std::string coinsStored, crownStored;
    std::string counterAtReload;  // the HUD's number when the next level's scenes load
    std::string progressAtReload;
    int coinsStillFlying = 0;  // coin copies on the screen then
    bool pressedEarly = false;
};

ContinuedWin WinTwoLevels(const std::string& trace, double early) {
    SimOptions o = crownrun::ShippedRun(1);
    o.bot = true;
    o.levels = 3;  // a session ends at the last Continue: play on through the reload
    o.traceFile = trace;
    int wins = 0;
    double wonAt = -1.0;
    ContinuedWin seen;
    RunSimulation(o, nullptr, [&](engine::World& world) {
        const double now = world.time().realtimeSinceStartup;
        auto* gc = engine::FindObjectOfType<KORVEN::GameController>();
        const bool won = gc && gc->_isGameOver && gc->_isPlayerWin;
        if (won && wonAt < 0.0) {
            wonAt = now;
            ++wins;
        }
        if (!won) wonAt = -1.0;
        if (won && wins == 2 && early > 0.0 && !seen.pressedEarly && now - wonAt >= early)
            seen.pressedEarly = crownrun::ClickObject("Continue");
        return wins < 3;
    });
    std::ifstream in(trace);
    int mainLoads = 0;
    for (std::string line; std::getline(in, line) && mainLoads < 3;) {
        const json e = json::parse(line);
        const std::string ev = e["ev"];
        if (ev == "scene.load" && e["name"] == "Main") ++mainLoads;
        if (ev == "prefs" && e["key"] == "Coins") seen.coinsStored = e["value"];
        if (ev == "prefs" && e["key"] == "Crown") seen.crownStored = e["value"];
        if (ev == "text" && e["object"] == "CoinAmount") seen.counterAtReload = e["text"];
        if (ev == "text" && e["object"] == "ProgressText") seen.progressAtReload = e["text"];
        if (ev == "active" && e["object"] == "CoinTemplate(Clone)" && mainLoads == 2)
            seen.coinsStillFlying += e["value"].get<bool>() ? 1 : -1;
    }
    EXPECT_EQ(mainLoads, 3) << "the third level loaded";
    return seen;
}

TEST_F(ShippedRewards, ContinuePressedAtOnceStillShowsTheRewardAndStoresTheSame) {
    const ContinuedWin late = WinTwoLevels(File("late.jsonl"), 0.0);
    const ContinuedWin early = WinTwoLevels(File("early.jsonl"), 0.1);
    ASSERT_TRUE(early.pressedEarly) << "Continue could be pressed 0.1 s after the win";
    // Nothing paid changes with the moment of the press.
    ASSERT_FALSE(late.coinsStored.empty());
    EXPECT_EQ(early.coinsStored, late.coinsStored);
    EXPECT_EQ(early.crownStored, late.crownStored);
    // And the player saw it: the counter at the new balance, the fill at its end, no coin
    // left halfway.
    EXPECT_EQ(late.counterAtReload, late.coinsStored);
    EXPECT_EQ(early.counterAtReload, early.coinsStored);
    EXPECT_EQ(early.progressAtReload, "PROGRESS : " + early.crownStored + "%");
    EXPECT_EQ(early.progressAtReload, late.progressAtReload);
    EXPECT_EQ(early.coinsStillFlying, 0);
}

TEST_F(ShippedRewards, EveryPickupLeavesAMarkerWithItsAmountWhereItHappened) {
    SimOptions o = Fresh();
    o.bot = true;
    o.level = 3;
    o.traceFile = File("markers.jsonl");
    o.watch = {"Player"};
    // Where each marker first stood, and where the runner was then.
    std::vector<engine::Ref<Plus1>> known;
    std::vector<std::pair<engine::Vector3, engine::Vector3>> markers;
    SimResult r = RunSimulation(o, nullptr, [&](engine::World&) {
        Player* runner = engine::FindObjectOfType<Player>(true);
        for (Plus1* marker : engine::FindObjectsOfType<Plus1>()) {
            bool seen = false;
            for (const auto& k : known) seen = seen || k.get() == marker;
            if (seen || !runner) continue;
            known.emplace_back(marker);
            markers.push_back({marker->transform()->position(), runner->transform()->position()});
        }
        return true;
    });
    ASSERT_EQ(r.runs.size(), 1u);

    // Every change of the count by a standing character's amount has its marker.
    int pickups = 0, marked = 0, gains = 0;
    std::string last = "12";
    std::map<int, int> markersAt;  // frame -> markers made
    std::map<int, int> pickupsAt;
    for (const json& e : Trace(o.traceFile)) {
        if (e["ev"] == "text" && e["object"] == "PlusOne(Clone)") {
            ++markersAt[e["f"].get<int>()];
            const std::string text = e["text"];
            EXPECT_TRUE(text == "+5" || text == "-5") << text;
            if (text == "+5") ++gains;
        }
        if (e["ev"] == "text" && e["object"] == "Count") {
            const int change = std::stoi(e["text"].get<std::string>()) - std::stoi(last);
            last = e["text"];
            if (std::abs(change) == 5) ++pickupsAt[e["f"].get<int>()];
        }
    }
    for (const auto& [frame, n] : pickupsAt) {
        pickups += n;
        marked += std::min(n, markersAt[frame]);
    }
    EXPECT_GT(pickups, 5);
    EXPECT_EQ(marked, pickups) << "a pickup without its marker";
    EXPECT_GT(gains, 0);
    // Each marker starts where the runner met the standing character, above its badge.
    EXPECT_EQ(markers.size(), static_cast<std::size_t>(pickups));
    for (const auto& [at, runner] : markers) {
        EXPECT_NEAR(at.x, runner.x, 1.5f);
        EXPECT_NEAR(at.z, runner.z, 1.5f);
        EXPECT_GT(at.y, runner.y + 3.0f);
    }
}

TEST_F(ShippedRewards, TheSettingsButtonsShowWhatTheirPressesChanged) {
    SimOptions o = Fresh();
    o.inputFile = File("settings.txt",
                       "1.5 click SettingsButton\n"
                       "2.0 click Vibrate\n"
                       "2.5 click Sound\n"
                       "3.0 click Vibrate\n");
    o.seconds = 3.4;
    std::map<double, std::pair<std::string, std::string>> seen;  // time -> sound, vibration labels
    std::map<double, bool> haptics;
    RunSimulation(o, nullptr, [&](engine::World& world) {
        const double t = world.time().realtimeSinceStartup;
        for (double at : {1.8, 2.3, 2.8, 3.3})
            if (t >= at && !seen.count(at)) {
                seen[at] = {LabelText("Sound"), LabelText("Vibrate")};
                haptics[at] = engine::Haptics::enabled();
            }
        return true;
    });
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[1.8], std::make_pair(std::string("SOUND : ON"), std::string("VIBRATION : ON")));
    EXPECT_TRUE(haptics[1.8]);
    // The first press of Vibrate turns vibration off, and the button says so.
    EXPECT_EQ(seen[2.3].second, "VIBRATION : OFF");
    EXPECT_FALSE(haptics[2.3]);
    EXPECT_EQ(seen[2.8].first, "SOUND : OFF");
    EXPECT_EQ(seen[3.3], std::make_pair(std::string("SOUND : OFF"), std::string("VIBRATION : ON")));
    EXPECT_TRUE(haptics[3.3]);
}

}  // namespace

namespace {

TEST_F(ShippedRewards, TheWalletAndAnUnlockedItemOutlastTheSession) {
    SimOptions o;
    o.content = CROWNRUN_CONTENT_DIR;
    o.prefsPath = File("prefs.sqlite");
    o.bot = true;
    o.levels = 3;
    o.traceFile = File("first.jsonl");
    SimResult first = RunSimulation(o, nullptr);
    ASSERT_EQ(first.runs.size(), 3u);
    // What the first session left in the store: its last write of the wallet.
    int stored = -1;
    for (const json& e : Trace(o.traceFile))
        if (e["ev"] == "prefs" && e["key"] == "Coins") stored = std::stoi(e["value"].get<std::string>());

    // The next session: the counter shows what was earned and the runner wears the
    // crown, not yet the cape.
    o.levels = 1;
    o.traceFile = File("second.jsonl");
    std::string shown;
    bool wearsCrown = false, wearsCape = false;
    RunSimulation(o, nullptr, [&](engine::World& world) {
        if (world.time().realtimeSinceStartup < 2.0) return true;
        shown = LabelText("CoinCounter");
        Player* runner = engine::FindObjectOfType<Player>(true);
        for (auto [name, worn] :
             {std::pair<const char*, bool*>{"Crown", &wearsCrown}, {"Cape", &wearsCape}}) {
            engine::Transform* t = runner ? runner->transform()->Find(name) : nullptr;
            auto* renderer = t ? t->GetComponent<engine::MeshRenderer>() : nullptr;
            *worn = renderer && renderer->enabled();
        }
        return false;
    });
    EXPECT_GE(stored, 3 * MainSceneField("VictoryReward", "_baseCoins").get<int>());
    EXPECT_EQ(shown, std::to_string(stored)) << "the counter shows the stored wallet";
    EXPECT_TRUE(wearsCrown);
    EXPECT_FALSE(wearsCape);
}

}  // namespace
