/*
 * Drives a World by hand with Step and checks work that happens later or by name: coroutines,
 * repeated calls, messages and instantiation. Time moves only by the deltas given to Step, so a
 * wait can be counted in steps. Recorder components write their callbacks to one shared journal,
 * while the coroutine tests write to a local vector whose size shows how far the routine got.
 * Tests that read the journal clear it after their setup, so that earlier callbacks do not count.
 */
#include <gtest/gtest.h>

#include "engine/core/coroutine.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "support/recorder.h"

using namespace engine;
using test_support::Journal;
using test_support::Recorder;

namespace {

// The journal outlives a test, so it is emptied before each one. The test types are registered
// here too, ahead of the name-based calls.
struct Calls : ::testing::Test {
    void SetUp() override {
        test_support::RegisterTestTypes();
        Journal().clear();
    }
};

// Adds one line after each wait, so the number of lines tells which wait it is in. The log is held
// by pointer and must outlive the last resume.
Coroutine Routine(Recorder* r, std::vector<std::string>* log) {
    log->push_back("begin " + std::to_string(Time::time()));
    co_await WaitForSeconds(1.0f);
    log->push_back("after 1 s");
    co_await NextFrame();
    log->push_back("next frame");
    co_await WaitForSecondsRealtime(0.5f);
    log->push_back("after 0.5 real s");
}

TEST_F(Calls, CoroutineWaitsScaledTimeFramesAndRealTime) {
    World world;
    Scene& s = world.CreateScene("S");
    auto* r = GameObject::Create("A", s)->AddComponent<Recorder>();
    std::vector<std::string> log;
    r->StartCoroutine(Routine(r, &log));
    ASSERT_EQ(log.size(), 1u) << "runs at once up to its first wait";
    // Each 0.1 s step now adds 0.05 s of game time, so the 1 s wait needs 20 steps.
    Time::SetTimeScale(0.5f);
    for (int i = 0; i < 19; ++i) world.Step(0.1f);  // 0.95 s of game time
    EXPECT_EQ(log.size(), 1u);
    world.Step(0.1f);  // 1 s of game time
    ASSERT_EQ(log.size(), 2u);
    world.Step(0.1f);
    ASSERT_EQ(log.size(), 3u);
    // The last wait ignores the time scale: 0.3 s is short of 0.5 s, and 0.6 s is past it. Under
    // scaled time the two steps would give only 0.3 s and the fourth line would be missing.
    world.Step(0.3f);
    EXPECT_EQ(log.size(), 3u);
    world.Step(0.3f);
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(Calls, CoroutineStopsWithItsOwnersObject) {
    World world;
    Scene& s = world.CreateScene("S");
    auto* object = GameObject::Create("A", s);
    auto* r = object->AddComponent<Recorder>();
    std::vector<std::string> log;
    r->StartCoroutine(Routine(r, &log));
    // Nothing steps between off and on, so the stop must come from the deactivation itself. The 3
    // s that follow would easily cover the 1 s wait.
    object->SetActive(false);
    object->SetActive(true);
    for (int i = 0; i < 30; ++i) world.Step(0.1f);
    EXPECT_EQ(log.size(), 1u) << "deactivation stops it for good";
    // The second start adds its own first line at once, which makes the count 2. Destroying the
    // object must keep it there.
    r->StartCoroutine(Routine(r, &log));
    Destroy(object);
    for (int i = 0; i < 30; ++i) world.Step(0.1f);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(Calls, InvokeRepeatingFollowsScaledTimeUntilCancelled) {
    World world;
    Scene& s = world.CreateScene("S");
    auto* r = GameObject::Create("A", s)->AddComponent<Recorder>();
    // An empty step gets the first-frame callbacks over without moving the clock.
    world.Step(0.0f);
    Journal().clear();
    r->InvokeRepeating("Ping", 0.0f, 2.5f);
    world.Step(0.1f);
    auto pings = [] {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise. Counting this one entry leaves the
        // update callbacks out.
        for (auto& e : Journal()) n += e == "r.Ping";
        return n;
    };
    EXPECT_EQ(pings(), 1) << "first call at once";
    for (int i = 0; i < 24; ++i) world.Step(0.1f);  // t = 2.5
    EXPECT_EQ(pings(), 2);
    r->CancelInvoke("Ping");
    // Five more seconds would have room for two more calls at 2.5 s intervals.
    for (int i = 0; i < 50; ++i) world.Step(0.1f);
    EXPECT_EQ(pings(), 2);
}

TEST_F(Calls, SendMessageReachesRegisteredMethodsWithArgument) {
    World world;
    Scene& s = world.CreateScene("S");
    auto* object = GameObject::Create("A", s);
    object->AddComponent<Recorder>()->label = "one";
    object->AddComponent<Recorder>()->label = "two";
    Journal().clear();
    // Both components answer in the order they were added. The 7.9 arrives as 7: it is cut to a
    // whole number, not rounded to 8.
    EXPECT_TRUE(object->SendMessage("Take", Value(7.9f)));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"one.Take 7", "two.Take 7"}));
    LogCapture log;
    EXPECT_FALSE(object->SendMessage("Nothing"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Nothing"));
}

TEST_F(Calls, InstantiateCopiesFieldsAndRemapsInnerReferences) {
    World world;
    Scene& s = world.CreateScene("S");
    auto templ = GameObject::CreateTemplate("Boss");
    auto* inner = GameObject::Create("Hips", *templ->transform());
    inner->transform()->SetLocalPosition({0, 1, 0});
    auto* r = templ->AddComponent<Recorder>();
    r->label = "boss";
    Journal().clear();
    // The position goes to the root, so the child at local (0, 1, 0) ends up at (5, 1, 0). Awake
    // and OnEnable have run when the call returns, and they already see the copied label.
    GameObject* copy = Instantiate(*templ, Vector3(5, 0, 0), QuaternionIdentity());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "Boss(Clone)");
    EXPECT_EQ(copy->scene(), &s);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"boss.Awake", "boss.OnEnable"}));
    EXPECT_EQ(copy->GetComponent<Recorder>()->label, "boss");
    ASSERT_EQ(copy->transform()->childCount(), 1);
    EXPECT_FLOAT_EQ(copy->transform()->GetChild(0)->position().x, 5.0f);
    EXPECT_FLOAT_EQ(copy->transform()->GetChild(0)->position().y, 1.0f);
    EXPECT_TRUE(templ->transform()->GetChild(0)->gameObject() == inner) << "the template is untouched";
}

}  // namespace
