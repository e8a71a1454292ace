/*
 * These tests pin down how Singleton finds, adopts, creates and refuses instances, using a small
 * Manager type and the game's Timer. Instance() searches the active objects, keeps the first
 * match, has the others destroyed, and builds a named object when there is no match. Because
 * destruction and scene loads are checked after a world step, the tests step between causing a
 * change and looking at it. Type registration, scene builders and Manager's flag are shared by the
 * whole process, so the fixture sets them up before each test.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "foundation/register_types.h"
#include "utilities/singleton.h"
#include "utilities/timer.h"

using namespace engine;

namespace {

class Manager : public KORVEN::Singleton<Manager> {
public:
    int awakeCount = 0;
    Manager* seenInOwnAwake = nullptr;
    // Static because it must be set before the object exists: Instance() may create the component
    // and run OnAwake within the same call.
    static inline bool askInAwake = false;
    static void Describe(TypeBuilder<Manager>& t) { DescribeSingleton(t); }

protected:
    // This override does not forward to the base OnAwake, so nothing the base does there runs for
    // Manager.
    void OnAwake() override {
        ++awakeCount;
        if (askInAwake) seenInOwnAwake = Instance();
    }
};

struct SingletonTest : ::testing::Test {
    void SetUp() override {
        KORVEN::RegisterGameTypes();
        // The registered name is the one that appears in the log messages and in the name of a
        // created object.
        RegisterType<Manager, Behaviour>("Tests.Manager");
        Manager::askInAwake = false;
        SceneManager::ClearBuilders();
    }
};

TEST_F(SingletonTest, DuplicatesAreDestroyedAndTheFirstAdopted) {
    World world;
    Scene& s = world.CreateScene("Main");
    GameObject* a = GameObject::Create("A", s);
    GameObject* b = GameObject::Create("B", s);
    Manager* first = a->AddComponent<Manager>();
    b->AddComponent<Manager>();
    LogCapture log;
    EXPECT_EQ(Manager::Instance(), first);
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "[Singleton<Tests.Manager>] There should never be more than one Singleton of type "
                             "Tests.Manager in the scene, but 2 were found. The first instance found will be used, and "
                             "all others will be destroyed."));
    // A step of zero seconds lets the pending destruction take effect without advancing time.
    world.Step(0.0f);
    Ref<GameObject> bRef(b);
    EXPECT_TRUE(bRef) << "only the component goes, its object stays";
    EXPECT_EQ(b->GetComponent<Manager>(), nullptr);
    // With the log emptied, the second request must be silent, which shows that the duplicate is
    // dealt with once and not reported on each call.
    log.Clear();
    EXPECT_EQ(Manager::Instance(), first);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(SingletonTest, NoneFoundCreatesANamedObjectOnce) {
    World world;
    world.CreateScene("Main");
    LogCapture log;
    KORVEN::Timer* timer = KORVEN::Timer::Instance();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->gameObject()->name(), "(Singleton)KORVEN.Timer");
    EXPECT_TRUE(log.Contains(LogLevel::Info,
                             "[Singleton<KORVEN.Timer>] An instance is needed in the scene and no existing instances "
                             "were found, so a new instance will be created."));
    log.Clear();
    EXPECT_EQ(KORVEN::Timer::Instance(), timer);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(SingletonTest, InactiveObjectsAreNotFound) {
    World world;
    Scene& s = world.CreateScene("Main");
    GameObject* hidden = GameObject::Create("Hidden", s);
    // The component is added while its object is still active, and only then hidden, so the search
    // skips it for the object's present state.
    Manager* inactive = hidden->AddComponent<Manager>();
    hidden->SetActive(false);
    LogCapture log;
    Manager* got = Manager::Instance();
    EXPECT_NE(got, inactive);
    EXPECT_EQ(got->gameObject()->name(), "(Singleton)Tests.Manager");
}

TEST_F(SingletonTest, AReloadedSceneIsAdoptedAgain) {
    World world;
    SceneManager::RegisterBuilder("Main", [](Scene& s) { GameObject::Create("M", s)->AddComponent<Manager>(); });
    SceneManager::LoadScene("Main");
    world.Step(0.0f);
    Manager* first = Manager::Instance();
    ASSERT_NE(first, nullptr);
    SceneManager::LoadScene("Main");
    // The reload is given a step to take effect; the builder then has made a new Manager in place
    // of the first.
    world.Step(0.0f);
    Manager* second = Manager::Instance();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(Ref<Manager>(second), Ref<Manager>(nullptr));
    EXPECT_EQ(second->gameObject()->scene()->name(), "Main");
    // One awake means this is a fresh object from the second load, not the earlier one woken
    // again.
    EXPECT_EQ(second->awakeCount, 1);
}

TEST_F(SingletonTest, CreationStepMayAskForItsOwnInstance) {
    World world;
    world.CreateScene("Main");
    Manager::askInAwake = true;
    LogCapture log;
    Manager* got = Manager::Instance();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->seenInOwnAwake, got) << "the nested request adopts the one being made";
    // If the nested request had not found the component under construction, it would have created
    // another, and the count would be above one.
    EXPECT_EQ(FindObjectsOfType<Manager>().size(), 1u);
}

// The child reports through its exit code, as failed expectations there would not reach the
// parent. An instance is fetched before Quit(), so the later null comes from quitting and not from
// an empty scene. Timer was not requested before, yet it is refused too, so the quitting state is
// shared between singleton types.
TEST_F(SingletonTest, AfterQuittingEveryTypeReturnsNothing) {
    // Quitting is for good in a process, so it runs in a child process of its own.
    EXPECT_EXIT(
        {
            World world;
            Scene& s = world.CreateScene("Main");
            GameObject::Create("M", s)->AddComponent<Manager>();
            Manager* alive = Manager::Instance();
            LogCapture log;
            world.Quit();
            bool ok = alive != nullptr && KORVEN::Singleton<>::Quitting() && Manager::Instance() == nullptr &&
                      KORVEN::Timer::Instance() == nullptr &&
                      log.Contains(LogLevel::Warning,
                                   "[Singleton<Tests.Manager>] Instance will not be returned because the application "
                                   "is quitting.") &&
                      log.Contains(LogLevel::Warning, "[Singleton<KORVEN.Timer>] Instance will not be returned");
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
