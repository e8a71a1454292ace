/*
 * Loads scene and prefab JSON through SceneManager and checks the objects, fields, references and
 * log errors that come out. Each test writes its own files under a temporary content folder,
 * starts a load by scene name, and steps a World once before it reads the operation's result. The
 * fixture swaps the process-wide content root and clears the registered builders, so two of these
 * tests must not run at once in one process. The later tests deal with what may be remembered
 * between loads: file text, templates copied again and again, and the listings of prefab folders.
 */
#include "engine/core/scene_format.h"

#include <ctime>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/instantiator.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "support/recorder.h"

using namespace engine;
using test_support::Recorder;

namespace {

namespace fs = std::filesystem;

// A content folder of its own per test, removed afterwards.
class SceneFiles : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::RegisterTestTypes();
        // mkdtemp overwrites the six X's in place, so this must be a writable array and not a
        // pointer to a literal. The pointer it returns is to this same buffer, and `_dir` keeps
        // its own copy once SetUp is over.
        char pattern[] = "/tmp/crownrun-scenes-XXXXXX";
        _dir = mkdtemp(pattern);
        // Write opens files but makes no folders, so the ones the tests write into must exist
        // first. Missing parents are made too, so `resources` needs no call of its own.
        fs::create_directories(_dir + "/scenes");
        fs::create_directories(_dir + "/resources/Prefabs");
        // Read before the next line replaces it, or TearDown would have nothing but the temporary
        // folder to go back to.
        _previousRoot = Resources::ContentRoot();
        Resources::SetContentRoot(_dir);
        // Builders are held statically and outlive a test; any left from an earlier one are
        // dropped before this one loads scenes by name.
        SceneManager::ClearBuilders();
    }
    // The root goes back first, so that it does not name a folder already deleted.
    void TearDown() override {
        Resources::SetContentRoot(_previousRoot);
        fs::remove_all(_dir);
    }
    // Replaces the whole file if it exists. The stream is a temporary, destroyed at the end of the
    // statement, which flushes and closes it: a load on the next line reads the full text.
    void Write(const std::string& relative, const std::string& text) {
        std::ofstream(_dir + "/" + relative) << text;
    }
    // Loads a new scene of one instance of `prefab`, named "Placed"; false when it did not
    // load, which must be because the prefab is missing.
    bool LoadSceneOf(World& world, const std::string& prefab) {
        // A new name for each call, Scene0, Scene1 and so on, so a result can't come from a scene
        // loaded by an earlier call.
        std::string name = "Scene" + std::to_string(_scenes++);
        Write("scenes/" + name + ".json",
              R"({"objects": [{"prefab": "Prefabs/)" + prefab + R"(", "name": "Placed"}]})");
        // In place before the load starts, so that it holds this load's errors and not those of
        // earlier calls.
        LogCapture log;
        auto op = SceneManager::LoadScene(name);
        // The load is finished by this step, and the result means nothing before it. A delta of
        // zero lets no game time pass.
        world.Step(0.0f);
        if (op->succeeded()) return true;
        // Checked here so that a caller expecting false can't pass on some other failure, such as
        // a syntax error in the scene text.
        EXPECT_TRUE(log.Contains(LogLevel::Error, "missing prefab \"Prefabs/" + prefab + "\"")) << prefab;
        return false;
    }
    // `_dir` has no slash at its end; whatever is joined to it brings its own.
    std::string _dir, _previousRoot;
    int _scenes = 0;
};

// Chosen so that a wrong load shows: Child's position is relative to Root, and the override's
// label differs from the one in kPrefab.
const char* kGoodScene = R"({
  "objects": [
    {"name": "Root", "id": "root", "tag": "Ground", "transform": {"position": [1, 2, 3]},
     "components": [{"type": "Tests.Recorder", "id": "rec", "fields": {"label": "root"}}],
     "children": [
       {"name": "Child", "active": false, "transform": {"position": [0, 1, 0], "rotation": [0, 90, 0]}}
     ]},
    {"prefab": "Prefabs/Thing", "name": "Placed", "transform": {"position": [5, 0, 0]},
     "overrides": [{"component": "Tests.Recorder", "fields": {"label": "placed"}}]}
  ]
})";

// The label "thing" is what an instance has when no override replaces it. The child Part shows
// that the prefab's whole tree was made, not just its root.
const char* kPrefab =
    R"({"name": "Thing", "components": [{"type": "Tests.Recorder", "fields": {"label": "thing"}}],
  "children": [{"name": "Part"}]})";

TEST_F(SceneFiles, AGoodSceneLoadsObjectsFieldsAndPrefabInstances) {
    Write("scenes/Good.json", kGoodScene);
    Write("resources/Prefabs/Thing.prefab.json", kPrefab);
    World world;
    auto op = SceneManager::LoadScene("Good");
    world.Step(0.0f);
    // An assertion that ends the test, as the lines below follow pointers to objects that exist
    // only after a successful load.
    ASSERT_TRUE(op->succeeded());
    GameObject* root = FindGameObject("Root");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->tag(), "Ground");
    EXPECT_EQ(root->transform()->position(), Vector3(1, 2, 3));
    EXPECT_EQ(root->GetComponent<Recorder>()->label, "root");
    Transform* child = root->transform()->Find("Child");
    ASSERT_NE(child, nullptr);
    EXPECT_FALSE(child->gameObject()->activeSelf());
    // World height from two levels: Root's 2 plus Child's 1.
    EXPECT_NEAR(child->position().y, 3.0f, 1e-5);
    GameObject* placed = FindGameObject("Placed");
    ASSERT_NE(placed, nullptr);
    // The override wins over the prefab's "thing".
    EXPECT_EQ(placed->GetComponent<Recorder>()->label, "placed");
    EXPECT_NE(placed->transform()->Find("Part"), nullptr);
    EXPECT_EQ(placed->transform()->position().x, 5.0f);
}

// A scene is loaded again at every run's start: each load gives what its file says at
// that moment, as new objects, whatever the last load's objects went through since.
TEST_F(SceneFiles, ASceneLoadedAgainGivesWhatItsFileSaysNow) {
    // Gives texts that differ in the label alone, so a changed label after a reload can only come
    // from the file.
    auto scene = [](const char* label) {
        return std::string(R"({"objects": [{"name": "Root", "transform": {"position": [1, 2, 3]},
          "components": [{"type": "Tests.Recorder", "fields": {"label": ")") +
               label + R"("}}]}]})";
    };
    Write("scenes/Again.json", scene("one"));
    Write("scenes/Other.json", R"({"objects": [{"name": "Other"}]})");
    World world;
    auto load = [&](const char* name) {
        auto op = SceneManager::LoadScene(name);
        world.Step(0.0f);
        EXPECT_TRUE(op->succeeded()) << name;
    };
    load("Again");
    GameObject* first = FindGameObject("Root");
    ASSERT_NE(first, nullptr);
    // Both changes are made to live objects only. If the loader handed out or kept these objects,
    // the second load would show 9, 9, 9 and "changed".
    first->transform()->SetPosition(Vector3(9, 9, 9));
    first->GetComponent<Recorder>()->label = "changed";
    // A different scene comes in between, so that the next load of Again is a full one; `first` is
    // not used from here on.
    load("Other");
    load("Again");
    GameObject* second = FindGameObject("Root");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->transform()->position(), Vector3(1, 2, 3));
    EXPECT_EQ(second->GetComponent<Recorder>()->label, "one");

    // Rewritten at once with a text of the same length: the next load reads the new one.
    Write("scenes/Again.json", scene("two"));
    // "one" and "two" have equal length, and the rewrite may fall in the same clock tick as the
    // previous write. Size and a coarse modification time would then both look unchanged, and text
    // kept on those alone would give "one" again.
    load("Again");
    ASSERT_NE(FindGameObject("Root"), nullptr);
    EXPECT_EQ(FindGameObject("Root")->GetComponent<Recorder>()->label, "two");

    // Cut off in the middle of an object, after this name has loaded well several times: the
    // earlier good text must not be used in its place.
    Write("scenes/Again.json", R"({"objects": [{"name": "Root", )");
    LogCapture log;
    auto op = SceneManager::LoadScene("Again");
    world.Step(0.0f);
    EXPECT_FALSE(op->succeeded()) << "a file broken since its last load is not loaded";
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

// Runs a table of faulty scenes, each expected to finish as failed, with one error that says where
// the fault is and no object left behind.
TEST_F(SceneFiles, EachKindOfBadFileLogsOneErrorNamingWhereAndLoadsNothing) {
    Write("resources/Prefabs/Thing.prefab.json", kPrefab);
    // Loop and Ring contain each other, so expanding either would never end. The scene enters at
    // Loop, which is why the expected chain starts and finishes there.
    Write("resources/Prefabs/Loop.prefab.json",
          R"({"name": "Loop", "children": [{"prefab": "Prefabs/Ring"}]})");
    Write("resources/Prefabs/Ring.prefab.json",
          R"({"name": "Ring", "children": [{"prefab": "Prefabs/Loop"}]})");
    struct Case {
        const char* what;
        const char* text;
        // Pieces of text that must all occur in the logged error; their order is not checked.
        std::vector<const char*> mentions;
    };
    // The misspelt keys are deliberate. Where two keys are wrong, the one expected is the first by
    // name: "components" before "zone" and "colour" before "overrides", though each text writes
    // the other one first. Limits are tested just past the edge or far beyond it: layer 32 is the
    // first above 31, and 1e999 is over the largest double, about 1.8e308. An instance without a
    // name of its own is reported under its prefab's, as with 'Thing'.
    const Case cases[] = {
        {"syntax", R"({"objects": [ {"name": "A", } ]})", {"Bad.json", "syntax error"}},
        {"unknown type",
         R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
         {"Bad.json", "object 'A'", "unknown component type \"Nope\""}},
        {"unknown field",
         R"({"objects": [{"name": "A", "components": [{"type": "Tests.Recorder", "fields": {"lable": "x"}}]}]})",
         {"object 'A'", "field 'lable'", "unknown field"}},
        {"wrong type",
         R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Tests.Recorder", "fields": {"label": 5}}]}]}]})",
         {"object 'A/B'", "field 'label'", "expected a text"}},
        {"dangling reference",
         R"({"objects": [{"name": "A", "components": [{"type": "Tests.Recorder", "fields": {"label": {"ref": "ghost"}}}]}]})",
         {"object 'A'", "field 'label'"}},
        {"missing prefab",
         R"({"objects": [{"prefab": "Prefabs/Missing"}]})",
         {"missing prefab \"Prefabs/Missing\""}},
        {"unknown key",
         R"({"objects": [{"name": "A", "colour": 1}]})",
         {"object 'A'", "unknown key \"colour\""}},
        // Of two keys an object may not have, the one named is the first in the file's order.
        {"components on a prefab instance",
         R"({"objects": [{"prefab": "Prefabs/Thing", "zone": 1, "components": []}]})",
         {"object 'Thing'", "unknown key \"components\" in prefab instance"}},
        {"overrides on a plain object",
         R"({"objects": [{"name": "A", "overrides": [], "colour": 1}]})",
         {"object 'A'", "unknown key \"colour\" in object"}},
        {"overrides alone on a plain object",
         R"({"objects": [{"name": "A", "overrides": []}]})",
         {"object 'A'", "unknown key \"overrides\" in object"}},
        {"unknown key in a component",
         R"({"objects": [{"name": "A", "components": [{"type": "Tests.Recorder", "feilds": {}}]}]})",
         {"object 'A'", "unknown key \"feilds\" in component"}},
        {"unknown key in a transform",
         R"({"objects": [{"name": "A", "transform": {"position": [0, 0, 0], "postion": [1, 0, 0]}}]})",
         {"object 'A'", "unknown key \"postion\" in transform"}},
        {"prefab cycle",
         R"({"objects": [{"name": "A", "children": [{"prefab": "Prefabs/Loop"}]}]})",
         {"Prefabs/Loop.prefab.json: prefab cycle Prefabs/Loop -> Prefabs/Ring -> Prefabs/Loop"}},
        {"layer out of range",
         R"({"objects": [{"name": "A", "layer": 32}]})",
         {"object 'A'", "\"layer\" must be from 0 to 31"}},
        {"number beyond a double",
         R"({"objects": [{"name": "A", "transform": {"position": [0, 1e999, 0]}}]})",
         {"object 'A'", "transform position: number out of range"}},
        {"two rectangles",
         R"({"objects": [{"name": "A", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [1, 1]}}, {"type": "RectTransform"}]}]})",
         {"object 'A'", "a second transform component \"RectTransform\""}},
    };
    for (const auto& c : cases) {
        Write("scenes/Bad.json", c.text);
        // World and log are made anew for each case, so neither objects nor errors of the case
        // before are counted.
        World world;
        LogCapture log;
        auto op = SceneManager::LoadScene("Bad");
        world.Step(0.0f);
        // A failed load still ends: code that waits for isDone must not wait forever.
        EXPECT_TRUE(op->isDone()) << c.what;
        EXPECT_FALSE(op->succeeded()) << c.what;
        // Stops the test if the count is off, because the failure text below reads the first log
        // line, which must exist.
        ASSERT_EQ(log.Count(LogLevel::Error), 1) << c.what;
        for (const char* m : c.mentions)
            EXPECT_TRUE(log.Contains(LogLevel::Error, m)) << c.what << ": " << m << "\n"
                                                          << log.lines()[0].message;
        // Catches a load that made the object and then met the fault. Cases whose scene has no A
        // rely on the root count below.
        EXPECT_EQ(FindGameObject("A"), nullptr) << c.what;
        Scene* scene = SceneManager::GetSceneByName("Bad");
        // Either outcome is accepted, no scene at all or one with no roots.
        EXPECT_TRUE(scene == nullptr || scene->rootCount() == 0) << c.what;
    }
}

// A's two references use the same id, b, and come out different by the field's type: `target`
// gives the object, `peer` its Recorder. A also names B before B appears in the file, so ids can't
// be resolved while reading straight through. B's `peer` uses a component's id and points to its
// own component.
TEST_F(SceneFiles, ReferencesResolveToObjectsAndComponentsOfTheFile) {
    // A reference to an object where a component is wanted takes that component.
    Write("scenes/Refs.json", R"({"objects": [
      {"name": "A", "id": "a", "components": [{"type": "Tests.Recorder", "fields": {"target": {"ref": "b"}, "peer": {"ref": "b"}}}]},
      {"name": "B", "id": "b", "components": [{"type": "Tests.Recorder", "id": "rb", "fields": {"label": "b", "peer": {"ref": "rb"}}}]}
    ]})");
    World world;
    SceneManager::LoadScene("Refs");
    world.Step(0.0f);
    auto* a = FindGameObject("A")->GetComponent<Recorder>();
    auto* b = FindGameObject("B")->GetComponent<Recorder>();
    EXPECT_EQ(a->target.get(), b->gameObject());
    EXPECT_EQ(a->peer.get(), b);
    EXPECT_EQ(b->peer.get(), b);
    EXPECT_EQ(CheckContentFile(_dir + "/scenes/Refs.json"), "");
}

// Reads the file once and builds the scene twice from the resulting templates, as a caller would
// that wants to avoid parsing at each load.
TEST_F(SceneFiles, ASceneReadOnceLoadsAsFreshCopiesWhoseReferencesStayInsideEachCopy) {
    Write("scenes/Refs.json", R"({"objects": [
      {"name": "A", "id": "a", "components": [{"type": "Tests.Recorder", "fields": {"target": {"ref": "b"}, "peer": {"ref": "rb"}}}]},
      {"name": "B", "id": "b", "components": [{"type": "Tests.Recorder", "id": "rb", "fields": {"label": "b"}}]}
    ]})");
    std::string error;
    auto templates = LoadSceneTemplates(_dir + "/scenes/Refs.json", error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(templates.size(), 2u);
    // The lambda holds `templates` by reference, so it must be unregistered before this function's
    // locals go; the ClearBuilders at the end does that.
    SceneManager::RegisterBuilder("Cached", [&](Scene& scene) {
        Instantiator copier;
        // Both roots are copied in one call, so that A's references into B's tree can be turned to
        // the copy of B. AdoptRoot takes ownership of each copy.
        for (auto& root : copier.CopyTrees(templates)) scene.AdoptRoot(std::move(root));
    });
    // The second round is the one that matters: it would find the label changed by the first if
    // the copies shared anything with the templates.
    for (int load = 0; load < 2; ++load) {
        World world;
        SceneManager::LoadScene("Cached");
        world.Step(0.0f);
        GameObject* a = FindGameObject("A");
        GameObject* b = FindGameObject("B");
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_NE(a, templates[0].get()) << "a copy, not the template itself";
        // This also fails if the reference still pointed to the template of B, as `b` was found in
        // the loaded scene.
        EXPECT_EQ(a->GetComponent<Recorder>()->target.get(), b) << "a reference to another root of the file";
        EXPECT_EQ(a->GetComponent<Recorder>()->peer.get(), b->GetComponent<Recorder>());
        EXPECT_EQ(b->GetComponent<Recorder>()->label, "b");
        b->GetComponent<Recorder>()->label = "changed by load " + std::to_string(load);
    }
    EXPECT_EQ(templates[1]->GetComponent<Recorder>()->label, "b")
        << "no load changes what the next one copies";
    SceneManager::ClearBuilders();
}

// The prefab's root refers to its own child. A plain copy of the field would leave the copy
// pointing into the prefab.
TEST_F(SceneFiles, InstantiatedCopiesPointInsideThemselves) {
    Write("resources/Prefabs/Pair.prefab.json", R"({"name": "Pair", "id": "root",
      "components": [{"type": "Tests.Recorder", "fields": {"target": {"ref": "inner"}}}],
      "children": [{"name": "Inner", "id": "inner"}]})");
    World world;
    world.CreateScene("S");
    GameObject* prefab = Resources::Load<GameObject>("Prefabs/Pair");
    ASSERT_NE(prefab, nullptr);
    GameObject* copy = Instantiate(*prefab);
    GameObject* inner = copy->transform()->Find("Inner")->gameObject();
    EXPECT_EQ(copy->GetComponent<Recorder>()->target.get(), inner) << "remapped to the copy's own child";
    // States the usual mistake directly: the reference must not still lead to the prefab's child.
    EXPECT_NE(copy->GetComponent<Recorder>()->target.get(), prefab->transform()->Find("Inner")->gameObject());
}

// A scene's prefabs are looked for in listings of their folders while the scene is read:
// what counts is still what the file system says of each name, and a file written after
// one load is there for the next.
TEST_F(SceneFiles, APrefabIsAFileOrALinkToOneAndOneWrittenSinceALoadIsFoundByTheNext) {
    Write("resources/Prefabs/Thing.prefab.json", kPrefab);
    // The target comes first and the new link second. Linked leads to a real file; Gone is never
    // written, so Dangling leads nowhere.
    fs::create_symlink(_dir + "/resources/Prefabs/Thing.prefab.json",
                       _dir + "/resources/Prefabs/Linked.prefab.json");
    fs::create_symlink(_dir + "/resources/Prefabs/Gone.prefab.json",
                       _dir + "/resources/Prefabs/Dangling.prefab.json");
    // A folder with a prefab's file name: a listing shows the name, but it is not a file to load,
    // nor is a link to it.
    fs::create_directories(_dir + "/resources/Prefabs/Folder.prefab.json");
    fs::create_symlink(_dir + "/resources/Prefabs/Folder.prefab.json",
                       _dir + "/resources/Prefabs/ToFolder.prefab.json");
    struct Case {
        const char* prefab;
        bool loads;
    };
    const Case cases[] = {{"Thing", true},   {"Linked", true},    {"Dangling", false},
                          {"Folder", false}, {"ToFolder", false}, {"Missing", false}};
    World world;
    auto load = [&](const std::string& prefab) { return LoadSceneOf(world, prefab); };
    // All cases share one World, so later ones may be answered from listings made for earlier
    // ones. For those expected not to load, LoadSceneOf checks that the error says the prefab is
    // missing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefab);
        EXPECT_EQ(load(c.prefab), c.loads);
        if (c.loads) {
            // The child shows that the prefab's content was read, through the link in Linked's
            // case, and not just that its name was found.
            EXPECT_NE(FindGameObject("Placed")->transform()->Find("Part"), nullptr);
        }
    }
    // Written after Prefabs has been searched six times.
    Write("resources/Prefabs/Later.prefab.json", R"({"name": "Later", "children": [{"name": "Part"}]})");
    EXPECT_TRUE(load("Later"));
}

// A folder unchanged for a while is not listed again at each load, but any change to its
// names since, even with its time set back as it was, is seen by the next load.
TEST_F(SceneFiles, APrefabWrittenIntoALongUnchangedFolderIsFoundByTheNextLoad) {
    const std::string folder = _dir + "/resources/Prefabs";
    Write("resources/Prefabs/Thing.prefab.json", kPrefab);
    // An hour back makes a folder just written to look long unchanged, without waiting. The array
    // holds the access time first, then the modification time.
    const timespec anHourAgo{time(nullptr) - 3600, 0};
    const timespec times[2] = {anHourAgo, anHourAgo};
    ASSERT_EQ(utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
    World world;
    auto load = [&](const std::string& prefab) { return LoadSceneOf(world, prefab); };
    ASSERT_TRUE(load("Thing"));
    // A miss on purpose: the folder's names have now been looked through without Later among them.
    EXPECT_FALSE(load("Absent"));
    Write("resources/Prefabs/Later.prefab.json", R"({"name": "Later"})");
    EXPECT_TRUE(load("Later"));

    // Settled again, listed, then a file added and the folder's time set back to what it
    // was: its change time, which no one can set, still moved.
    ASSERT_EQ(utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
    struct stat before {};
    // Taken after the times were set, since utimensat itself moves the change time.
    ASSERT_EQ(stat(folder.c_str(), &before), 0);
    // Again a miss, so that the listing in use was made before Hidden is written.
    EXPECT_FALSE(load("AlsoAbsent"));
    Write("resources/Prefabs/Hidden.prefab.json", R"({"name": "Hidden"})");
    struct stat after {};
    // Each utimensat puts the modification time back and stamps a new change time. That stamp may
    // come from a coarse clock and equal the old one, so the loop repeats until it differs, at
    // most 200 times with 10 ms between, about two seconds.
    for (int tries = 0; tries < 200; ++tries) {  // until the file system's clock has moved on
        ASSERT_EQ(utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
        ASSERT_EQ(stat(folder.c_str(), &after), 0);
        if (after.st_ctim.tv_sec != before.st_ctim.tv_sec || after.st_ctim.tv_nsec != before.st_ctim.tv_nsec)
            break;
        usleep(10000);
    }
    // Makes sure the modification time gives nothing away, so that finding Hidden must rest on
    // something else, such as the change time.
    ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_TRUE(load("Hidden"));
}

// The files are written as Thing, Another, Zebra, so an answer in order of creation would fail.
// Each prefab is named after its file, which lets the object names show the file order.
TEST_F(SceneFiles, LoadAllReturnsAFolderInFileNameOrder) {
    Write("resources/Prefabs/Thing.prefab.json", kPrefab);
    Write("resources/Prefabs/Another.prefab.json", R"({"name": "Another"})");
    Write("resources/Prefabs/Zebra.prefab.json", R"({"name": "Zebra"})");
    World world;
    auto all = Resources::LoadAll<GameObject>("Prefabs");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->name(), "Another");
    EXPECT_EQ(all[1]->name(), "Thing");
    EXPECT_EQ(all[2]->name(), "Zebra");
    // What comes back are the prefabs themselves, not instances placed in a scene.
    EXPECT_TRUE(all[0]->IsTemplate());
    EXPECT_EQ(Resources::Load<GameObject>("Prefabs/Nothing"), nullptr);
}

}  // namespace
