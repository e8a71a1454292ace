// crownrun play: its options; under Xvfb the window opens and a scripted click on Start
// sets the runner running; without a display it says so and plays headless.
#include "app/play.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

using namespace crownrun;

namespace {

namespace fs = std::filesystem;

// The first parse gets no arguments and must succeed with the defaults; the second gets eight
// options at once, so a value landing in the wrong field shows up. The error is asserted before
// the fields are read, which ends the test at a failed parse.
TEST(PlayOptions, DefaultsAndEveryOption) {
    PlayParseResult d = ParsePlayOptions({});
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.options.width, 540);
    EXPECT_EQ(d.options.height, 960);
    EXPECT_EQ(d.options.content, "content");
    PlayParseResult r =
        ParsePlayOptions({"--content", "c", "--size", "720x1280", "--fresh", "--script", "s.txt", "--seconds",
                          "4.5", "--trace", "-", "--watch", "Player,King", "--record", "r.txt"});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.content, "c");
    // One --size value fills two fields: "720x1280" gives width 720 and height 1280.
    EXPECT_EQ(r.options.width, 720);
    EXPECT_EQ(r.options.height, 1280);
    EXPECT_TRUE(r.options.fresh);
    EXPECT_EQ(r.options.scriptFile, "s.txt");
    EXPECT_DOUBLE_EQ(r.options.seconds, 4.5);
    // The parser keeps "-" as it was given and leaves its meaning to whoever opens the trace.
    EXPECT_EQ(r.options.traceFile, "-");
    // The names are split at the comma and keep their order.
    EXPECT_EQ(r.options.watch, (std::vector<std::string>{"Player", "King"}));
    EXPECT_EQ(r.options.recordFile, "r.txt");
}

TEST(PlayOptions, BadArgumentsGiveOneClearError) {
    struct Case {
        std::vector<std::string> args;
        // Part of the expected message, looked for anywhere in the error, so a case can name just
        // the value that must be quoted back.
        const char* says;
    };
    // The two bad sizes sit on either side of the 16 to 8192 range: height 0 is below it, width
    // 100000 above. The "," is a value, yet it holds no name, so it is refused as well.
    const Case cases[] = {
        {{"--size"}, "--size needs a value"},
        {{"--size", "540by960"}, "--size needs WIDTHxHEIGHT in pixels, each from 16 to 8192, not '540by960'"},
        {{"--size", "540x0"}, "not '540x0'"},
        {{"--size", "100000x960"}, "not '100000x960'"},
        {{"--seconds", "0"}, "--seconds needs a number of seconds above 0, not '0'"},
        {{"--prefs", "a.db", "--fresh"}, "--prefs and --fresh can't be used together"},
        {{"--watch", ","}, "--watch needs object names"},
        {{"--record", ""}, "--record needs a file"},
        {{"--fullscreen"}, "unknown option '--fullscreen'"},
    };
    for (const Case& c : cases) {
        PlayParseResult r = ParsePlayOptions(c.args);
        // An empty error fails here too, since no text is found in it: a case wrongly accepted
        // does not pass.
        EXPECT_NE(r.error.find(c.says), std::string::npos) << "got: " << r.error;
    }
}

// What a shell command left behind. The status stays -1 unless the command exited by itself, and
// output holds stdout and stderr together.
struct Outcome {
    int status = -1;
    std::string output;
};

// Runs the command with its output sent to a file and reads that file back, as std::system hands
// back only a status. The path goes into the command unquoted, so it must hold no spaces or shell
// characters.
Outcome Shell(const std::string& command, const fs::path& outputFile) {
    Outcome o;
    const int status = std::system((command + " > " + outputFile.string() + " 2>&1").c_str());
    // WEXITSTATUS means something only after a normal exit; an end by a signal is reported as -1.
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(outputFile);
    std::stringstream text;
    text << in.rdbuf();
    o.output = text.str();
    return o;
}

// Gives each test a scratch folder named after the process, so test processes running side by side
// don't touch each other's files.
class PlayWindow : public ::testing::Test {
protected:
    void SetUp() override {
        std::error_code ec;
        // Skipping returns before the folder is set. TearDown still runs then, with an empty path
        // that names nothing to remove.
        if (!fs::is_regular_file(fs::path(CROWNRUN_CONTENT_DIR) / "scenes" / "Main.json", ec))
            GTEST_SKIP() << "the shipped content has no main scene yet";
        folder = fs::temp_directory_path() / ("crownrun-play-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code form doesn't throw, so a folder that can't be removed does not fail the
        // test.
        fs::remove_all(folder, ec);
    }
    // Builds the command line only. The arguments must hold no single quote, because UnderXvfb
    // wraps the whole line in single quotes, and no --prefs, which can't be used together with
    // --fresh.
    std::string Play(const std::string& arguments) const {
        return std::string(CROWNRUN_BINARY) + " play --content " + CROWNRUN_CONTENT_DIR + " --fresh " +
               arguments;
    }
    // The game in a window under a virtual display, with the game's own exit status: xvfb-run
    // exits 5 whatever the game said when its own clean-up fails, as it now and then does.
    // xvfb-run -a picks a free display by looking, so two started at once can pick the same one:
    // window runs of this suite, or of another checkout's, take turns. The lock stays with flock
    // (-o): an X server left behind by a killed run must not hold it for every later run.
    Outcome UnderXvfb(const std::string& arguments, const fs::path& outputFile) const {
        // The lock lies beside the per-process folders, not in one of them: every process must
        // lock the same file for the turns to work.
        const fs::path lock = fs::temp_directory_path() / "crownrun-xvfb.lock";
        const fs::path status = outputFile.string() + ".status";
        std::error_code ec;
        // A status file left from an earlier run would otherwise be read as this run's result if
        // the game never starts.
        fs::remove(status, ec);
        // The single quotes keep the outer shell from expanding $?, so the inner sh writes the
        // game's status once the game has ended. flock gives up after waiting 300 seconds, and its
        // failure then becomes the outcome's status.
        Outcome o = Shell("flock -o -w 300 " + lock.string() + " xvfb-run -a sh -c '" + Play(arguments) +
                              "; echo $? > " + status.string() + "'",
                          outputFile);
        std::ifstream in(status);
        int game = -1;
        if (in >> game) o.status = game;  // else the game never ran: xvfb-run's (or flock's) status
        return o;
    }
    fs::path folder;
};

TEST_F(PlayWindow, UnderXvfbAScriptedClickOnStartSetsTheRunnerRunning) {
    if (Shell("command -v xvfb-run", folder / "which.txt").status != 0)
        GTEST_SKIP() << "xvfb-run is not installed (Debian's xvfb package)";
    {
        std::ofstream script(folder / "start.txt");
        script << "# press Start once the level is shown\n1.5 click Start\n";
    }
    const fs::path trace = folder / "trace.jsonl";
    const Outcome o = UnderXvfb("--script " + (folder / "start.txt").string() + " --seconds 5 --trace " +
                                    trace.string() + " --watch Player",
                                folder / "out.txt");
    ASSERT_EQ(o.status, 0) << o.output;
    EXPECT_NE(o.output.find("crownrun play: a 540x960 window"), std::string::npos) << o.output;
    EXPECT_EQ(o.output.find("headless"), std::string::npos) << "played in the window, not headless";

    // A runSince of -1 means no Run animation was seen yet. If none ever comes, the check for at
    // least 1.5 below fails.
    double runSince = -1.0, zAtClick = 0.0, zAtEnd = 0.0, lastTime = 0.0;
    std::ifstream in(trace);
    std::string line;
    while (std::getline(in, line)) {
        // With exceptions turned off, a line that is not JSON comes back as discarded and is
        // skipped.
        const nlohmann::json e = nlohmann::json::parse(line, nullptr, false);
        if (e.is_discarded() || e.value("object", "") != "Player") continue;
        const double t = e.value("t", 0.0);
        if (e.value("ev", "") == "anim" && e.value("state", "") == "Run" && runSince < 0.0) runSince = t;
        if (e.value("ev", "") == "pos") {
            // Later positions overwrite earlier ones, so this ends as the last z up to the click,
            // while zAtEnd ends as the last z of the whole trace.
            if (t <= 1.5) zAtClick = e.value("z", 0.0);
            zAtEnd = e.value("z", 0.0);
            lastTime = t;
        }
    }
    EXPECT_GE(runSince, 1.5) << "the runner waits for Start";
    EXPECT_LT(runSince, 2.0) << "and runs once it is pressed";
    EXPECT_NEAR(lastTime, 5.0, 0.05) << "the window closed after five seconds of game time";
    EXPECT_GT(zAtEnd - zAtClick, 10.0) << "the runner ran down the track";
}

// Reads a file as lines without their newlines; a file that can't be opened gives an empty list.
std::vector<std::string> Lines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(PlayWindow, AWindowSessionRecordedReplaysInSimEventForEvent) {
    if (Shell("command -v xvfb-run", folder / "which.txt").status != 0)
        GTEST_SKIP() << "xvfb-run is not installed (Debian's xvfb package)";
    {
        std::ofstream script(folder / "swerves.txt");
        script << "1.5 click Start\n2.5 down 540 500\n2.6 drag 700 500\n3.1 drag 380 520\n3.9 up\n"
                  "4.2 axis Horizontal -0.6\n4.9 axis Horizontal 0\n5.3 tap\n";
    }
    const fs::path replay = folder / "replay.txt", windowTrace = folder / "window.jsonl",
                   simTrace = folder / "sim.jsonl";
    const Outcome window =
        UnderXvfb("--script " + (folder / "swerves.txt").string() + " --seconds 6 --record " +
                      replay.string() + " --trace " + windowTrace.string() + " --watch Player",
                  folder / "window.txt");
    ASSERT_EQ(window.status, 0) << window.output;
    // The simulation needs no display, so it runs without the Xvfb lock. It watches the same
    // object as the window did, or the two traces could not match line for line.
    const Outcome sim =
        Shell(std::string(CROWNRUN_BINARY) + " sim --content " + CROWNRUN_CONTENT_DIR + " --input " +
                  replay.string() + " --trace " + simTrace.string() + " --watch Player",
              folder / "sim.txt");
    ASSERT_EQ(sim.status, 0) << sim.output;
    // Six seconds at 60 steps a second make 360 steps, with one state hash for every 60 of them.
    EXPECT_NE(sim.output.find("replay played to its end: 360 steps, 6 state hashes matched"),
              std::string::npos)
        << sim.output;

    // The frame-rate label counts the frames drawn, which a replay does not draw again.
    auto withoutFrameRate = [](std::vector<std::string> lines) {
        lines.erase(
            std::remove_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.find("\"FPSLabel\"") != std::string::npos; }),
            lines.end());
        return lines;
    };
    std::vector<std::string> played = withoutFrameRate(Lines(windowTrace));
    const std::vector<std::string> replayed = withoutFrameRate(Lines(simTrace));
    // The window saves the settings once more as it closes, after its last step.
    ASSERT_FALSE(played.empty());
    // Only a save at the very end is dropped; saves made during play stay and must match. Calling
    // back() needs the check above, as it is undefined on an empty list.
    if (played.back().find("\"prefs.save\"") != std::string::npos) played.pop_back();
    ASSERT_GT(played.size(), 300u) << "every step's position, and the run's events";
    // The loop below indexes both lists by one counter, so unequal lengths must stop the test
    // first.
    ASSERT_EQ(played.size(), replayed.size());
    for (std::size_t i = 0; i < played.size(); ++i) ASSERT_EQ(played[i], replayed[i]) << "event " << i;

    // Watched in the window with Start pressed a step late, it stops at the next hash.
    std::string text;
    {
        std::ifstream in(replay);
        std::stringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    // The script's 1.5 s is step 90 at 60 steps a second.
    const auto start = text.find("@90 click Start\n");
    ASSERT_NE(start, std::string::npos) << text;
    text.replace(start, 3, "@91");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // game reads it.
    std::ofstream(folder / "moved.txt") << text;
    const Outcome watched = UnderXvfb("--script " + (folder / "moved.txt").string(), folder / "watched.txt");
    // The hash at step 60 comes before either click and still matches; the first one after step 91
    // is at 120, which is 2.00 s.
    EXPECT_EQ(watched.status, 6) << watched.output;
    EXPECT_NE(watched.output.find("crownrun play: replay diverged at step 120, 2.00 s: Player at ("),
              std::string::npos)
        << watched.output;
}

TEST_F(PlayWindow, WithoutADisplayItSaysSoAndPlaysHeadless) {
    // env -u removes both variables for this one command and leaves the test's own environment
    // alone.
    const Outcome o = Shell("env -u DISPLAY -u WAYLAND_DISPLAY " + Play("--seconds 2"), folder / "out.txt");
    EXPECT_NE(
        o.output.find("crownrun play: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); playing a run "
                      "headless with the autopilot."),
        std::string::npos)
        << o.output;
    EXPECT_EQ(o.status, 1) << "the headless run's own status: out of time after 2 s";
}

}  // namespace
