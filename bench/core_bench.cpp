// Costs of the core's hot paths: a frame of many updating behaviours, a call by name,
// and instantiating a prefab-sized tree.
#include <benchmark/benchmark.h>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/type_builder.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

// Update does next to nothing, so the time of a frame is mostly the world's own cost of reaching
// each behaviour. Describe makes Receive known by name, which SendMessage relies on.
struct Ticker : Behaviour {
    int ticks = 0;
    float received = 0.0f;
    void Update() override { ++ticks; }
    void Receive(float v) { received += v; }
    static void Describe(TypeBuilder<Ticker>& t) {
        t.Field("ticks", &Ticker::ticks).Method("Receive", &Ticker::Receive);
    }
};

// Each benchmark calls this first, and the library may enter a benchmark function several times
// while it settles the iteration count, so registering the same name again has to be harmless.
void Register() { RegisterType<Ticker, Behaviour>("Bench.Ticker"); }

// Per-behaviour cost of one frame: the time per iteration divided by the count.
void FrameOfUpdatingBehaviours(benchmark::State& state) {
    Register();
    World world;
    Scene& scene = world.CreateScene("Bench");
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) GameObject::Create("T", scene)->AddComponent<Ticker>();
    // An untimed step of zero length takes the first frame after creation out of the measurement.
    world.Step(0.0f);
    for (auto _ : state) world.Step(1.0f / 60.0f);
    // The inverted rate is seconds per behaviour: 100 iterations of 10,000 behaviours in 0.01 s
    // are 100 million a second, which inverts to 10 ns.
    state.counters["ns_per_behaviour"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
        benchmark::Counter::OneK::kIs1000);
}
BENCHMARK(FrameOfUpdatingBehaviours)->Arg(10000)->Unit(benchmark::kMicrosecond);

void SendMessageToRegisteredMethod(benchmark::State& state) {
    Register();
    World world;
    Scene& scene = world.CreateScene("Bench");
    GameObject* object = GameObject::Create("Target", scene);
    auto* ticker = object->AddComponent<Ticker>();
    // Built once outside the loop, so that the figure covers the call by name and not the making
    // of its argument.
    Value argument(1.0f);
    for (auto _ : state) object->SendMessage("Receive", argument);
    benchmark::DoNotOptimize(ticker->received);
}
BENCHMARK(SendMessageToRegisteredMethod)->Unit(benchmark::kNanosecond);

void InstantiateFiftyObjectPrefab(benchmark::State& state) {
    Register();
    World world;
    world.CreateScene("Bench");
    auto prefab = GameObject::CreateTemplate("Prefab");
    // A figure-like tree: 7 limbs of 7 bones below the root.
    for (int limb = 0; limb < 7; ++limb) {
        Transform* parent = prefab->transform();
        for (int bone = 0; bone < 7; ++bone) {
            GameObject* b = GameObject::Create("Bone", *parent);
            b->AddComponent<Ticker>();
            // Each bone becomes the parent of the next, so a limb is a chain seven deep; 7 x 7
            // bones and the root make the fifty objects.
            parent = b->transform();
        }
    }
    std::vector<GameObject*> made;
    made.reserve(1 << 16);
    for (auto _ : state) {
        made.push_back(Instantiate(*prefab));
        // Copies are destroyed in batches with the clock stopped. This keeps destruction out of
        // the figure and holds the world to at most 512 x 50 = 25,600 copied objects, however many
        // iterations run.
        if (made.size() == 512) {
            state.PauseTiming();
            for (GameObject* g : made) DestroyImmediate(g);
            made.clear();
            world.Step(0.0f);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(InstantiateFiftyObjectPrefab)->Unit(benchmark::kMicrosecond);

}  // namespace
