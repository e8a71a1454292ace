// One physics step and one ray cast in a level-sized world: 200 static colliders along a
// track, 30 dynamic bodies running on it (moved every step, so none sleeps), 20 triggers
// of which half slide sideways every step as tweened obstacles do.
// Goals: a step under 0.3 ms, a ray cast under 2 microseconds.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/core/component.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace {

using namespace engine;

constexpr float kStep = 0.02f;
constexpr int kStaticColliders = 200;
constexpr int kBodies = 30;
constexpr int kTriggers = 20;
constexpr float kTrackLength = 400.0f;

// The world has to be declared before the scene, because the scene reference is initialised from
// it. The raw pointers below refer to objects living in that world.
struct Level {
    Level() : scene(world.CreateScene("Level")) {
        // 100 track slabs and 100 crates and walls beside and on them.
        for (int i = 0; i < kStaticColliders; ++i) {
            GameObject* o = GameObject::Create("Static", scene);
            auto* box = o->AddComponent<BoxCollider>();
            // The integer division pairs a slab with a crate: i = 6 and i = 7 both give 3, so both
            // stand at z = 400 * 3 / 100 = 12.
            float z = kTrackLength * (i / 2) / (kStaticColliders / 2);
            if (i % 2 == 0) {
                // Centred half a unit down and one unit high, the slab has its top at y = 0. Slabs
                // are 4 long and 4 apart, so they form an unbroken floor.
                o->transform()->SetPosition(Vector3(0.0f, -0.5f, z));
                box->SetSize(Vector3(10.0f, 1.0f, kTrackLength / (kStaticColliders / 2)));
                o->SetTag("Ground");
            } else {
                o->transform()->SetPosition(Vector3((i % 4 == 1) ? -6.0f : 6.0f, 1.0f, z));
                box->SetSize(Vector3(1.0f, 2.0f, 1.0f));
            }
        }
        for (int i = 0; i < kBodies; ++i) {
            GameObject* o = GameObject::Create("Runner", scene);
            // Rows of five, ten units apart: i = 7 is column 2 of row 1, at x = 0 and z = 15.
            o->transform()->SetPosition(Vector3(-3.0f + (i % 5) * 1.5f, 0.0f, 5.0f + (i / 5) * 10.0f));
            auto* capsule = o->AddComponent<CapsuleCollider>();
            capsule->SetCenter(Vector3(0.0f, 1.0f, 0.0f));
            capsule->SetRadius(0.4f);
            auto* body = o->AddComponent<Rigidbody>();
            body->SetConstraints(RigidbodyConstraints::FreezeRotation);
            runners.push_back(body);
        }
        for (int i = 0; i < kTriggers; ++i) {
            GameObject* o = GameObject::Create("Gate", scene);
            o->transform()->SetPosition(Vector3(0.0f, 1.0f, 10.0f + i * (kTrackLength / kTriggers)));
            auto* box = o->AddComponent<BoxCollider>();
            box->SetSize(Vector3(2.0f, 2.0f, 0.5f));
            box->SetIsTrigger(true);
            if (i % 2 == 0) sliders.push_back(o->transform());
        }
        physics = world.GetService<PhysicsWorld>();
        // Needs the physics pointer set just above. These steps let the bodies settle before
        // anything is timed, and they leave the frame counter at 100.
        for (int i = 0; i < 100; ++i) Step();
    }

    void Step() {
        ++frame;
        for (Rigidbody* body : runners) {
            Vector3 p = body->position();
            // Near the end of the track a runner goes back to the start, so a benchmark of any
            // length keeps all runners above the floor. Each step moves it 8 * 0.02 = 0.16 units.
            if (p.z > kTrackLength - 10.0f) p.z = 5.0f;
            body->MovePosition(p + Vector3(0.0f, 0.0f, 8.0f * kStep));
        }
        // The direction flips every 100 frames. The first stretch has 99 steps because the counter
        // starts at 1, so the offset swings between 4.95 and -0.05 and does not drift away.
        float x = ((frame / 100) % 2 == 0 ? 1.0f : -1.0f) * 0.05f;
        for (Transform* t : sliders) t->SetPosition(t->position() + Vector3(x, 0.0f, 0.0f));
        physics->Run(kStep);
    }

    World world;
    Scene& scene;
    PhysicsWorld* physics = nullptr;
    std::vector<Rigidbody*> runners;
    std::vector<Transform*> sliders;
    long frame = 0;
};

void BM_PhysicsStep(benchmark::State& state) {
    Level level;
    for (auto _ : state) level.Step();
    int awake = 0;
    // Checks the premise of the figure: fewer than kBodies awake means the steps were cheaper than
    // intended.
    for (Rigidbody* body : level.runners) awake += body->IsSleeping() ? 0 : 1;
    state.counters["awake_bodies"] = awake;
}
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMicrosecond);

void BM_Raycast(benchmark::State& state) {
    Level level;
    RaycastHit hit;
    int found = 0;
    int i = 0;
    for (auto _ : state) {
        // Spreads the rays over the floor: x runs through -4 to 4, and since 37 and 390 share no
        // factor, z visits all 390 whole positions before it repeats. For i = 11 the ray starts at
        // x = -2, z = 407 % 390 = 17.
        Vector3 origin(-4.0f + (i % 9), 3.0f, static_cast<float>((i * 37) % 390));
        found += Physics::Raycast(origin, -kUp, 10.0f, hit) ? 1 : 0;
        benchmark::DoNotOptimize(hit);
        ++i;
    }
    // Divided by the iterations, this is the share of casts that hit, from 0 to 1. A drop shows
    // that the rays no longer meet the level, and the time then describes misses.
    state.counters["hit_share"] = benchmark::Counter(found, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Raycast);

}  // namespace
