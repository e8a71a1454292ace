/*
 * Plays a small hand-written controller on one object and checks the states, triggers and clip
 * events that come out. Tests advance the world in fixed steps, so the expected results are sums
 * of step times: five steps of 0.1 s finish a 0.5 s clip. The animator sends its events to a
 * receiver on the same object, which appends them with the current game time to a list shared by
 * the whole process. The fixture empties that list and builds a fresh controller, object and
 * animator for each test.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/anim/animator.h"
#include "engine/anim/hash.h"
#include "engine/core/log.h"
#include "engine/core/type_builder.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

// What a clip event delivered: the method, its argument and the game time it arrived at.
struct Delivery {
    // Arguments of every type are kept as text, so one list can hold calls with and without them.
    std::string method;
    std::string argument;
    float time;
};

// The receiver is created by the engine and has no link to the test, so both reach the list
// through this function. It outlives each test and must be cleared before counting.
std::vector<Delivery>& Deliveries() {
    static std::vector<Delivery> list;
    return list;
}

// Clip events carry a method name as text, and the names registered in Describe are what they are
// matched against. Adding a method here without registering it leaves its events without a
// receiver.
class ClipEventReceiver : public Behaviour {
public:
    // The word "empty" marks a call without an argument, so it can be told apart from Say with a
    // string.
    void Hit() { Record("Hit", "empty"); }
    void Begin() { Record("Begin", "empty"); }
    void End() { Record("End", "empty"); }
    // std::to_string prints a float with six decimals, so 2.5 is recorded as "2.500000".
    void TakeFloat(float v) { Record("TakeFloat", std::to_string(v)); }
    void TakeInt(int v) { Record("TakeInt", std::to_string(v)); }
    void Say(std::string v) { Record("Say", v); }
    // Like the character's jump pose hold: an event slows the animator down.
    void Slow() {
        Record("Slow", "empty");
        // This runs while the animator is still inside its update. The new speed applies to the
        // steps that follow.
        GetComponent<Animator>()->SetSpeed(0.02f);
    }
    void SwitchOff() {
        Record("SwitchOff", "empty");
        GetComponent<Animator>()->SetEnabled(false);
    }

    static void Describe(TypeBuilder<ClipEventReceiver>& t) {
        t.Method("Hit", &ClipEventReceiver::Hit)
            .Method("Begin", &ClipEventReceiver::Begin)
            .Method("End", &ClipEventReceiver::End)
            .Method("TakeFloat", &ClipEventReceiver::TakeFloat)
            .Method("TakeInt", &ClipEventReceiver::TakeInt)
            .Method("Say", &ClipEventReceiver::Say)
            .Method("Slow", &ClipEventReceiver::Slow)
            .Method("SwitchOff", &ClipEventReceiver::SwitchOff);
    }

private:
    // The time noted is that of the frame, not the event's place in the clip: with 0.1 s frames an
    // event at 0.25 is recorded at 0.3.
    void Record(const char* method, std::string argument) {
        Deliveries().push_back({method, std::move(argument), Time::time()});
    }
};

int CountOf(const std::string& method) {
    int n = 0;
    // The comparison gives 0 or 1, so adding it counts the matches.
    for (const auto& d : Deliveries()) n += d.method == method;
    return n;
}

// A figure with an idle loop, a run loop, a kick that returns to idle, a jump whose
// events carry arguments, a looping spin with events at both ends, and a boss attack
// state reached only by name.
constexpr const char* kFigure = R"({
  "defaultState": "Idle",
  "triggers": ["Run", "Kick", "Jump", "Spin", "Win"],
  "states": [
    {"name": "Idle", "length": 1.0, "loop": true,
     "transitions": [{"trigger": "Run", "to": "Run"}]},
    {"name": "Run", "length": 0.6, "loop": true,
     "transitions": [{"trigger": "Kick", "to": "Kick"}]},
    {"name": "Kick", "length": 0.5, "exitTo": "Idle"},
    {"name": "Jump", "length": 1.0,
     "events": [{"time": 0.75, "method": "Say", "string": "land"},
                {"time": 0.25, "method": "Hit"},
                {"time": 0.5, "method": "TakeFloat", "float": 2.5},
                {"time": 0.5, "method": "TakeInt", "int": 7}]},
    {"name": "Spin", "length": 0.5, "loop": true,
     "events": [{"time": 0.0, "method": "Begin"}, {"time": 0.5, "method": "End"}]},
    {"name": "Win", "length": 0.4, "exitTo": "Idle",
     "events": [{"time": 0.4, "method": "End"}]},
    {"name": "Slow", "length": 1.0,
     "events": [{"time": 0.1, "method": "Slow"}, {"time": 0.3, "method": "Hit"}]},
    {"name": "Off", "length": 1.0,
     "events": [{"time": 0.1, "method": "SwitchOff"}, {"time": 0.2, "method": "Hit"}]},
    {"name": "Character 3", "length": 0.5,
     "events": [{"time": 0.0, "method": "Begin"}, {"time": 0.3, "method": "Hit"}]},
    {"name": "Typo", "length": 0.5, "events": [{"time": 0.1, "method": "CallPlayerDaeth"}]}
  ],
  "anyState": [{"trigger": "Jump", "to": "Jump"}, {"trigger": "Spin", "to": "Spin"},
               {"trigger": "Win", "to": "Win"}]
})";

class AnimatorTest : public ::testing::Test {
protected:
    // The receiver type is registered before a component of it is added. The controller stays
    // owned by the fixture; the animator is handed a plain pointer, which is why several animators
    // can play the same controller.
    void SetUp() override {
        RegisterType<ClipEventReceiver, Behaviour>("Tests.ClipEventReceiver");
        Deliveries().clear();
        std::string error;
        _controller = AnimatorController::FromJson(nlohmann::json::parse(kFigure), "figure", error);
        // A null controller means that the text was refused, and the reason is then in the error
        // string.
        ASSERT_TRUE(_controller) << error;
        _controller->SetName("Figure");
        _scene = &_world.CreateScene("Level");
        _object = GameObject::Create("Hero", *_scene);
        _object->AddComponent<ClipEventReceiver>();
        _animator = _object->AddComponent<Animator>();
        _animator->SetController(_controller.get());
    }
    // The observer is static and one test installs lambdas that refer to its local variables, so
    // it must be dropped before another test runs.
    void TearDown() override { Animator::SetObserver({}); }

    void Steps(int count, float seconds = 0.1f) {
        for (int i = 0; i < count; ++i) _world.Step(seconds);
    }
    // Enters a state through its any-state trigger with a frame of no time, so the test's
    // own frames count from the state's start.
    void EnterByTrigger(const char* trigger) {
        // This works for Jump, Spin and Win, the triggers with an any-state transition. Events at
        // time 0 fire within the empty frame, so they are already delivered when this returns.
        _animator->SetTrigger(trigger);
        _world.Step(0.0f);
    }

    World _world;
    std::unique_ptr<AnimatorController> _controller;
    Scene* _scene = nullptr;
    GameObject* _object = nullptr;
    Animator* _animator = nullptr;
};

// Setting by one form and reading by the other, in both directions, shows that a name is just
// another way to give the hash.
TEST_F(AnimatorTest, TriggerByHashAndByNameReachTheSameParameter) {
    _animator->SetTrigger(StringToHash("Run"));
    EXPECT_TRUE(_animator->IsTriggerSet("Run"));
    _animator->ResetTrigger("Run");
    EXPECT_FALSE(_animator->IsTriggerSet(StringToHash("Run")));
    _animator->SetTrigger("Run");
    EXPECT_TRUE(_animator->IsTriggerSet(StringToHash("Run")));
    Steps(1);
    EXPECT_EQ(_animator->currentStateName(), "Run");
    EXPECT_FALSE(_animator->IsTriggerSet("Run")) << "taking the transition consumes the trigger";
}

// Kick is set first but Idle has no transition for it, so the first step goes to Run and leaves
// Kick set. The second step finds Kick usable from Run. Taking both in one update would skip the
// Run check in between.
TEST_F(AnimatorTest, TriggerMovesAtTheNextUpdateAndUnusedTriggersStaySet) {
    Steps(1);
    ASSERT_EQ(_animator->currentStateName(), "Idle");
    _animator->SetTrigger("Kick");  // only Run leads to Kick
    _animator->SetTrigger("Run");
    EXPECT_EQ(_animator->currentStateName(), "Idle") << "nothing moves before the animator's update";
    Steps(1);
    EXPECT_EQ(_animator->currentStateName(), "Run");
    EXPECT_TRUE(_animator->IsTriggerSet("Kick")) << "no transition out of Idle used it";
    Steps(1);
    EXPECT_EQ(_animator->currentStateName(), "Kick") << "one transition per update; Kick waited its turn";
    EXPECT_TRUE(_animator->setTriggers().empty());
}

// The trigger list in the controller decides what can be set: "Roll" is not in it, so nothing is
// stored.
TEST_F(AnimatorTest, UndeclaredTriggerIsIgnoredWithAWarning) {
    LogCapture log;
    _animator->SetTrigger("Roll");
    EXPECT_FALSE(_animator->IsTriggerSet("Roll"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "'Roll'"));
}

TEST_F(AnimatorTest, ClipEndReturnsToTheExitState) {
    Steps(1);
    _animator->SetTrigger("Run");
    Steps(1);
    _animator->SetTrigger("Kick");
    // A step that takes a transition also plays its time in the new state. Three more steps
    // therefore reach 0.4 of 0.5 s, a normalized time of 0.8.
    Steps(1);  // enters Kick and plays its first 0.1 s
    ASSERT_EQ(_animator->currentStateName(), "Kick");
    Steps(3);
    EXPECT_EQ(_animator->currentStateName(), "Kick");
    EXPECT_NEAR(_animator->normalizedTime(), 0.8f, 1e-4f);
    Steps(1);  // 0.5 s: the clip's end
    EXPECT_EQ(_animator->currentStateName(), "Idle");
    // The clip ended exactly at the step's end, so no time is left over for Idle.
    EXPECT_NEAR(_animator->stateTime(), 0.0, 1e-6);
}

TEST_F(AnimatorTest, PlayJumpsToANamedStateAtOnce) {
    Steps(2);
    // No transition leads to this state, so Play is the one way in. It changes the state without
    // waiting for a step, unlike a trigger.
    _animator->Play("Character 3");
    EXPECT_EQ(_animator->currentStateName(), "Character 3");
    EXPECT_EQ(_animator->normalizedTime(), 0.0f);
    EXPECT_EQ(CountOf("Begin"), 0) << "time-0 events wait for the next update";
    Steps(1);
    EXPECT_EQ(CountOf("Begin"), 1);
    // The clip now stands at 0.3 s, where its Hit event lies.
    Steps(2);
    EXPECT_EQ(CountOf("Hit"), 1);

    LogCapture log;
    // An unknown name leaves the current state as it is and logs an error instead of stopping
    // playback.
    _animator->Play("Character 9");
    EXPECT_EQ(_animator->currentStateName(), "Character 3");
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "'Character 9'"));
}

TEST_F(AnimatorTest, ClipEventsCallTheirMethodOnceAtTheirTimeWithTheirArgument) {
    EnterByTrigger("Jump");
    // Fifteen steps run 0.5 s past the end of the clip, so a count of four also shows that nothing
    // fires again while the last pose is held.
    Steps(15);
    ASSERT_EQ(Deliveries().size(), 4u);
    struct Expected {
        const char* method;
        const char* argument;
        float time;
    };
    // The controller lists the event at 0.75 first, yet it arrives last: delivery follows time.
    // The two events at 0.5 share a frame and keep the order in which they were listed.
    const Expected expected[] = {
        {"Hit", "empty", 0.3f}, {"TakeFloat", "2.500000", 0.5f}, {"TakeInt", "7", 0.5f}, {"Say", "land", 0.8f}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].method);
        EXPECT_EQ(Deliveries()[i].method, expected[i].method);
        EXPECT_EQ(Deliveries()[i].argument, expected[i].argument);
        // The first frame whose playback reaches the event's time.
        EXPECT_NEAR(Deliveries()[i].time, expected[i].time, 1e-4f);
    }
    EXPECT_EQ(_animator->normalizedTime(), 1.0f) << "a clip without an exit holds its last pose";
}

TEST_F(AnimatorTest, PlaybackFollowsSpeedAndTimeScale) {
    struct Case {
        float speed;
        float timeScale;
        float realSeconds;  // until the event at 0.25 s of the clip
    };
    // The clip moves by frame time × time scale × speed, so the wait is 0.25 divided by both
    // factors: 0.25 / 0.02 = 12.5 s, 0.25 / 0.05 = 5 s and 0.25 / (0.5 × 0.5) = 1 s.
    const Case cases[] = {{1.0f, 1.0f, 0.25f}, {0.02f, 1.0f, 12.5f}, {1.0f, 0.05f, 5.0f}, {0.5f, 0.5f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << ", time scale " << c.timeScale);
        Deliveries().clear();
        // From the second case on the figure is still in Jump, beyond the event, so the any-state
        // transition has to restart the state it is already in.
        EnterByTrigger("Jump");
        _animator->SetSpeed(c.speed);
        Time::SetTimeScale(c.timeScale);
        const float frame = 0.05f;
        // Adding one half rounds to the nearest whole number, since the cast drops the fraction
        // and a quotient just under 250 would lose a frame.
        int frames = static_cast<int>(c.realSeconds / frame + 0.5f);
        // Stopping one frame short pins the event to an exact frame: not yet here, delivered by
        // the next step, and not repeated in the two after it.
        Steps(frames - 1, frame);
        EXPECT_EQ(CountOf("Hit"), 0);
        Steps(1, frame);
        EXPECT_EQ(CountOf("Hit"), 1);
        Steps(2, frame);
        EXPECT_EQ(CountOf("Hit"), 1);
        // Both are put back so that the next case starts from normal playback.
        Time::SetTimeScale(1.0f);
        _animator->SetSpeed(1.0f);
    }
}

TEST_F(AnimatorTest, SpeedSetByAnEventSlowsTheRestOfTheClip) {
    _animator->Play("Slow");
    Steps(1);  // 0.1 s: Slow fires and holds the pose
    ASSERT_EQ(CountOf("Slow"), 1);
    Steps(10);  // 1 s more at 0.02: 0.02 s of clip
    EXPECT_EQ(CountOf("Hit"), 0);
    EXPECT_NEAR(_animator->stateTime(), 0.12, 1e-5);
    _animator->SetSpeed(1.0f);  // the ground probe found the ground
    // From 0.12 s two steps at full speed reach 0.32 s, past the event at 0.3.
    Steps(2);
    EXPECT_EQ(CountOf("Hit"), 1);
}

TEST_F(AnimatorTest, EventsAtTheEndsOfALoopingClipFireOncePerPass) {
    // Updates that land on the loop boundary, that cross it, and that span several passes.
    struct Case {
        float frame;
        float speed;
    };
    // Spin is 0.5 s long. The first case moves 0.1 s per update and lands on the boundary, the
    // second moves 0.3 s and steps over it, and the third moves 0.3 × 3.5 = 1.05 s, more than two
    // whole passes at once.
    for (const Case& c : {Case{0.1f, 1.0f}, Case{0.3f, 1.0f}, Case{0.3f, 3.5f}}) {
        SCOPED_TRACE(testing::Message() << "frame " << c.frame << ", speed " << c.speed);
        Deliveries().clear();
        EnterByTrigger("Spin");
        _animator->SetSpeed(c.speed);
        ASSERT_EQ(CountOf("Begin"), 1) << "the time-0 event fires on entry";
        // This gives 21, 7 and 2 frames, rounded to the nearest, for the same 2.1 s of clip.
        int frames = static_cast<int>(2.1f / (c.frame * c.speed) + 0.5f);
        Steps(frames, c.frame);  // 2.1 s of clip: four passes done, the fifth begun
        // 2.1 / 0.5 is 4.2, so the end is passed four times. Begin is one higher because it fired
        // on entry and again at each of the four restarts.
        EXPECT_EQ(CountOf("End"), 4);
        EXPECT_EQ(CountOf("Begin"), 5);
    }
}

TEST_F(AnimatorTest, EventAtTheEndOfAClipWithAnExitFiresOncePerEntry) {
    Steps(1);
    for (int entry = 1; entry <= 3; ++entry) {
        _animator->SetTrigger("Win");
        // The fourth step reaches the end, where the event must fire although the same update
        // leaves for Idle. The last two steps stay in Idle and would reveal a second firing.
        Steps(6);  // 0.4 s clip, then back to Idle
        EXPECT_EQ(_animator->currentStateName(), "Idle");
        EXPECT_EQ(CountOf("End"), entry);
    }
}

TEST_F(AnimatorTest, DisabledAnimatorNeitherAdvancesNorFires) {
    EnterByTrigger("Jump");
    Steps(2);  // 0.2 s, before the first event
    _animator->SetEnabled(false);
    // Triggers can still be set while the animator is off. This one waits through the twenty steps
    // and is taken by the first update after switching on.
    _animator->SetTrigger("Spin");
    Steps(20);
    EXPECT_TRUE(Deliveries().empty());
    EXPECT_NEAR(_animator->stateTime(), 0.2, 1e-6);
    EXPECT_EQ(_animator->currentStateName(), "Jump");
    EXPECT_TRUE(_animator->IsTriggerSet("Spin"));
    _animator->SetEnabled(true);
    Steps(1);
    EXPECT_EQ(_animator->currentStateName(), "Spin") << "switched on again, it carries on";
}

TEST_F(AnimatorTest, AnimatorSwitchedOffByItsOwnEventStopsThereAndResumesAfterIt) {
    _animator->Play("Off");
    // The three steps would reach 0.3 s, past Hit at 0.2, had the event at 0.1 not stopped
    // playback.
    Steps(3);
    EXPECT_EQ(CountOf("SwitchOff"), 1);
    EXPECT_EQ(CountOf("Hit"), 0) << "nothing after the event that switched it off";
    _animator->SetEnabled(true);
    // Playback goes on from the event that stopped it without firing that event again, otherwise
    // the animator would switch itself off forever and Hit would not arrive.
    Steps(2);
    EXPECT_EQ(CountOf("SwitchOff"), 1);
    EXPECT_EQ(CountOf("Hit"), 1);
}

TEST_F(AnimatorTest, EventWithoutReceiverLogsTheSendMessageError) {
    LogCapture log;
    // The controller loads with this method name in it: whether a receiver exists is found out
    // when the event fires, not when the file is read.
    _animator->Play("Typo");
    Steps(2);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "CallPlayerDaeth"));
}

TEST_F(AnimatorTest, DeactivatedObjectRewindsToTheDefaultState) {
    _animator->SetTrigger("Run");
    Steps(2);
    ASSERT_EQ(_animator->currentStateName(), "Run");
    _object->SetActive(false);
    Steps(3);
    _object->SetActive(true);
    _animator->SetTrigger("Jump");
    Steps(1);
    EXPECT_EQ(_animator->currentStateName(), "Jump");
    // Off and on again with no step between must already be enough to rewind. Jump has no exit and
    // no transition to Idle, so finding Idle afterwards can only come from the rewind.
    _object->SetActive(false);
    _object->SetActive(true);
    Steps(1);
    EXPECT_EQ(_animator->currentStateName(), "Idle");
}

TEST_F(AnimatorTest, ObserverReportsTriggerNamesAndEnteredStates) {
    std::vector<std::string> trace;
    Animator::SetObserver({[&](const GameObject& o, std::int32_t hash, const std::string& name) {
                               trace.push_back(o.name() + " trigger " + name + " " + std::to_string(hash == StringToHash(name)));
                           },
                           [&](const GameObject& o, const std::string& state) { trace.push_back(o.name() + " enter " + state); }});
    // The trigger is given as a hash, so the name in the trace shows that it was looked up in the
    // controller.
    _animator->SetTrigger(StringToHash("Run"));
    Steps(1);
    _animator->Play("Kick");
    Steps(5);
    // Idle is reported after the trigger, because the default state is entered during the first
    // update and not when the controller is assigned. The last entry comes from Kick's exit after
    // 5 × 0.1 s.
    EXPECT_EQ(trace, (std::vector<std::string>{"Hero trigger Run 1", "Hero enter Idle", "Hero enter Run", "Hero enter Kick",
                                               "Hero enter Idle"}));
}

// With no controller there is no list of declared triggers to check against, so the trigger is
// stored instead of being refused. The state name is empty as no state was entered.
TEST_F(AnimatorTest, WithoutAControllerTriggersAreKeptAndNothingPlays) {
    auto* other = GameObject::Create("Bare", *_scene)->AddComponent<Animator>();
    other->SetTrigger(StringToHash("Fight"));
    Steps(3);
    EXPECT_TRUE(other->IsTriggerSet("Fight"));
    EXPECT_EQ(other->currentStateName(), "");
}

// A receiver that destroys its object while the animator is firing the object's events.
class Destroyer : public Behaviour {
public:
    void Hit() { DestroyImmediate(gameObject()); }
    static void Describe(TypeBuilder<Destroyer>& t) { t.Method("Hit", &Destroyer::Hit); }
};

TEST_F(AnimatorTest, DestroyedByItsOwnEventEndsPlaybackSafely) {
    RegisterType<Destroyer, Behaviour>("Tests.AnimatorDestroyer");
    auto* victim = GameObject::Create("Victim", *_scene);
    victim->AddComponent<Destroyer>();
    auto* animator = victim->AddComponent<Animator>();
    animator->SetController(_controller.get());
    // The handle turns false once the object is gone. The plain pointers to the victim and its
    // animator must not be used after the steps below.
    Ref<GameObject> ref(victim);
    animator->Play("Jump");
    // Hit is delivered in the third step. The two further steps cover the event at 0.5, which no
    // longer has an object to go to.
    Steps(5);
    EXPECT_FALSE(ref);
    EXPECT_EQ(_animator->currentStateName(), "Idle") << "the other animators carry on";
}

}  // namespace
