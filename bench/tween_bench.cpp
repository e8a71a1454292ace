// Cost of one frame of the tweening service with many running tweens of every kind.
// Goal: at most 15 ns a tween ("ns_per_tween") with 1,000 tweens of mixed kinds.
#include <benchmark/benchmark.h>

#include "engine/core/component.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/tween/tween.h"

using namespace engine;

namespace {

// The requests the game makes, one of each kind it animates every frame.
constexpr int kKindCount = 6;
constexpr const char* kKindNames[kKindCount] = {"MoveTo", "RotateBy",   "ScaleTo",
                                                "MoveBy", "ShakeScale", "RotateTo"};

void StartTween(GameObject& g, int kind) {
    switch (kind) {
        case 0: Tween::MoveTo(g, Hash("x", 3.0f, "time", 1.0f, "looptype", "pingPong")); break;
        case 1:
            Tween::RotateBy(g, Hash("y", 360.0f, "time", 1.3f, "easetype", "linear", "looptype", "loop"));
            break;
        case 2:
            Tween::ScaleTo(
                g, Hash("scale", Vector3(2.0f), "speed", 6.0f, "looptype", "loop", "ignoretimescale", true));
            break;
        case 3: Tween::MoveBy(g, Hash("y", 1.0f, "time", 0.7f, "looptype", "pingPong")); break;
        case 4: Tween::ShakeScale(g, Hash("amount", Vector3(0.1f), "time", 2.0f, "looptype", "loop")); break;
        case 5:
            Tween::RotateTo(
                g, Hash("z", -90.0f, "time", 0.5f, "easetype", "easeOutBounce", "looptype", "pingPong"));
            break;
    }
}

void StepTweens(benchmark::State& state, World& world, int count) {
    world.Step(1.0f / 60.0f);
    for (auto _ : state) world.Step(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["ns_per_tween"] = benchmark::Counter(
        static_cast<double>(state.iterations() * count),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}

// World::Step with nothing but the tweens to do; the empty world's own frame is tiny.
void BM_TweenFrame(benchmark::State& state) {
    World world;
    Scene& scene = world.CreateScene("Bench");
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) StartTween(*GameObject::Create("Tweened", scene), i % kKindCount);
    StepTweens(state, world, count);
}
BENCHMARK(BM_TweenFrame)->Arg(100)->Arg(1000);

// Where the mix's time goes: 1,000 tweens of one kind (labelled), in the same frame.
void BM_TweenFrameOfOneKind(benchmark::State& state) {
    World world;
    Scene& scene = world.CreateScene("Bench");
    const int kind = static_cast<int>(state.range(0));
    constexpr int kCount = 1000;
    for (int i = 0; i < kCount; ++i) StartTween(*GameObject::Create("Tweened", scene), kind);
    state.SetLabel(kKindNames[kind]);
    StepTweens(state, world, kCount);
}
BENCHMARK(BM_TweenFrameOfOneKind)->DenseRange(0, kKindCount - 1);

}  // namespace
