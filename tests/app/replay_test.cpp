// Replays: times of a timeline land in the step that holds them; every command and
// number reads back to the bit; a recorded run of the shipped game plays again with every
// state hash matching, an input moved one step is caught at the next hash, other content
// is refused by name; the window's input, recorded, feeds the engine the same again.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/replay_file.h"
#include "app/replay_session.h"
#include "app/sim.h"
#include "app/window_input.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "engine/core/world.h"
#include "engine/platform/input.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/screen.h"
#include "foundation/register_types.h"
#include "support/content_copy.h"

namespace {

namespace fs = std::filesystem;
using namespace crownrun;

// Reads the bytes unchanged, with no newline translation; a file that can't be opened gives an
// empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces whatever the file held. The stream closes at the end of the statement, so the file can
// be read straight afterwards.
void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Changes the first match only. A missing text is reported with EXPECT, since ASSERT can't be used
// in a function that returns a value; without that report a test would replay the unaltered
// recording and fail for a misleading reason.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "no '" << from << "' in the replay";
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(ReplayTimes, ATimeLandsInTheStepWhoseSpanHoldsIt) {
    struct Case {
        double seconds;
        long long step;
    };
    // Times are rounded down to a step, with a little slack for decimals cut short: 1.03 s is 61.8
    // steps and lands in 61, while 0.0166 s is 0.996 steps and still counts as 1, as 1.0333 s at
    // 61.998 counts as 62.
    const Case cases[] = {
        {0.0, 0},     {1.0 / 60.0, 1}, {0.0167, 1},  // a step's start rounded up to four decimals
        {0.0166, 1},                                 // ... and rounded down
        {1.03, 61},                                  // within the step from 1.0167 s to 1.0333 s
        {1.0333, 62}, {1.5, 90},       {0.02, 1},   {14.57, 874},
    };
    for (const Case& c : cases) EXPECT_EQ(StepOfTime(c.seconds, 60.0), c.step) << c.seconds << " s";
    // The same time falls in another step at another rate: 0.1 s is step 3 at 30 steps a second.
    EXPECT_EQ(StepOfTime(0.1, 30.0), 3);
    // Converting a double too large for long long is undefined in C++, so the step is capped at
    // 10^15.
    EXPECT_EQ(StepOfTime(1e300, 60.0), 1000000000000000LL) << "absurd times stay a step far away";

    // The lines are given out of order on purpose: the commands come back sorted by step, 0.0167 s
    // as step 1 before 1.03 s as step 61. Without a replay header the text is a plain timeline in
    // seconds.
    const Timeline t = ParseTimeline("1.03 click Start\n0.0167 tap\n", 60.0);
    ASSERT_EQ(t.error, "");
    ASSERT_FALSE(t.isReplay);
    ASSERT_EQ(t.commands.size(), 2u);
    EXPECT_EQ(t.commands[0].step, 1);
    EXPECT_EQ(t.commands[1].step, 61);
}

// Writes each command as one line for step 7, reads it back behind the smallest header used here,
// and compares the floats bit by bit. A replay can only reach the same state hashes if its input
// is exactly the same.
TEST(ReplayFormat, EveryCommandReadsBackToTheBit) {
    using Kind = InputCommand::Kind;
    // hasPoint is set for Up alone, so that its point is written out; a recorded release can also
    // be a bare "up", as in the shipped run below.
    auto make = [](Kind kind, float x, float y, const std::string& name = {}, float value = 0.0f) {
        InputCommand c = InputCommand::Of(kind);
        c.x = x;
        c.y = y;
        c.name = name;
        c.value = value;
        c.hasPoint = kind == Kind::Up;
        return c;
    };
    // The values are those that suffer in text: 0.1 and 1/3 have no exact binary form, -0.0 can
    // lose its sign, and 16777217 is one past 2^24, where floats stop holding every whole number.
    // The text holds a space, a '#', a '%', a newline and a two-byte character, which must not
    // break up the line.
    InputCommand cases[] = {
        make(Kind::Down, 0.1f, 1.0f / 3.0f),
        make(Kind::Drag, 1079.99988f, 1e-10f),
        make(Kind::Up, -0.0f, 16777217.0f),
        make(Kind::Tap, 540.0f, 960.0f),
        make(Kind::Axis, 540, 960, "Horizontal", -0.600000024f),
        make(Kind::Click, 540, 960, "Start"),
        make(Kind::KeyDown, 540, 960, "Left"),
        make(Kind::KeyUp, 540, 960, "Backspace"),
        make(Kind::Text, 540, 960, "a b#%\xc3\xa9\n"),
        make(Kind::CloseAd, 540, 960),
        make(Kind::Screen, 540, 960),
        make(Kind::Insets, 540, 960),
    };
    // The box values are filled in by position, so Screen and Insets must stay at indexes 10 and
    // 11 of the array.
    InputCommand& screen = cases[10];
    screen.box[0] = 1080.0f;
    screen.box[1] = 2337.5f;
    InputCommand& insets = cases[11];
    insets.box[0] = 0.1f;
    insets.box[2] = 143.25f;
    insets.box[3] = -0.0f;
    // Commands without a point read back with the default one (the middle of the screen).
    for (const InputCommand& c : cases) {
        const std::string line = FormatInputLine(7, c);
        const Timeline t =
            ParseTimeline("crownrun-replay 1\ncontent 0 0\nseed 1\nsteps-per-second 60\n" + line, 60);
        ASSERT_EQ(t.error, "") << line;
        // The first command is read next, so a line that produced none must end the test here.
        ASSERT_EQ(t.commands.size(), 1u) << line;
        const InputCommand& back = t.commands[0];
        EXPECT_EQ(back.step, 7) << line;
        EXPECT_EQ(back.kind, c.kind) << line;
        EXPECT_EQ(back.name, c.name) << line;
        // memcmp compares the bits: with == a -0.0 read back as 0.0 would pass.
        EXPECT_EQ(std::memcmp(&back.x, &c.x, sizeof c.x), 0) << line;
        EXPECT_EQ(std::memcmp(&back.y, &c.y, sizeof c.y), 0) << line;
        EXPECT_EQ(std::memcmp(&back.value, &c.value, sizeof c.value), 0) << line;
        // The whole box is compared, so entries a command leaves unset must read back with their
        // defaults too.
        EXPECT_EQ(std::memcmp(back.box, c.box, sizeof c.box), 0) << line;
    }
}

// Checks writing and reading apart, each against literal text. A mistake made the same way in both
// would survive a plain round trip, but not this.
TEST(ReplayFormat, TheAutopilotsSkillAndHowLongItLooksAtAnOutcomeReadBack) {
    const std::string head = "crownrun-replay 1\ncontent 0 0\nseed 1\nsteps-per-second 60\n";
    ReplayHeader h;
    h.autopilot = true;
    h.autopilotSkill = 0.5;
    h.autopilotLook = 0.1;
    const std::string written = FormatReplayHeader(h);
    // The double nearest 0.1 needs 17 digits to read back exactly, while 0.5 is exact and stays
    // short.
    EXPECT_NE(written.find("\nautopilot 0.5 0.10000000000000001\n"), std::string::npos) << written;
    const Timeline back = ParseTimeline(head + "autopilot 0.5 0.10000000000000001\n", 60.0);
    ASSERT_EQ(back.error, "");
    EXPECT_TRUE(back.header.autopilot);
    EXPECT_EQ(back.header.autopilotSkill, 0.5);
    EXPECT_EQ(back.header.autopilotLook, 0.1);
    // Replays written before the look was kept say only the skill: the autopilot's own pace.
    const Timeline older = ParseTimeline(head + "autopilot 1\n", 60.0);
    ASSERT_EQ(older.error, "");
    // A missing look reads as 3 seconds.
    EXPECT_EQ(older.header.autopilotLook, 3.0);
    h.autopilotLook = 3.0;
    // A look of exactly 3 is left out when written, which gives the older one-number line.
    EXPECT_NE(FormatReplayHeader(h).find("\nautopilot 0.5\n"), std::string::npos) << "and are written so";
}

TEST(ReplayFormat, ABadReplayNamesTheLineAndWhatIsWrong) {
    const std::string head = "crownrun-replay 1\ncontent 0 0\nseed 1\nsteps-per-second 60\n";
    struct Case {
        std::string text;
        const char* says;
    };
    // The cases go from the format and a missing header line through malformed commands to values
    // out of range. 7e23 is too large for an int setting and 2.5 is not whole, and both get the
    // same message. The last line is well formed, but its hash disagrees with the parts written
    // beside it.
    const Case cases[] = {
        {"crownrun-replay 2\n", "line 1: the replay is of format 2, newer than this program reads (1)"},
        {"crownrun-replay 1\ncontent 0 0\nsteps-per-second 60\n@1 tap\n", "lacks its seed line"},
        {head + "@x tap\n", "line 5: expected a step after '@', got '@x'"},
        {head + "@3 wave\n", "line 5: unknown command 'wave'"},
        {head + "@3 key-down Shift\n", "line 5: expected: T key-down KEY"},
        {head + "volume 11\n", "line 5: unknown header line 'volume'"},
        {head + "setting int Coins 7e23\n", "line 5: expected: setting int KEY WHOLE-NUMBER"},
        {head + "setting int Coins 2.5\n", "line 5: expected: setting int KEY WHOLE-NUMBER"},
        {head + "autopilot 1 -2\n", "line 5: expected: autopilot SKILL (0 to 1) [LOOK (0 to 60 seconds)]"},
        {head + "autopilot 1 3 4\n", "line 5: expected: autopilot SKILL"},
        {head + "@60 state 1 transforms 1 bodies 1 counts 1 clock 1 player none\n",
         "line 5: the state's hash does not match its parts"},
    };
    for (const Case& c : cases) {
        const Timeline t = ParseTimeline(c.text, 60.0);
        EXPECT_NE(t.error.find(c.says), std::string::npos) << "got: " << t.error;
        // A failed parse hands back no commands at all: the case without a seed line holds a valid
        // "@1 tap", and even that is dropped.
        EXPECT_TRUE(t.commands.empty());
    }
}

// Runs of the shipped game, in a copy of the content so it can be changed.
class ReplayShipped : public crownrun_test::ContentCopyTest {
protected:
    // Level_03 from stored settings with coins and the sound off, played by a timeline of
    // a start, a drag, swerves and a tap; recorded to record.txt.
    SimResult Record() const {
        {
            // The inner scope ends the store's life before the simulation is given the same file.
            auto store = engine::OpenSqlitePrefsStore(Path("prefs.sqlite"));
            // The stored index counts from zero, so 2 selects Level_03, which the recording calls
            // level 3.
            store->SetInt("LevelIndex", 2);
            store->SetInt("Coins", 70);
            store->SetString("Sound", "False");
        }
        WriteFile(Path("input.txt"),
                  "1.5 click Start\n2 down 540 300\n2.2 drag 640 310\n3 up\n3.5 axis Horizontal 0.3\n"
                  "4.03 axis Horizontal -0.2\n5 axis Horizontal 0\n6.5 tap\n");
        SimOptions o;
        o.content = Content();
        o.prefsPath = Path("prefs.sqlite");
        o.inputFile = Path("input.txt");
        o.recordFile = Path("record.txt");
        // A seed set by hand can be looked for in the recording, which must carry it into the
        // replay.
        o.seed = 77;
        o.levels = 2;
        // Eight seconds at 60 steps a second end the recording at step 480.
        o.seconds = 8.0;
        return RunSimulation(o, nullptr);
    }
    // Plays the text back with only the content and the input file set. Seed, level and settings
    // are not passed, so they have to come out of the replay itself.
    SimResult Replay(const std::string& text) const {
        WriteFile(Path("replay.txt"), text);
        SimOptions o;
        o.content = Content();
        o.inputFile = Path("replay.txt");
        return RunSimulation(o, nullptr);
    }
};

TEST_F(ReplayShipped, ARecordedRunReplaysWithEveryStateHashMatching) {
    const SimResult recorded = Record();
    // The first run is read next, so an empty list must end the test here.
    ASSERT_EQ(recorded.runs.size(), 1u);
    EXPECT_EQ(recorded.runs[0].level, "Level_03") << "the stored level index was used";
    const std::string text = ReadFile(Path("record.txt"));
    // The timeline's seconds have become steps: 2.2 s is 132, and 4.03 s is 241.8, cut to 241. The
    // -0.2 is written with nine digits, enough to give the same float back.
    for (const char* line : {"seed 77\n", "level 3\n", "setting int Coins 70\n", "setting text Sound False\n",
                             "@90 click Start\n", "@132 drag 640 310\n", "@180 up\n",
                             "@241 axis Horizontal -0.200000003\n", "@480 end\n"})
        EXPECT_NE(text.find(line), std::string::npos) << "the replay holds " << line;

    const SimResult replayed = Replay(text);
    EXPECT_EQ(replayed.exitCode, 0) << replayed.replayProblem;
    EXPECT_EQ(replayed.steps, 480);
    ASSERT_EQ(replayed.runs.size(), 1u);
    EXPECT_EQ(replayed.runs[0].level, recorded.runs[0].level);
    EXPECT_EQ(replayed.runs[0].count, recorded.runs[0].count);
    EXPECT_EQ(replayed.runs[0].outcome, recorded.runs[0].outcome);
}

TEST_F(ReplayShipped, AnInputMovedOneStepIsCaughtAtTheFirstHashAfterIt) {
    // Only the record.txt it leaves behind is used here; the result itself is not needed.
    Record();
    const std::string text = ReadFile(Path("record.txt"));
    const SimResult moved = Replay(Replace(text, "@90 click Start\n", "@91 click Start\n"));
    EXPECT_EQ(moved.exitCode, kReplayDiverged);
    // rfind from position 0 can match only at the start, so the message must begin with this text.
    EXPECT_EQ(moved.replayProblem.rfind("replay diverged at step 120, 2.00 s: Player at (", 0), 0u)
        << moved.replayProblem;
    EXPECT_NE(moved.replayProblem.find(", recorded Player at ("), std::string::npos) << moved.replayProblem;
    EXPECT_EQ(moved.steps, 120) << "it stops there, never playing on";

    // A swerve a step late: the runner stands a little elsewhere at the next hash.
    const SimResult swerved =
        Replay(Replace(text, "@241 axis Horizontal -0.200000003\n", "@242 axis Horizontal -0.200000003\n"));
    EXPECT_EQ(swerved.exitCode, kReplayDiverged);
    // The swerve now comes at step 242, after the hash at 240, so the next one to notice is at
    // 300, or 5.00 s.
    EXPECT_EQ(swerved.replayProblem.rfind("replay diverged at step 300, 5.00 s: Player at (", 0), 0u)
        << swerved.replayProblem;
}

TEST_F(ReplayShipped, AReplayOfOtherContentIsRefusedNamingTheFile) {
    Record();
    // A newline at the end leaves the JSON's meaning as it was, so the refusal shows that the
    // file's bytes are compared. It is added after recording, and to the test's copy of the
    // content.
    std::ofstream(Path("content/scenes/Level_03.json"), std::ios::app) << "\n";
    const SimResult r = Replay(ReadFile(Path("record.txt")));
    EXPECT_EQ(r.exitCode, kReplayOtherContent);
    EXPECT_NE(r.replayProblem.find("the replay was made with other content (scenes/Level_03.json differs)"),
              std::string::npos)
        << r.replayProblem;
    EXPECT_EQ(r.steps, 0) << "nothing was played";
}

TEST_F(ReplayShipped, AReplayCutShortPlaysAsFarAsItGoes) {
    Record();
    std::string text = ReadFile(Path("record.txt"));
    // Cuts everything from this line to the end, the closing "end" line included. If the line were
    // missing, erase would throw and the test would fail.
    text.erase(text.find("@360 state"));  // a crash after six seconds
    const SimResult r = Replay(text);
    EXPECT_EQ(r.exitCode, 0) << r.replayProblem;
    // The last hash left is at step 300, and play stops there though no "end" line follows.
    EXPECT_EQ(r.steps, 300) << "up to its last state hash";
}

// The window's input, recorded as commands, reaches the engine the same when played again.
TEST(ReplayWindowInput, RecordedCommandsFeedTheEngineAsTheWindowDid) {
    KORVEN::RegisterGameTypes();
    using Event = engine::WindowEvent;
    auto pointer = [](Event::Kind kind, float x, float y) {
        Event e;
        e.kind = kind;
        e.x = x;
        e.y = y;
        return e;
    };
    auto key = [](Event::Kind kind, Event::KeyCode code) {
        Event e;
        e.kind = kind;
        e.key = code;
        return e;
    };
    Event text;
    text.kind = Event::Kind::Text;
    text.text = "ok go";
    // A frame's events; the window is 540 x 960, so its pixels are half the Screen's.
    const std::vector<std::vector<Event>> frames = {
        {pointer(Event::Kind::PointerMove, 100, 200), pointer(Event::Kind::PointerDown, 100.5f, 200.25f)},
        {pointer(Event::Kind::PointerMove, 133.3f, 210)},
        {pointer(Event::Kind::PointerUp, 140, 215), key(Event::Kind::KeyDown, Event::KeyCode::Left)},
        {},
        {key(Event::Kind::KeyUp, Event::KeyCode::Left), key(Event::Kind::KeyDown, Event::KeyCode::Space),
         text},
        {key(Event::Kind::KeyUp, Event::KeyCode::Space)},
    };
    // What the engine's Input answers right after one step, kept for each frame so that the live
    // and the replayed session can be compared.
    struct Seen {
        bool down, held, up, left;
        engine::Vector2 at;
        std::string typed;
    };
    // Input is read through static calls, so a look shows the latest step only and must be taken
    // before the next one.
    auto look = [] {
        return Seen{engine::Input::GetPointerDown(),  engine::Input::GetPointer(),
                    engine::Input::GetPointerUp(),    engine::Input::GetKey(engine::Key::Left),
                    engine::Input::pointerPosition(), engine::Input::typedText()};
    };
    std::string recorded;
    std::vector<Seen> live;
    {
        engine::World world;
        // The Screen's size is set before the viewport is worked out from it; pointer positions
        // are converted through that viewport.
        engine::Screen::SetSize(engine::Screen::kDefaultWidth, engine::Screen::kDefaultHeight);
        WindowInput input;
        long long step = 0;
        // The lambda holds step by reference, so each command is written with the step current
        // when Feed passes it on.
        input.SetRecorder([&](const InputCommand& c) { recorded += FormatInputLine(step, c); });
        const engine::Viewport viewport = engine::LetterboxViewport(540, 960, engine::Screen::size());
        for (const auto& events : frames) {
            input.Feed(events, viewport, 960);
            world.Step(1.0f / 60.0f);
            // The count goes up only after the world has stepped, so the first frame's input is
            // recorded at @0 and replays before step 0.
            ++step;
            live.push_back(look());
        }
    }
    const Timeline t =
        ParseTimeline("crownrun-replay 1\ncontent 0 0\nseed 1\nsteps-per-second 60\n" + recorded, 60);
    ASSERT_EQ(t.error, "") << recorded;
    // The window's x of 100.5 doubles to 201. Its y counts from the top and the Screen's from the
    // bottom, so 200.25 becomes (960 - 200.25) * 2 = 1519.5.
    EXPECT_NE(recorded.find("@0 down 201 1519.5\n"), std::string::npos) << recorded;
    // The space is written as %20, so the typed text stays one word of the line.
    EXPECT_NE(recorded.find("@4 text ok%20go\n"), std::string::npos) << recorded;
    // The live world went out of scope above, so the replay starts in a world of its own.
    engine::World world;
    TimelinePlayer player(t);
    for (std::size_t step = 0; step < frames.size(); ++step) {
        // The commands must reach Input before the world steps, as Feed did in the live run. An
        // empty string means the player found no problem.
        ASSERT_EQ(player.BeforeStep(static_cast<long long>(step), world, nullptr), "");
        world.Step(1.0f / 60.0f);
        const Seen again = look(), was = live[step];
        EXPECT_EQ(again.down, was.down) << "frame " << step;
        EXPECT_EQ(again.held, was.held) << "frame " << step;
        EXPECT_EQ(again.up, was.up) << "frame " << step;
        EXPECT_EQ(again.left, was.left) << "frame " << step;
        EXPECT_EQ(again.at, was.at) << "frame " << step;
        EXPECT_EQ(again.typed, was.typed) << "frame " << step;
    }
    // Two sessions that both saw nothing would also match, so the live one must show real input.
    // In frames 4 and 5 no pointer event is fed: there the Space key counts as the pointer's press
    // and release.
    EXPECT_TRUE(live[0].down && live[2].up && live[2].left && live[4].down && live[5].up)
        << "the frames pressed, released and held what they were fed";
}

}  // namespace
