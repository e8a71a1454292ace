/*
 * Checks how the simulator's command line and its timed input scripts are parsed, and how parsed
 * commands act while a full-screen ad is up. Both parsers hand back their result together with an
 * error text, and an empty text means success, so the tests assert on it before reading anything
 * else. Bad input is checked by looking for a fragment of that text. The last test carries parsed
 * commands on into a live world, where refusals show up as logged warnings.
 */
#include <gtest/gtest.h>

#include "app/input_script.h"
#include "app/sim.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/ads.h"
#include "app/sim_options.h"

using namespace crownrun;

TEST(SimOptions, DefaultsAndEveryOption) {
    auto d = ParseSimOptions({});
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.options.scene, "Main");
    EXPECT_EQ(d.options.seed, 1u);
    EXPECT_EQ(d.options.fps, 60.0);
    EXPECT_EQ(d.options.levels, 1);
    // --prefs and --input are absent because they clash with --fresh and --bot, which are given
    // here.
    auto r = ParseSimOptions({"--content", "c", "--scene", "Level_02", "--fresh", "--seed", "9", "--fps", "30",
                              "--level", "3", "--levels", "9", "--seconds", "12.5", "--bot", "--trace", "-",
                              "--watch", "Player,King"});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.content, "c");
    EXPECT_EQ(r.options.scene, "Level_02");
    EXPECT_TRUE(r.options.fresh);
    EXPECT_EQ(r.options.seed, 9u);
    EXPECT_EQ(r.options.fps, 30.0);
    EXPECT_EQ(r.options.level, 3);
    EXPECT_EQ(r.options.levels, 9);
    EXPECT_EQ(r.options.seconds, 12.5);
    EXPECT_TRUE(r.options.bot);
    EXPECT_EQ(r.options.traceFile, "-");
    EXPECT_EQ(r.options.watch, (std::vector<std::string>{"Player", "King"}));
    EXPECT_EQ(r.options.botSkill, 1.0) << "the plain autopilot makes no mistakes";
    // No --bot is passed: giving a skill, or a look time as below, switches the autopilot on by
    // itself.
    auto skilled = ParseSimOptions({"--bot-skill", "0.25"});
    ASSERT_EQ(skilled.error, "");
    EXPECT_TRUE(skilled.options.bot) << "a skill is the autopilot's";
    EXPECT_EQ(skilled.options.botSkill, 0.25);
    EXPECT_EQ(r.options.botLook, 3.0) << "the plain autopilot looks at an outcome for three seconds";
    auto hasty = ParseSimOptions({"--bot-look", "0.1"});
    ASSERT_EQ(hasty.error, "");
    EXPECT_TRUE(hasty.options.bot);
    // 0.1 has no exact binary form, so this equality needs the text parsed as a double; a detour
    // through float would give a different number.
    EXPECT_EQ(hasty.options.botLook, 0.1);
}

TEST(SimOptions, BadArgumentsGiveOneClearError) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    };
    // The pairs with --bot-skill or --bot-look and --input hold no --bot, yet must fail as --bot
    // with --input does, since either option implies the autopilot.
    const Case cases[] = {
        {{"--seed"}, "--seed needs a value"},
        {{"--seed", "-1"}, "--seed"},
        {{"--fps", "0"}, "--fps"},
        {{"--fps", "abc"}, "'abc'"},
        {{"--level", "0"}, "--level"},
        {{"--levels", "2.5"}, "--levels"},
        {{"--seconds", "-3"}, "--seconds"},
        {{"--prefs", "p", "--fresh"}, "can't be used together"},
        {{"--bot", "--input", "f"}, "can't be used together"},
        {{"--bot-skill", "1.5"}, "--bot-skill needs a number from 0 to 1"},
        {{"--bot-skill", "-0.1"}, "--bot-skill"},
        {{"--bot-skill", "0.5", "--input", "f"}, "can't be used together"},
        {{"--bot-look", "-1"}, "--bot-look needs seconds from 0 to 60"},
        {{"--bot-look", "soon"}, "'soon'"},
        {{"--bot-look", "0.1", "--input", "f"}, "can't be used together"},
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
    };
    for (const auto& c : cases) {
        auto r = ParseSimOptions(c.args);
        // A fragment is never empty, so input that is wrongly accepted, with an empty error, fails
        // here too.
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << r.error;
    }
}

TEST(InputScript, CommandsCommentsAndOrder) {
    auto s = ParseInputScript(
        "# a run\n"
        "2.5 tap\n"
        "1 axis Horizontal -0.5   # steer left\n"
        "\n"
        "3 down 100 200\n"
        "3.1 drag 150 200\n"
        "3.2 up\n"
        "4 click Continue\n"
        "5 call GameController StartGame\n"
        "6 tap 10 20\n");
    ASSERT_EQ(s.error, "");
    // Ten lines give eight commands, as the comment line and the blank one yield none. They come
    // out ordered by time, not as written: the axis at 1 precedes the tap at 2.5, and the call at
    // 5 lands at index 6.
    ASSERT_EQ(s.commands.size(), 8u);
    EXPECT_EQ(s.commands[0].kind, InputCommand::Kind::Axis);
    EXPECT_EQ(s.commands[0].name, "Horizontal");
    EXPECT_FLOAT_EQ(s.commands[0].value, -0.5f);
    EXPECT_EQ(s.commands[1].kind, InputCommand::Kind::Tap);
    EXPECT_FLOAT_EQ(s.commands[1].x, 540.0f) << "a tap without a point is at the centre";
    EXPECT_FLOAT_EQ(s.commands[1].y, 960.0f);
    EXPECT_EQ(s.commands[6].method, "StartGame");
    EXPECT_FLOAT_EQ(s.commands[7].x, 10.0f);
}

TEST(InputScript, ABadLineIsNamed) {
    const std::pair<const char*, const char*> cases[] = {
        {"1 tap\nsoon tap\n", "line 2: expected a time"},
        {"1 axis Horizontal\n", "line 1: expected: T axis NAME VALUE"},
        {"1 jump\n", "line 1: unknown command 'jump'"},
        {"1 down 5\n", "line 1: expected: T down X Y"},
        {"-1 up\n", "line 1: expected a time"},
        {"1\n", "line 1: expected a command"},
    };
    for (auto [text, mention] : cases) {
        auto s = ParseInputScript(text);
        EXPECT_NE(s.error.find(mention), std::string::npos) << s.error;
        EXPECT_TRUE(s.commands.empty());
    }
}

TEST(InputScript, AFullScreenAdTakesThePressesUntilCloseAd) {
    auto s = ParseInputScript("1 tap\n2 click Continue\n3 close-ad\n");
    ASSERT_EQ(s.error, "");
    ASSERT_EQ(s.commands.size(), 3u);
    EXPECT_EQ(s.commands[2].kind, InputCommand::Kind::CloseAd);
    EXPECT_NE(ParseInputScript("1 close-ad now\n").error.find("line 1: expected: T close-ad"), std::string::npos);

    // The ad state is shared by the whole process, not owned by the world, so it is cleared before
    // and after to keep tests apart.
    engine::HouseAds::Reset();
    engine::World world;
    world.CreateScene("Main");
    engine::InterstitialAd ad("unit");
    ad.LoadAd(engine::AdRequest::Builder().Build());
    // Forty frames give the ad about 0.67 s of world time between the load request and Show.
    for (int i = 0; i < 40; ++i) world.Step(1.0f / 60.0f);
    ad.Show();
    ASSERT_TRUE(engine::HouseAds::InterstitialShowing());
    // Capturing starts once the ad is up, so the count of two below covers just the tap and the
    // click.
    engine::LogCapture log;
    ApplyInputCommand(s.commands[0]);
    ApplyInputCommand(s.commands[1]);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 2);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "line 2: the full-screen ad takes the press"));
    ApplyInputCommand(s.commands[2]);
    EXPECT_FALSE(engine::HouseAds::InterstitialShowing());
    // The same command again finds the ad gone, which earns a warning naming its script line.
    ApplyInputCommand(s.commands[2]);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "line 3: no full-screen ad to close"));
    world.Step(1.0f / 60.0f);
    engine::HouseAds::Reset();
}
