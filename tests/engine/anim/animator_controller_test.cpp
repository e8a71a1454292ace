/*
 * Feeds controller files to the resource system from a temporary content folder and checks both
 * outcomes: a good file becomes an AnimatorController with resolved indexes, and a bad one becomes
 * null plus one error. The fixture redirects the content root before each test and restores it
 * after, so a test writes its files first and loads them by path second. Loading, the scene reader
 * and AnimatorController::CheckFile are exercised on the same texts, so they have to agree on what
 * a valid controller is.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/anim/animator.h"
#include "engine/anim/hash.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene_format.h"
#include "engine/core/world.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A content folder of its own under the temporary directory, put back afterwards. The
// world registers the engine's loaders.
class ControllerFiles : public ::testing::Test {
protected:
    World _world;

    // The old root is read before it is replaced, because TearDown has nothing else to restore it
    // from. The process id in the folder name keeps test processes that run side by side apart,
    // and the remove_all clears whatever an earlier run with the same id left. The folders are
    // made here because opening an output stream does not create directories.
    void SetUp() override {
        _savedRoot = Resources::ContentRoot();
        _root = fs::temp_directory_path() / ("crownrun_controllers_" + std::to_string(::getpid()));
        fs::remove_all(_root);
        fs::create_directories(_root / "resources" / "Anim");
        fs::create_directories(_root / "scenes");
        Resources::SetContentRoot(_root.string());
    }
    void TearDown() override {
        Resources::SetContentRoot(_savedRoot);
        fs::remove_all(_root);
    }
    // The stream is a temporary, so it is flushed and closed at the end of its statement and the
    // file is complete when the path is returned. That full path is also what the error test
    // searches for in the log.
    std::string Write(const std::string& relative, const std::string& text) {
        fs::path file = _root / relative;
        std::ofstream(file) << text;
        return file.string();
    }

    std::string _savedRoot;
    fs::path _root;
};

// The order of the states matters: the test below refers to Idle as 0 and Win as 2. Win's event
// sits at 2 in a clip of length 2, which shows that an event exactly at the end is accepted.
constexpr const char* kHero = R"({
  "defaultState": "Idle",
  "triggers": ["Run", "Win"],
  "states": [
    {"name": "Idle", "length": 1, "loop": true, "transitions": [{"trigger": "Run", "to": "Run"}]},
    {"name": "Run", "length": 0.5, "loop": true},
    {"name": "Win", "length": 2, "events": [{"time": 2, "method": "Done", "string": "ok"}], "exitTo": "Idle"}
  ],
  "anyState": [{"trigger": "Win", "to": "Win"}]
})";

TEST_F(ControllerFiles, ControllerLoadsThroughResourcesAndFromASceneField) {
    Write("resources/Anim/Hero.controller.json", kHero);
    // The load path leaves out both the "resources/" folder and the ".controller.json" ending of
    // the file written above.
    auto* controller = Resources::Load<AnimatorController>("Anim/Hero");
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(controller->states().size(), 3u);
    EXPECT_EQ(controller->states()[static_cast<std::size_t>(controller->defaultState())].name, "Idle");
    EXPECT_EQ(controller->FindState("Win"), 2);
    // The exit is stored as an index into states(), so "Idle" has been resolved to 0 at load time.
    EXPECT_EQ(controller->states()[2].exitTarget, 0);
    ASSERT_EQ(controller->states()[2].events.size(), 1u);
    EXPECT_EQ(controller->states()[2].events[0].argument.AsString(), "ok");
    // Looking up a name from its hash gives a pointer that may be null, so it is checked before
    // the next line reads through it.
    ASSERT_NE(controller->TriggerName(StringToHash("Win")), nullptr);
    EXPECT_EQ(*controller->TriggerName(StringToHash("Win")), "Win");

    Write("scenes/Stage.json", R"({"objects": [{"name": "Hero", "components": [
        {"type": "Animator", "fields": {"controller": {"asset": "Anim/Hero"}, "speed": 0.5}}]}]})");
    Scene& scene = _world.CreateScene("Stage");
    ASSERT_TRUE(LoadSceneFile(SceneFilePath("Stage"), scene));
    ASSERT_EQ(scene.roots().size(), 1u);
    auto* animator = scene.roots()[0]->GetComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    // Comparing pointers, not contents: the scene's asset field and the direct load above must
    // give the same shared controller.
    EXPECT_EQ(animator->controller(), controller);
    EXPECT_EQ(animator->speed(), 0.5f);
}

TEST_F(ControllerFiles, BadFileLogsOneErrorNamingFileAndPlaceAndLoadsNothing) {
    struct Case {
        const char* what;
        const char* text;
        const char* place;  // the state or field the error must name
    };
    // Each text has one defect, so the place named in the error can be predicted. For instance,
    // the looping exit points at a state that exists, leaving the loop as the sole objection, and
    // the any-state case declares its trigger so that just the target is wrong. With two arguments
    // no single field is at fault, so the expected place stops at the event.
    const Case cases[] = {
        {"not JSON", "{\"states\": [", "not valid JSON"},
        {"no states", R"({"defaultState": "Idle", "states": []})", "\"states\""},
        {"unknown default", R"({"defaultState": "Sleep", "states": [{"name": "Idle", "length": 1}]})", "\"defaultState\""},
        {"zero length", R"({"defaultState": "Idle", "states": [{"name": "Idle", "length": 0}]})", "state 'Idle': field \"length\""},
        {"event past the end",
         R"({"defaultState": "A", "states": [{"name": "A", "length": 1, "events": [{"time": 1.5, "method": "M"}]}]})",
         "state 'A': event 0: field \"time\""},
        {"event without method",
         R"({"defaultState": "A", "states": [{"name": "A", "length": 1, "events": [{"time": 0.5}]}]})",
         "state 'A': event 0: field \"method\""},
        {"two arguments",
         R"({"defaultState": "A", "states": [{"name": "A", "length": 1, "events": [{"time": 0, "method": "M", "int": 1, "float": 2}]}]})",
         "state 'A': event 0"},
        {"undeclared trigger",
         R"({"defaultState": "A", "states": [{"name": "A", "length": 1, "transitions": [{"trigger": "Run", "to": "A"}]}]})",
         "state 'A': transition 0: field \"trigger\""},
        {"exit to nowhere", R"({"defaultState": "A", "states": [{"name": "A", "length": 1, "exitTo": "B"}]})",
         "state 'A': field \"exitTo\""},
        {"looping exit",
         R"({"defaultState": "A", "states": [{"name": "A", "length": 1, "loop": true, "exitTo": "A"}]})",
         "state 'A': field \"exitTo\""},
        {"duplicate state",
         R"({"defaultState": "A", "states": [{"name": "A", "length": 1}, {"name": "A", "length": 2}]})", "state 'A'"},
        {"unknown field", R"({"defaultState": "A", "states": [{"name": "A", "length": 1, "lenght": 2}]})",
         "state 'A': unknown field \"lenght\""},
        {"any-state to nowhere",
         R"({"defaultState": "A", "triggers": ["T"], "states": [{"name": "A", "length": 1}], "anyState": [{"trigger": "T", "to": "Z"}]})",
         "anyState: transition 0: field \"to\""},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A name of its own for each case (Bad0, Bad1 and so on) is needed because a failed load
        // is remembered by name: a second load of the same name reports nothing.
        std::string name = "Bad" + std::to_string(index++);
        std::string file = Write("resources/Anim/" + name + ".controller.json", c.text);
        LogCapture log;
        EXPECT_EQ(Resources::Load<AnimatorController>("Anim/" + name), nullptr);
        // This has to be fatal, since the lines below read the first captured line.
        ASSERT_EQ(log.Count(LogLevel::Error), 1);
        EXPECT_TRUE(log.Contains(LogLevel::Error, file)) << log.lines()[0].message;
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.place)) << log.lines()[0].message;
        // The check returns the very text that the loader logs. It logs no error itself, or the
        // count at the end of the loop would be above one.
        EXPECT_EQ(AnimatorController::CheckFile(file), log.lines()[0].message);
        EXPECT_EQ(Resources::Load<AnimatorController>("Anim/" + name), nullptr);
        EXPECT_EQ(log.Count(LogLevel::Error), 1) << "a bad file is reported once";
    }
}

TEST_F(ControllerFiles, GoodFilePassesTheCheck) {
    std::string file = Write("resources/Anim/Hero.controller.json", kHero);
    // An empty result is how CheckFile says that it found no problem.
    EXPECT_EQ(AnimatorController::CheckFile(file), "");
}

}  // namespace
