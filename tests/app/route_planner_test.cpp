// The autopilot's look ahead on small tracks: a hazard of each kind (one of them a kind
// made up here, known to the planner only by what it says of itself) stands in the
// runner's lane and the planned route must take the runner clear of where it hurts (for
// the saw blade, of where the blade is when the runner gets there). With the hazard left
// out the same runner keeps straight on, so each case shows the planner saw it.
#include "app/route_planner.h"

#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "runner/barrel.h"
#include "runner/disc.h"
#include "runner/hammer.h"
#include "runner/hazard.h"
#include "runner/obstacle_collision.h"
#include "support/runner_fixture.h"

using namespace engine;
using crownrun::RoutePlanner;
using crownrun::RunnerState;
using test_support::BuildTriggerBox;
using test_support::RunnerFixture;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kRunnerRadius = 0.4f;
constexpr float kSpeed = 10.0f;

RunnerState Runner() {
    RunnerState r;
    r.position = Vector3(0.0f);
    r.count = 10.0f;
    r.colour = Color(0.0f, 0.0f, 1.0f, 1.0f);
    r.forwardSpeed = kSpeed;
    r.horizontalSpeed = 5.0f;
    return r;
}

ObstacleCollision* Volume(Transform& parent, const Vector3& at, int damage) {
    auto* box = BuildTriggerBox(parent, "Volume", at, Vector3(3.0f, 2.0f, 1.0f));
    auto* volume = box->gameObject()->AddComponent<ObstacleCollision>();
    volume->_damageAmount = damage;
    return volume;
}

// A kind the planner has never heard of: it says where it hurts, and that is enough.
class TestSweeper : public Behaviour, public Hazard {
public:
    DangerReach DangerOf(const GameObject& volume, const RunnerBody& runner, DangerArea& out) const override {
        Vector3 p = volume.transform()->position();
        out.shape = DangerArea::Shape::Strip;
        out.x0 = p.x - 1.0f - runner.radius;
        out.x1 = p.x + 1.0f + runner.radius;
        out.z0 = p.z - 0.5f - runner.radius;
        out.z1 = p.z + 0.5f + runner.radius;
        out.damage = 5;
        return DangerReach::Somewhere;
    }
};

// Each builder puts one hazard in the middle lane at z = `z` and returns the |x| below
// which a runner standing there at the time it passes would be hurt.
constexpr float kAt = 20.0f;
struct HazardCase {
    const char* name;
    float z;
    std::function<std::function<float()>(RunnerFixture&)> build;
};

std::function<float()> Fixed(float reach) {
    return [reach] { return reach; };
}

const HazardCase kCases[] = {
    {"StandingVolume", kAt,
     [](RunnerFixture& f) {
         GameObject* wall = f.Make("Wall");
         wall->transform()->SetPosition(Vector3(0.0f, 1.0f, kAt));
         Volume(*wall->transform(), Vector3(0.0f), 5);
         return Fixed(1.5f + kRunnerRadius);
     }},
    {"Barrel", kAt,
     [](RunnerFixture& f) {
         GameObject* barrel = f.Make("Barrel");
         barrel->transform()->SetPosition(Vector3(0.0f, 1.0f, kAt));
         Volume(*barrel->transform(), Vector3(0.0f), 0);
         barrel->AddComponent<Barrel>()->_damageAmount = 5;
         // It turns: anywhere within its half length of its middle.
         return Fixed(1.5f + kRunnerRadius);
     }},
    {"Hammer", kAt,
     [](RunnerFixture& f) {
         GameObject* hammer = f.Make("Hammer");
         hammer->transform()->SetPosition(Vector3(0.0f, 4.2f, kAt));
         GameObject* arm = GameObject::Create("Arm", *hammer->transform());
         arm->transform()->SetLocalEulerAngles(Vector3(0.0f, 0.0f, -90.0f));
         auto* capsule = arm->AddComponent<CapsuleCollider>();
         capsule->SetIsTrigger(true);
         capsule->SetCenter(Vector3(0.0f, -2.4f, 0.0f));
         capsule->SetRadius(0.6f);
         capsule->SetHeight(2.2f);
         arm->AddComponent<ObstacleCollision>();
         hammer->AddComponent<Hammer>()->_damageAmount = 5;
         // Hanging down, the head fills the middle.
         return Fixed(0.6f + kRunnerRadius);
     }},
    // The runner reaches it 3 s in, as the blade crosses the middle on its way back.
    {"Disc", 29.0f,
     [](RunnerFixture& f) {
         GameObject* disc = f.Make("Disc");
         disc->transform()->SetPosition(Vector3(0.0f, 1.0f, 29.0f));
         GameObject* blade = GameObject::Create("Blade", *disc->transform());
         blade->transform()->SetLocalPosition(Vector3(2.0f, 0.0f, 0.0f));
         auto* sphere = blade->AddComponent<SphereCollider>();
         sphere->SetIsTrigger(true);
         sphere->SetRadius(0.5f);
         blade->AddComponent<ObstacleCollision>();
         disc->AddComponent<Disc>()->_damageAmount = 5;
         // Where the blade is when the runner gets there, not where it was.
         Transform* t = blade->transform();
         return std::function<float()>([t] { return std::fabs(t->position().x) + 0.5f + kRunnerRadius; });
     }},
    {"AKindOfItsOwn", kAt,
     [](RunnerFixture& f) {
         GameObject* piece = f.Make("Sweeper");
         piece->transform()->SetPosition(Vector3(0.0f, 1.0f, kAt));
         GameObject* volume = GameObject::Create("Volume", *piece->transform());
         auto* sphere = volume->AddComponent<SphereCollider>();
         sphere->SetIsTrigger(true);
         volume->AddComponent<ObstacleCollision>();
         piece->AddComponent<TestSweeper>();
         return Fixed(1.0f + kRunnerRadius);
     }},
};

class PlannerAvoids : public ::testing::TestWithParam<HazardCase> {};

// Plans from the start line a few frames in (every piece started), then runs the clock
// until the runner would reach the hazard, and reads the route's x there.
struct Planned {
    float x;
    float hurtsWithin;
};

Planned PlanPast(RunnerFixture& f, const HazardCase* hazard) {
    std::function<float()> reach = hazard ? hazard->build(f) : Fixed(0.0f);
    RoutePlanner planner;
    for (int i = 0; i < 3; ++i) f.Frame(kFrame);
    planner.Survey();
    double clock = 0.0;
    for (int i = 0; i < 3; ++i) {
        f.Frame(kFrame);
        clock += kFrame;
        planner.Observe(clock);
    }
    planner.Plan(Runner());
    const float z = hazard ? hazard->z : kAt;
    const float x = planner.TargetX(z - 0.1f, 0.0f);
    for (int i = 0; i < static_cast<int>(std::lround(z / kSpeed / kFrame)); ++i) f.Frame(kFrame);
    return {x, reach()};
}

TEST_P(PlannerAvoids, TheRouteStepsAsideOfTheHazard) {
    {
        RunnerFixture clear;
        EXPECT_FLOAT_EQ(PlanPast(clear, nullptr).x, 0.0f) << "an empty track is run straight";
    }
    RunnerFixture f;
    Planned p = PlanPast(f, &GetParam());
    EXPECT_GT(std::fabs(p.x), p.hurtsWithin) << GetParam().name << ": the route passes at x " << p.x;
    EXPECT_LE(std::fabs(p.x), RoutePlanner::kHalfWidth);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PlannerAvoids, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A hazard across the whole track that costs more than the runner holds: the planner says
// there is no way through, where a narrower one leaves it a way.
TEST(PlannerAvoids, AWallAcrossTheTrackIsNoWayThrough) {
    for (float width : {3.0f, 2.0f * RoutePlanner::kHalfWidth + 2.0f}) {
        RunnerFixture f;
        GameObject* wall = f.Make("Wall");
        wall->transform()->SetPosition(Vector3(0.0f, 1.0f, kAt));
        auto* box = BuildTriggerBox(*wall->transform(), "Volume", Vector3(0.0f), Vector3(width, 2.0f, 1.0f));
        box->gameObject()->AddComponent<ObstacleCollision>()->_damageAmount = 50;
        f.Frame(kFrame);
        RoutePlanner planner;
        planner.Survey();
        planner.Plan(Runner());
        EXPECT_EQ(planner.wayThrough(), width < 2.0f * RoutePlanner::kHalfWidth)
            << "a wall " << width << " wide";
    }
}

// A volume whose shape nothing can place (no piece owns it, and it has no box) is not
// passed over in silence: the planner says which, and the route cannot count on it.
TEST(PlannerAvoids, AVolumeItCannotPlaceIsNamed) {
    RunnerFixture f;
    GameObject* odd = f.Make("OddVolume");
    odd->transform()->SetPosition(Vector3(0.0f, 1.0f, kAt));
    odd->AddComponent<SphereCollider>()->SetIsTrigger(true);
    odd->AddComponent<ObstacleCollision>()->_damageAmount = 5;
    GameObject* wall = f.Make("Wall");
    wall->transform()->SetPosition(Vector3(0.0f, 1.0f, kAt + 10.0f));
    Volume(*wall->transform(), Vector3(0.0f), 5);
    f.Frame(kFrame);
    LogCapture log;
    RoutePlanner planner;
    planner.Survey();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "OddVolume")) << "the warning names the object";
    ASSERT_EQ(planner.unplaced().size(), 1u);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1) << "the box volume it can place raises nothing";
}

}  // namespace
