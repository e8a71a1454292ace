// Drawn poses on the shipped Level_01, asked for as the renderer asks each frame: in the
// slow motion of a boss fight every frame shows the camera somewhere new (without the
// interpolation most frames repeat the last step's pose), and asking changes nothing
// the game does: the trace of a seed is the same byte for byte.
#include "engine/render/drawn_poses.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/sim.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "runner/player.h"
#include "support/shipped_run.h"

namespace {

using crownrun::RunSimulation;
using crownrun::SimOptions;
using engine::Vector3;

SimOptions BotOnLevel(int level, const std::string& trace) {
    SimOptions o = crownrun::ShippedRun(level);
    o.bot = true;
    o.seed = 5;
    o.traceFile = trace;
    o.watch = {"Player", "Main Camera"};
    return o;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Frames of the first slow-motion stretch drawn while the camera moved between the last
// two steps, and of those the ones that showed it where the frame before did.
struct CameraFrames {
    int moving = 0;
    int repeated = 0;
};

CameraFrames WatchTheSlowMotion(bool interpolate) {
    engine::SceneManager::ClearBuilders();
    CameraFrames frames;
    bool started = false, over = false, wasMoving = false;
    Vector3 lastDrawn(0.0f), previousStep(0.0f), lastStep(0.0f);
    double lastFixed = -1.0;
    RunSimulation(BotOnLevel(1, ""), nullptr, [&](engine::World& world) {
        engine::Camera* camera = engine::Camera::main();
        if (!camera) return true;
        engine::DrawnPoses* poses = engine::DrawnPoses::Of(world);
        if (!poses) {
            ADD_FAILURE() << "the world has no drawn poses";
            return false;
        }
        poses->SetInterpolate(interpolate);
        const engine::Transform& t = *camera->transform();
        const Vector3 drawn = Vector3(engine::DrawnWorldMatrix(world, t)[3]);
        if (world.time().fixedTime != lastFixed) {
            lastFixed = world.time().fixedTime;
            previousStep = lastStep;
            lastStep = t.position();
        }
        const bool moving = previousStep != lastStep;
        const bool slow = world.time().timeScale < 0.5f;
        if (slow && !over) {
            if (started && moving && wasMoving) {
                ++frames.moving;
                if (drawn == lastDrawn) ++frames.repeated;
            }
            started = true;
        } else if (started) {
            over = true;
        }
        wasMoving = moving;
        lastDrawn = drawn;
        return !over;
    });
    return frames;
}

TEST(DrawnPoses, InSlowMotionEveryFrameShowsTheCameraSomewhereNew) {
    const CameraFrames smooth = WatchTheSlowMotion(true);
    ASSERT_GT(smooth.moving, 20) << "the camera moved in the slow motion";
    EXPECT_EQ(smooth.repeated, 0) << "of " << smooth.moving << " frames";
    // Drawn where the last step left it, the camera stands still for several frames a step.
    const CameraFrames stepped = WatchTheSlowMotion(false);
    EXPECT_GT(stepped.repeated, stepped.moving / 2);
}

TEST(DrawnPoses, DrawingChangesNothingTheGameDoes) {
    const std::string plain = ::testing::TempDir() + std::to_string(::getpid()) + "_drawn_plain.jsonl";
    const std::string drawn = ::testing::TempDir() + std::to_string(::getpid()) + "_drawn_drawn.jsonl";
    engine::SceneManager::ClearBuilders();
    ASSERT_EQ(RunSimulation(BotOnLevel(3, plain), nullptr).exitCode, 0);
    engine::SceneManager::ClearBuilders();
    int asked = 0;
    ASSERT_EQ(RunSimulation(BotOnLevel(3, drawn), nullptr,
                            [&](engine::World& world) {
                                // What a frame draws: the camera and every mesh.
                                if (engine::Camera* camera = engine::Camera::main())
                                    (void)engine::DrawnWorldMatrix(world, *camera->transform());
                                for (auto* r : engine::FindObjectsOfType<engine::MeshRenderer>()) {
                                    (void)engine::DrawnWorldMatrix(world, *r->transform());
                                    ++asked;
                                }
                                for (auto* r : engine::FindObjectsOfType<engine::SkinnedMeshRenderer>())
                                    (void)engine::DrawnWorldMatrix(world, *r->transform());
                                return true;
                            })
                  .exitCode,
              0);
    ASSERT_GT(asked, 0);
    const std::string a = Slurp(plain), b = Slurp(drawn);
    ASSERT_NE(a.find("\"ev\":\"result\""), std::string::npos) << "the run reached its outcome";
    EXPECT_TRUE(a == b) << "the traces differ";
    std::remove(plain.c_str());
    std::remove(drawn.c_str());
}

}  // namespace

namespace {

// Moves its object one unit along x in every fixed step, or in every frame.
class Stepper : public engine::Behaviour {
public:
    bool perFrame = false;

protected:
    void FixedUpdate() override {
        if (!perFrame) Move();
    }
    void Update() override {
        if (perFrame) Move();
    }

private:
    void Move() { transform()->SetPosition(transform()->position() + Vector3(1.0f, 0.0f, 0.0f)); }
};

struct Moved {
    engine::Transform* byStep;
    engine::Transform* byFrame;
};

TEST(DrawnPoses, AFrameBetweenTwoStepsShowsWhatTheyMoveByTheShareOfAStepThatPassed) {
    engine::SceneManager::ClearBuilders();
    engine::World world;
    world.time().fixedDeltaTime = 0.02f;
    engine::Scene& scene = world.CreateScene("Poses");
    world.SetActive(&scene);
    Moved moved{};
    for (bool perFrame : {false, true}) {
        auto* s = engine::GameObject::Create(perFrame ? "ByFrame" : "ByStep", scene)->AddComponent<Stepper>();
        s->perFrame = perFrame;
        (perFrame ? moved.byFrame : moved.byStep) = s->transform();
    }
    engine::DrawnPoses* poses = engine::DrawnPoses::Of(world);
    ASSERT_NE(poses, nullptr);
    // Frames of a quarter step: the steps run on every fourth frame.
    std::vector<float> drawn, frames;
    for (int frame = 0; frame < 16; ++frame) {
        world.Step(0.005f);
        drawn.push_back(poses->WorldMatrix(world, *moved.byStep)[3].x);
        frames.push_back(poses->WorldMatrix(world, *moved.byFrame)[3].x);
    }
    // Once two steps are kept, each frame is a quarter of a unit further on.
    for (std::size_t i = 9; i < drawn.size(); ++i) EXPECT_NEAR(drawn[i] - drawn[i - 1], 0.25f, 1e-4f) << i;
    // The last frame ran a step and has nothing of the next one: it shows the step before.
    EXPECT_NEAR(drawn.back(), moved.byStep->position().x - 1.0f, 1e-4f) << "a step behind";
    // What moves in frames is drawn where it is.
    for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_FLOAT_EQ(frames[i], static_cast<float>(i + 1));
    poses->SetInterpolate(false);
    EXPECT_FLOAT_EQ(poses->WorldMatrix(world, *moved.byStep)[3].x, moved.byStep->position().x);
}

}  // namespace
