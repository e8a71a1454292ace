/*
 * Steps a World by hand, one frame per Step, and checks when scene loads, activation, enabling,
 * destruction and quitting call into behaviours, and when services run. Recorders and the probes
 * below append a line to one shared journal at each call. A test drops the lines of its setup with
 * Take, acts, then compares the rest as a whole list, so an extra, missing or swapped call fails
 * it. Loads, unloads and destruction are only requested between frames and take effect in the next
 * Step. A step of 0.02 s brings one FixedUpdate, a step of zero brings none.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "support/recorder.h"

using namespace engine;
using test_support::Journal;
using test_support::Recorder;

namespace {

// The journal and the scene builders are shared by the whole process, so both are emptied before
// each test; leftovers would show up as calls or scenes of the next one.
class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::RegisterTestTypes();
        Journal().clear();
        SceneManager::ClearBuilders();
    }
    std::vector<std::string> Take() {
        // This is a copy, so clearing the journal leaves the returned lines intact and the next
        // Take sees only later calls.
        auto j = Journal();
        Journal().clear();
        return j;
    }
};

TEST_F(Lifecycle, SceneLoadRunsAwakeEnableThenStartBeforeFirstUpdates) {
    World world;
    SceneManager::RegisterBuilder("S", [](Scene& s) {
        auto* a = GameObject::Create("A", s)->AddComponent<Recorder>();
        // Set after AddComponent, yet expected in "a.Awake": a loading scene wakes its behaviours
        // only after the builder has set them up.
        a->label = "a";
        auto* b = GameObject::Create("B", s)->AddComponent<Recorder>();
        b->label = "b";
    });
    auto op = SceneManager::LoadScene("S");
    EXPECT_FALSE(op->isDone());
    world.Step(0.02f);
    EXPECT_TRUE(op->isDone());
    // Awake and OnEnable run as a pair for each object, but no Start runs until every object has
    // woken, so a Start may rely on the others' Awake.
    EXPECT_EQ(Take(), (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable", "a.Start",
                                                "b.Start", "a.FixedUpdate", "b.FixedUpdate", "a.Update",
                                                "b.Update", "a.LateUpdate", "b.LateUpdate"}));
}

TEST_F(Lifecycle, DisabledBehaviourIsAwokenButNotStartedUntilEnabled) {
    World world;
    Scene& s = world.CreateScene("S");
    auto* object = GameObject::Create("A", s);
    // Inactive while the flag below is set, because activation runs Awake at once and Awake must
    // find it.
    object->SetActive(false);
    auto* r = object->AddComponent<Recorder>();
    r->disableInAwake = true;
    EXPECT_TRUE(Take().empty()) << "an inactive object gets no Awake";
    object->SetActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.Awake"}));
    world.Step(0.02f);
    EXPECT_TRUE(Take().empty()) << "switched off in Awake: no Start, no updates";
    r->SetEnabled(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.OnEnable"}));
    world.Step(0.02f);
    // The Start held back since Awake comes in the first frame after enabling, ahead of that
    // frame's updates.
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.Start", "r.FixedUpdate", "r.Update", "r.LateUpdate"}));
}

TEST_F(Lifecycle, DeactivationDisablesAndDestroyRunsAtEndOfFrame) {
    World world;
    Scene& s = world.CreateScene("S");
    auto* parent = GameObject::Create("P", s);
    auto* child = GameObject::Create("C", *parent->transform());
    child->AddComponent<Recorder>();
    world.Step(0.0f);
    // Drops the Awake, OnEnable, Start and update lines of the first frame.
    Take();
    parent->SetActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
    // The child keeps its own flag while the parent is off, which is why switching the parent on
    // again enables it without a call on the child.
    EXPECT_TRUE(child->activeSelf());
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.OnDisable"}));
    parent->SetActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.OnEnable"}));
    Ref<GameObject> ref(child);
    Destroy(parent);
    EXPECT_TRUE(ref) << "destruction waits for the end of the frame";
    world.Step(0.0f);
    EXPECT_FALSE(ref);
    // The doomed object still gets its whole last frame, and is disabled before it is destroyed.
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.Update", "r.LateUpdate", "r.OnDisable", "r.OnDestroy"}));
}

TEST_F(Lifecycle, RefReadsEmptyAfterSceneUnload) {
    World world;
    SceneManager::RegisterBuilder("Level",
                                  [](Scene& s) { GameObject::Create("Thing", s)->AddComponent<Recorder>(); });
    SceneManager::LoadScene("Level", LoadSceneMode::Additive);
    world.Step(0.0f);
    // A Ref does not keep its object alive; it turns empty once the object is gone, where a plain
    // pointer would dangle.
    Ref<Recorder> ref(FindObjectOfType<Recorder>());
    ASSERT_TRUE(ref);
    auto op = SceneManager::UnloadSceneAsync("Level");
    world.Step(0.0f);
    EXPECT_TRUE(op->isDone());
    EXPECT_FALSE(ref);
    EXPECT_EQ(SceneManager::GetSceneByName("Level"), nullptr);
}

TEST_F(Lifecycle, DelayedDestroyFollowsScaledTime) {
    World world;
    Scene& s = world.CreateScene("S");
    Ref<GameObject> ref(GameObject::Create("A", s));
    Time::SetTimeScale(0.5f);
    Destroy(ref.get(), 1.0f);
    // At half speed a step of 0.1 s adds 0.05 s of game time, so 19 steps give 0.95 s, short of
    // the 1 s delay.
    for (int i = 0; i < 19; ++i) world.Step(0.1f);
    EXPECT_TRUE(ref) << "0.95 s of game time";
    // Twenty steps land on 1.0 s, where float rounding may fall to either side; the twenty-first
    // reaches 1.05 s and settles it.
    world.Step(0.1f);
    world.Step(0.1f);
    EXPECT_FALSE(ref);
}

// The child's journal is lost to the parent process, so the comparison travels back as the exit
// code.
TEST_F(Lifecycle, QuitCallsOnApplicationQuit) {
    // Quitting is for good in a process (the quit hooks set lasting flags), so it runs in
    // a child process of its own.
    EXPECT_EXIT(
        {
            World world;
            Scene& s = world.CreateScene("S");
            GameObject::Create("A", s)->AddComponent<Recorder>();
            Take();
            world.Quit();
            std::exit(Take() == std::vector<std::string>{"r.OnApplicationQuit"} ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Lifecycle, DontDestroyOnLoadSurvivesSingleLoad) {
    World world;
    SceneManager::RegisterBuilder("Main", [](Scene& s) { GameObject::Create("Keeper", s); });
    // Builds nothing, so a keeper found alive after the load can only be the one from "Main".
    SceneManager::RegisterBuilder("Other", [](Scene&) {});
    SceneManager::LoadScene("Main");
    world.Step(0.0f);
    Ref<GameObject> keeper(FindGameObject("Keeper"));
    DontDestroyOnLoad(keeper.get());
    SceneManager::LoadScene("Other");
    world.Step(0.0f);
    EXPECT_TRUE(keeper);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Other");
}

TEST_F(Lifecycle, MissingSceneLogsAndLoadsNothing) {
    World world;
    LogCapture log;
    auto op = SceneManager::LoadScene("Nowhere", LoadSceneMode::Additive);
    world.Step(0.0f);
    // A failed load is also done, so code waiting for isDone does not hang; succeeded tells the
    // two apart.
    EXPECT_TRUE(op->isDone());
    EXPECT_FALSE(op->succeeded());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Nowhere"));
    EXPECT_EQ(SceneManager::GetSceneByName("Nowhere"), nullptr);
}

// Awake of a parent looks through its children (a figure collecting its bones, a boss its
// count label): the whole tree that wakes must already count as active by then.
class ChildProbe : public Behaviour {
public:
    // Stays -1 if Awake never ran, which a count of 0 would not show.
    int seenInAwake = -1;
    void Awake() override {
        seenInAwake = static_cast<int>(gameObject()->GetComponentsInChildren<Recorder>().size());
    }
};

TEST_F(Lifecycle, AwakeOfAParentSeesTheChildrenWakingWithIt) {
    World world;
    ChildProbe* loaded = nullptr;
    SceneManager::RegisterBuilder("S", [&](Scene& s) {
        GameObject* root = GameObject::Create("Root", s);
        loaded = root->AddComponent<ChildProbe>();
        GameObject::Create("Child", *root->transform())->AddComponent<Recorder>();
        GameObject* off = GameObject::Create("Off", *root->transform());
        off->SetActive(false);
        off->AddComponent<Recorder>();
    });
    SceneManager::LoadScene("S");
    world.Step(0.0f);
    ASSERT_NE(loaded, nullptr);
    // 0 would mean the child was not yet active, 2 that the inactive one was counted.
    EXPECT_EQ(loaded->seenInAwake, 1) << "scene load: the active child, not the inactive one";

    Scene* s = SceneManager::GetSceneByName("S");
    GameObject* parent = GameObject::Create("Parent", *s);
    // Keeps the probe asleep until its child exists; both then wake in the one SetActive call.
    parent->SetActive(false);
    auto* switched = parent->AddComponent<ChildProbe>();
    GameObject::Create("Child", *parent->transform())->AddComponent<Recorder>();
    parent->SetActive(true);
    EXPECT_EQ(switched->seenInAwake, 1) << "switched on";
}

// The frame loops pass over behaviours that have not started; one that starts later runs
// in its place among the others (the order they woke in), not after them.
Recorder* AddRecorder(Scene& s, const char* label, bool disableInAwake) {
    GameObject* object = GameObject::Create(label, s);
    // Label and flag must be in place before SetActive(true) below, which runs Awake.
    object->SetActive(false);
    auto* r = object->AddComponent<Recorder>();
    r->label = label;
    r->disableInAwake = disableInAwake;
    object->SetActive(true);
    return r;
}

TEST_F(Lifecycle, ABehaviourStartedLaterUpdatesInItsPlaceAmongTheOthers) {
    World world;
    Scene& s = world.CreateScene("S");
    Recorder* a = AddRecorder(s, "a", true);
    AddRecorder(s, "b", false);
    Recorder* c = AddRecorder(s, "c", true);
    world.Step(0.02f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"a.Awake", "b.Awake", "b.OnEnable", "c.Awake", "b.Start",
                                                "b.FixedUpdate", "b.Update", "b.LateUpdate"}));
    // Enabled in the reverse of their waking order, to tell the two orders apart.
    c->SetEnabled(true);
    a->SetEnabled(true);
    Take();
    world.Step(0.02f);
    // Start follows the order of enabling, c before a, while the update loops keep the waking
    // order a, b, c.
    EXPECT_EQ(Take(), (std::vector<std::string>{"c.Start", "a.Start", "a.FixedUpdate", "b.FixedUpdate",
                                                "c.FixedUpdate", "a.Update", "b.Update", "c.Update",
                                                "a.LateUpdate", "b.LateUpdate", "c.LateUpdate"}));
}

// A behaviour of one world may be switched on while another world is current, and that
// world's step starts it; the first world's loop already under way still updates it.
class StartsElsewhere : public Behaviour {
public:
    World* other = nullptr;
    Ref<Recorder> late;
    void Update() override {
        Journal().push_back("x.Update");
        if (!other || !late) return;
        // Makes the other world current until Update returns, so the enabling and the nested step
        // happen under it.
        World::Scope scope(*other);
        late->SetEnabled(true);
        other->Step(0.0f);
        // Cleared so that later updates do this no more.
        other = nullptr;
    }
};

TEST_F(Lifecycle, ABehaviourStartedByAnotherWorldDuringTheLoopStillUpdatesInIt) {
    World world;
    Scene& s = world.CreateScene("S");
    auto* starter = GameObject::Create("X", s)->AddComponent<StartsElsewhere>();
    Recorder* late = AddRecorder(s, "y", true);
    World other;
    // The first world must be current again after a second one has been created.
    World::Scope scope(world);
    world.Step(0.02f);
    Take();
    starter->other = &other;
    starter->late = Ref<Recorder>(late);
    world.Step(0.0f);
    // y.Start comes from the nested step, which does not update y; its single y.Update comes from
    // the outer loop, still under way.
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"x.Update", "y.OnEnable", "y.Start", "y.Update", "y.LateUpdate"}));
}

// Services run by phase through the frame, those of one phase in the order they were
// added; one added by a service's run joins its phase's run that same frame.
class ProbeService final : public WorldService {
public:
    // Given a world, the service adds one more to the Tweens phase on its first run; without one
    // it only writes its label.
    ProbeService(std::string label, World* world = nullptr) : _label(std::move(label)), _world(world) {}
    void Run(float) override {
        Journal().push_back(_label);
        if (!_world) return;
        _world->AddService(ServicePhase::Tweens, std::make_unique<ProbeService>(_label + "'s"));
        // Without this each run would add another service.
        _world = nullptr;
    }

private:
    std::string _label;
    World* _world;
};

TEST_F(Lifecycle, ServicesRunByPhaseInTheOrderTheyWereAdded) {
    World world;
    // Added out of phase order on purpose, so the result cannot merely repeat the order of adding.
    world.AddService(ServicePhase::Render, std::make_unique<ProbeService>("render"));
    world.AddService(ServicePhase::Tweens, std::make_unique<ProbeService>("tweens", &world));
    world.AddService(ServicePhase::Physics, std::make_unique<ProbeService>("physics"));
    world.AddService(ServicePhase::Tweens, std::make_unique<ProbeService>("tweens 2"));
    world.AddService(ServicePhase::Input, std::make_unique<ProbeService>("input"));
    world.AddService(ServicePhase::Physics, std::make_unique<ProbeService>("physics 2"));
    Take();
    // Exactly one fixed step, so the physics services run once.
    world.Step(world.time().fixedDeltaTime);
    // The service added during the run goes to the end of its phase, after "tweens 2", but still
    // before Render.
    EXPECT_EQ(Take(), (std::vector<std::string>{"physics", "physics 2", "input", "tweens", "tweens 2",
                                                "tweens's", "render"}));
    world.Step(0.0f);
    // No time passed, so physics is left out, and "tweens's" appears once because nothing was
    // added again.
    EXPECT_EQ(Take(), (std::vector<std::string>{"input", "tweens", "tweens 2", "tweens's", "render"}));
}

}  // namespace
