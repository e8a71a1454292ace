/*
 * Checks the calling rules of StaticEvent and the startup hooks of Application. Subscribers are
 * called in the order they subscribed, a destroyed one is passed over, and a change made during a
 * raise takes effect from the next raise. The hook test loads a scene twice and expects one run,
 * with the scene's object already there to be found. State shared with plain function callbacks
 * sits in statics, so it is reset before use.
 */
#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "engine/core/static_event.h"
#include "engine/core/world.h"
#include "support/recorder.h"

using namespace engine;

namespace {

// The log pointer starts null and Heard follows it unchecked, so it must be set before the event
// is raised.
struct Listener : Behaviour {
    std::vector<std::string>* log = nullptr;
    std::string name;
    void Heard(int v) { log->push_back(name + " " + std::to_string(v)); }
};

TEST(StaticEvent, StartsWithOneHandlerAndCallsInSubscriptionOrder) {
    StaticEvent<int> event;
    EXPECT_EQ(event.handlerCount(), 1u);
    event.Invoke(1);  // never empty
    World world;
    Scene& s = world.CreateScene("S");
    std::vector<std::string> log;
    auto* a = GameObject::Create("A", s)->AddComponent<Listener>();
    auto* b = GameObject::Create("B", s)->AddComponent<Listener>();
    a->log = b->log = &log;
    a->name = "a";
    b->name = "b";
    // Subscribed in the opposite order to creation, so the result can only come from subscription
    // order.
    event.Subscribe(b, &Listener::Heard);
    event.Subscribe(a, &Listener::Heard);
    event.Invoke(2);
    EXPECT_EQ(log, (std::vector<std::string>{"b 2", "a 2"}));
    event.Unsubscribe(b, &Listener::Heard);
    event.Invoke(3);
    EXPECT_EQ(log.back(), "a 3");
    EXPECT_EQ(log.size(), 3u);
    // The subscription of a is left in place on purpose: the next raise meets a handler whose
    // owner is gone.
    DestroyImmediate(a->gameObject());
    event.Invoke(4);  // a destroyed subscriber is skipped, not called
    EXPECT_EQ(log.size(), 3u);
}

TEST(StaticEvent, AHandlerUnsubscribingDuringARaiseKeepsThatRaiseWhole) {
    // Lambdas that capture nothing convert to plain function pointers, so what they share must be
    // static. The same pointer is what Unsubscribe is given to find the handler.
    static StaticEvent<>* current = nullptr;
    static int calls = 0;
    static void (*second)() = [] { ++calls; };
    static void (*first)() = [] {
        ++calls;
        current->Unsubscribe(second);
    };
    StaticEvent<> event;
    current = &event;
    calls = 0;
    event.Subscribe(first);
    event.Subscribe(second);
    // The first raise calls both handlers, although the first removes the second. The next raise
    // calls only the first: 2, then 3.
    event.Invoke();
    EXPECT_EQ(calls, 2) << "the raise in progress keeps the list it started with";
    event.Invoke();
    EXPECT_EQ(calls, 3);
}

TEST(Application, StartupHooksRunOnceAfterTheFirstSceneIsAwake) {
    static int runs = 0;
    static bool sawObject = false;
    static bool added = false;
    // The hook is added once per process. If the test is repeated, a second copy would make runs
    // 2.
    if (!added) {
        added = true;
        Application::AddStartupHook([] {
            ++runs;
            sawObject = FindGameObject("First") != nullptr;
        });
    }
    runs = 0;
    sawObject = false;
    SceneManager::RegisterBuilder("HookScene", [](Scene& s) { GameObject::Create("First", s); });
    World world;
    SceneManager::LoadScene("HookScene");
    world.Step(0.0f);
    SceneManager::LoadScene("HookScene");
    world.Step(0.0f);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(sawObject);
}

}  // namespace
