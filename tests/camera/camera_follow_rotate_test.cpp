#include "camera/camera_follow_rotate.h"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "camera/billboard.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "support/game_fixture.h"

using namespace engine;
using KORVEN::CameraFollowRotate;

namespace {

struct CameraTest : ::testing::Test {
    test_support::GameFixture f;
    CameraFollowRotate* cam = nullptr;
    Transform* target = nullptr;
    void SetUp() override {
        // The damping sums below depend on this step length, so it is set before each test.
        Time::SetFixedDeltaTime(0.02f);
        GameObject* camObject = f.Make("Main Camera");
        camObject->SetTag("MainCamera");
        camObject->AddComponent<Camera>();
        cam = camObject->AddComponent<CameraFollowRotate>();
        target = f.Make("Runner")->transform();
    }
    // Euler angles are read back as 0 to 360, so a yaw of -85 arrives as 275; 275 - 360 gives -85
    // again.
    float Yaw() const {
        float y = cam->transform()->eulerAngles().y;
        return y > 180.0f ? y - 360.0f : y;
    }
};

TEST_F(CameraTest, WithoutATargetItStaysPut) {
    cam->transform()->SetPosition({1, 2, 3});
    cam->transform()->SetEulerAngles({10, 20, 0});
    f.Run(1.0f);
    EXPECT_EQ(cam->transform()->position(), Vector3(1, 2, 3));
    EXPECT_NEAR(cam->transform()->eulerAngles().y, 20.0f, 1e-3);
}

TEST_F(CameraTest, DampedFollowReachesTheGoalExactlyWhenDampingCoversTheStep) {
    cam->_offsetPosition = {0, 5, -10};
    cam->SetTarget(target);
    target->SetPosition({0, 0, 100});
    cam->_positionDamping = 5;  // 0.02 s × 5 = 0.1 of the way per step
    f.Frame(0.02f);
    // The goal is 100 - 10 = 90. From z = 0, a tenth of the way is 9, while _targetPosition
    // already holds the undamped 90.
    EXPECT_NEAR(cam->transform()->position().z, 9.0f, 1e-3);
    EXPECT_NEAR(cam->_targetPosition.z, 90.0f, 1e-4);
    cam->_positionDamping = 60;  // 0.02 × 60 ≥ 1: straight onto the goal
    f.Frame(0.02f);
    // The equality is exact because the factor is capped at 1. Uncapped, 0.02 × 60 = 1.2 would
    // overshoot from 9 to 9 + 1.2 × 81 = 106.2.
    EXPECT_EQ(cam->transform()->position(), Vector3(0, 5, 90));
}

TEST_F(CameraTest, SelfSpaceOffsetTurnsWithTheTargetWorldSpaceDoesNot) {
    cam->_offsetPosition = {0, 0, -10};
    cam->_positionDamping = 100;
    cam->SetTarget(target);
    target->SetEulerAngles({0, 90, 0});
    cam->_offsetPositionSpace = Space::World;
    f.Frame(0.02f);
    EXPECT_NEAR(cam->transform()->position().z, -10.0f, 1e-4);
    EXPECT_NEAR(cam->transform()->position().x, 0.0f, 1e-4);
    // The target's yaw of 90 degrees turns the offset (0, 0, -10) into (-10, 0, 0). Nothing but
    // the space changes between the two halves.
    cam->_offsetPositionSpace = Space::Self;
    f.Frame(0.02f);
    EXPECT_NEAR(cam->transform()->position().x, -10.0f, 1e-4) << "behind a target that faces +x";
    EXPECT_NEAR(cam->transform()->position().z, 0.0f, 1e-4);
}

// Out of look-at mode the camera eases its rotation toward the runner's each physics
// step, by the step's share of the damping, normalised-linearly and never past it.
struct RotationFollowCase {
    int damping;
    float yawAfterOneStep;  // the runner faces 90°
};

class RotationFollow : public CameraTest, public ::testing::WithParamInterface<RotationFollowCase> {};

TEST_P(RotationFollow, TheCameraEasesTowardTheRunnersRotation) {
    const RotationFollowCase c = GetParam();
    if (c.damping >= 0) cam->_rotationDamping = c.damping;  // else the component's own default
    cam->SetTarget(target);
    target->SetEulerAngles({0, 90, 0});
    f.Frame(0.02f);
    EXPECT_NEAR(Yaw(), c.yawAfterOneStep, 0.02f);
    EXPECT_NEAR(cam->transform()->eulerAngles().x, 0.0f, 1e-3f) << "only the yaw differed";
    f.Run(2.0f);
    EXPECT_NEAR(Yaw(), c.damping == 0 ? 0.0f : 90.0f, 0.05f);
}

// Default 5: a tenth of the way by quaternion, 8.33° (a tenth of the angle would be 9°).
INSTANTIATE_TEST_SUITE_P(Dampings, RotationFollow,
                         ::testing::Values(RotationFollowCase{-1, 8.33f}, RotationFollowCase{20, 35.53f},
                                           RotationFollowCase{60, 90.0f}, RotationFollowCase{0, 0.0f}));

TEST_F(CameraTest, FramingsTurnThenStartSlowMotionOnlyAfterTheTurn) {
    struct Case {
        void (CameraFollowRotate::*framing)();
        float turn;
        Vector3 offset;
    };
    const Case cases[] = {{&CameraFollowRotate::OnActionScene, 0.2f, {15, 5, 1.1f}},
                          {&CameraFollowRotate::OnFightWithKing, 0.4f, {8, 5, 0.3f}}};
    for (const auto& c : cases) {
        Time::SetTimeScale(1.0f);
        cam->_rotationDamping = 0;  // only the framing turns the camera
        cam->transform()->SetEulerAngles({10, 0, 0});
        f.Frame();
        // Through std::invoke: GCC 12's UBSan checks a direct `(cam->*framing)()` here against
        // a wrong address (one in the program's read-only strings, never an object) and
        // reports it misaligned; the call is the same.
        std::invoke(c.framing, cam);
        // Samples 0.05 s before the end of the turn and then 0.05 s after it, at 0.15 and 0.25 s
        // for the first case. The offset is already in place at the first sample, so it is not
        // held back until the turn ends.
        f.Run(c.turn - 0.05f);
        EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f) << "no slow motion before the turn ends";
        EXPECT_EQ(cam->_offsetPosition, c.offset);
        f.Run(0.1f);
        EXPECT_LT(Time::timeScale(), 0.1f) << "slow motion once the turn is over";
        EXPECT_NEAR(Yaw(), -85.0f, 1e-3);
        EXPECT_NEAR(cam->transform()->eulerAngles().x, 10.0f, 1e-3) << "the other angles stay";
        f.Run(3.0f);
    }
}

TEST_F(CameraTest, TheReturnFramingRestoresTheStartYawAndOffsetWithoutSlowMotion) {
    cam->_offsetPosition = {0, 3, -6};
    cam->_rotationDamping = 0;
    // A start yaw other than 0 tells a real restore apart from a plain reset to zero.
    cam->transform()->SetEulerAngles({0, 30, 0});
    f.Frame();  // Start takes the initial values
    cam->OnActionScene();
    // Goes well past the 0.2 s turn, so the return starts from a finished framing.
    f.Run(3.0f);
    cam->OnCompleteActionScene();
    f.Run(0.3f);
    EXPECT_NEAR(Yaw(), 30.0f, 1e-3);
    EXPECT_EQ(cam->_offsetPosition, Vector3(0, 3, -6));
    f.Run(2.0f);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(CameraTest, TheActionSceneCanPitchAndNarrowTheLensAndTheReturnOrADeathUndoesThem) {
    Camera* lens = cam->GetComponent<Camera>();
    lens->fieldOfView = 60.0f;
    cam->_rotationDamping = 0;
    cam->_actionScenePitch = 12.0f;
    cam->_actionSceneFieldOfView = 40.0f;
    cam->transform()->SetEulerAngles({18, 0, 0});
    f.Frame();  // Start takes the start pitch and lens
    cam->OnActionScene();
    f.Run(0.1f);
    EXPECT_GT(lens->fieldOfView, 40.5f) << "the lens narrows over the turn, not at once";
    EXPECT_LT(lens->fieldOfView, 59.5f);
    f.Run(3.0f);
    EXPECT_NEAR(Yaw(), -85.0f, 1e-3);
    EXPECT_NEAR(cam->transform()->eulerAngles().x, 12.0f, 1e-3);
    EXPECT_FLOAT_EQ(lens->fieldOfView, 40.0f);
    cam->OnCompleteActionScene();
    f.Run(0.3f);
    EXPECT_NEAR(Yaw(), 0.0f, 1e-3);
    EXPECT_NEAR(cam->transform()->eulerAngles().x, 18.0f, 1e-3) << "the run's pitch again";
    EXPECT_FLOAT_EQ(lens->fieldOfView, 60.0f) << "and its lens";
    // Killed in a boss fight's side view: the fall is seen with the run's lens.
    cam->OnActionScene();
    f.Run(3.0f);
    ASSERT_FLOAT_EQ(lens->fieldOfView, 40.0f);
    cam->CameraOnGameOver(f.Make("Hips")->transform());
    f.Run(0.3f);
    EXPECT_FLOAT_EQ(lens->fieldOfView, 60.0f);
}

TEST_F(CameraTest, LookAtModeFollowsItsTargetWithItsOwnOffset) {
    Transform* followed = f.Make("Followed")->transform();
    followed->SetPosition({3, 0, 0});
    cam->_positionDamping = 100;
    cam->_offsetPosition = {0, 0, -5};
    cam->_offsetPositionSlowMotion = {0, 10, 0};
    cam->_lookAt = true;
    cam->SetTarget(target);
    cam->_target = Ref<Transform>(followed);
    f.Frame(0.02f);
    EXPECT_EQ(cam->transform()->position(), Vector3(3, 10, 0));
    Vector3 expected = glm::normalize(Vector3(-3, -10, 0));  // at the runner, the look-at point
    EXPECT_NEAR(glm::dot(cam->transform()->forward(), expected), 1.0f, 1e-4);
}

TEST_F(CameraTest, GameOverFramesTheHipsFromAboveAndNeverSinksUnderTheTrack) {
    Transform* hips = f.Make("Hips")->transform();
    target->SetPosition({0, 0, 20});
    hips->SetPosition({0, 1, 20});
    cam->_positionDamping = 20;
    cam->_offsetPosition = {0, 6, -9};
    cam->SetTarget(target);
    f.Run(1.0f);  // Start takes the run's offset; the camera settles behind the runner
    const float runHeight = cam->transform()->position().y;
    ASSERT_NEAR(runHeight, 6.0f, 0.05f);
    cam->CameraOnGameOver(hips);
    EXPECT_EQ(cam->_target.get(), hips);
    EXPECT_TRUE(cam->framingTheFall());
    auto looksAtTheHips = [&] {
        const Vector3 to = glm::normalize(hips->position() - cam->transform()->position());
        return glm::dot(cam->transform()->forward(), to);
    };
    // On the track: behind, a little to the side and higher, turned to the body.
    hips->SetPosition({0, 0.2f, 17});
    f.Run(1.5f);
    const Vector3 onTrack = cam->transform()->position() - hips->position();
    EXPECT_GT(onTrack.y, 6.0f) << "higher than the run's view";
    EXPECT_LT(onTrack.z, -5.0f) << "behind the body";
    EXPECT_GT(std::abs(onTrack.x), 3.0f) << "from the side: a body thrown back reads as lying";
    EXPECT_GT(looksAtTheHips(), 0.999f);
    // Fallen into a gap 10 below: never under the height it had, and over the body.
    hips->SetPosition({0, -9, 21});
    f.Run(2.0f);
    const Vector3 overGap = cam->transform()->position() - hips->position();
    EXPECT_GE(cam->transform()->position().y, runHeight - 1e-3f) << "not under the track";
    EXPECT_LT(std::hypot(overGap.x, overGap.z), 2.5f) << "over the gap, so its edge hides nothing";
    EXPECT_GT(looksAtTheHips(), 0.999f);
}

// Lost along either wall: seen from further out, the wall's rail would hide the body.
struct FallenBeside : CameraTest, ::testing::WithParamInterface<float> {};

TEST_P(FallenBeside, TheBodyIsSeenFromTheTracksSideOfIt) {
    const float side = GetParam();
    Transform* hips = f.Make("Hips")->transform();
    target->SetPosition({side, 0, 20});
    hips->SetPosition({side, 1, 20});
    cam->_positionDamping = 20;
    cam->_offsetPosition = {0, 6, -9};
    cam->SetTarget(target);
    f.Run(1.0f);
    cam->CameraOnGameOver(hips);
    f.Run(1.5f);
    const float across = cam->transform()->position().x - side;
    EXPECT_GT(std::abs(across), 3.0f) << "from the side";
    EXPECT_LT(across * side, 0.0f) << "from the track's middle";
}

INSTANTIATE_TEST_SUITE_P(Walls, FallenBeside, ::testing::Values(-4.0f, 4.0f));

TEST_F(CameraTest, BillboardFacesTheWayTheCameraLooks) {
    cam->transform()->SetEulerAngles({20, 45, 0});
    GameObject* carrier = f.Make("Carrier");
    GameObject* badge = f.Make("Badge");
    badge->transform()->SetParent(carrier->transform());
    badge->AddComponent<KORVEN::Billboard>();
    // Compares directions only, so the badge must be parallel to the camera's view and need not
    // point at the camera. The tolerance allows an angle of about 0.8 degrees.
    auto facesTheCamera = [&] {
        return glm::dot(badge->transform()->forward(), cam->transform()->forward()) > 1.0f - 1e-4f;
    };
    f.Frame();
    EXPECT_TRUE(facesTheCamera());
    f.Frame();
    EXPECT_TRUE(facesTheCamera()) << "nothing changed";
    cam->transform()->SetEulerAngles({10, -30, 0});
    f.Frame();
    EXPECT_TRUE(facesTheCamera()) << "after the camera turned";
    // The camera stands still here, but the parent's turn carries the badge along. An update made
    // only when the camera turns would miss this.
    carrier->transform()->Rotate(kUp, 70.0f);
    f.Frame();
    EXPECT_TRUE(facesTheCamera()) << "after what carries it turned";
}

}  // namespace
