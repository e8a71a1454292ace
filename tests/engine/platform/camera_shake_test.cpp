/*
 * Checks that a camera shake is a pair of offsets, for position and rotation, that fade over real
 * time and leave the object's transform alone. The fixture puts one shaker on a camera in its own
 * world; tests request shakes with ShakeOnce, step the world and read the offsets. A shake takes
 * its noise from the shared random generator at the moment of the request. Tests that compare
 * shakes therefore seed the generator right before requesting them, and the order of seeding and
 * requests matters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/platform/camera_shake.h"

using namespace engine;

namespace {

class CameraShakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        _scene = &_world.CreateScene("Level");
        _camera = GameObject::Create("Main Camera", *_scene);
        _camera->transform()->SetPosition({1.0f, 2.0f, -10.0f});
        _camera->transform()->SetEulerAngles({20.0f, 0.0f, 0.0f});
        _shaker = _camera->AddComponent<CameraShaker>();
        // A fixed seed makes the noise repeat between runs, so checks such as "greater than zero"
        // cannot fail by chance.
        Random::InitState(42);
    }
    // The observer is static and may hold references to a test's locals, so it is emptied after
    // each test.
    void TearDown() override { CameraShaker::SetObserver({}); }

    CameraShaker* AddShaker(const char* name) { return GameObject::Create(name, *_scene)->AddComponent<CameraShaker>(); }

    World _world;
    Scene* _scene = nullptr;
    GameObject* _camera = nullptr;
    CameraShaker* _shaker = nullptr;
};

float Length(const Vector3& v) { return glm::length(v); }

TEST_F(CameraShakeTest, OffsetsMoveDuringTheShakeAndAreExactlyZeroAfterIt) {
    struct Case {
        float fadeIn;
        float fadeOut;
    };
    for (const Case& c : {Case{0.0f, 2.0f}, Case{0.5f, 1.0f}, Case{0.3f, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << "fade in " << c.fadeIn << ", out " << c.fadeOut);
        _shaker->ShakeOnce(3.0f, 10.0f, c.fadeIn, c.fadeOut);
        // Adding 0.5 rounds to the nearest frame, as float division may land just under a whole
        // number. The three cases give 20, 15 and 3 frames.
        int frames = static_cast<int>((c.fadeIn + c.fadeOut) / 0.1f + 0.5f);
        // The loop stops one frame short, because the offsets are already zero on the last one.
        // With 3 frames it checks two and leaves the third to the step below.
        for (int i = 1; i < frames; ++i) {
            _world.Step(0.1f);
            EXPECT_GT(Length(_shaker->positionOffset()), 0.0f) << "frame " << i;
            EXPECT_GT(Length(_shaker->rotationOffset()), 0.0f) << "frame " << i;
        }
        _world.Step(0.1f);
        // The comparison is exact on purpose: a tiny remainder would leave the view slightly
        // displaced after the shake.
        EXPECT_EQ(_shaker->positionOffset(), Vector3(0.0f));
        EXPECT_EQ(_shaker->rotationOffset(), Vector3(0.0f));
        EXPECT_EQ(_shaker->activeShakeCount(), 0);
    }
}

TEST_F(CameraShakeTest, StrengthFadesInThenOutLinearly) {
    // With no roughness the noise stands still, so the offset is the fade times a constant
    // that the same seed repeats.
    Random::InitState(7);
    _shaker->ShakeOnce(2.0f, 0.0f, 1.0f, 1.0f);
    CameraShaker* instant = AddShaker("Instant");
    Random::InitState(7);
    // The same seed gives the same constant noise, and the total time is 2 s in both. The two
    // shakers thus differ in their fades alone.
    instant->ShakeOnce(2.0f, 0.0f, 0.0f, 2.0f);
    std::vector<float> faded, full;
    for (int i = 0; i < 15; ++i) {
        _world.Step(0.1f);
        faded.push_back(_shaker->positionOffset().x);
        full.push_back(instant->positionOffset().x);
    }
    float peak = faded[9];  // 1.0 s: the end of the fade-in
    ASSERT_GT(std::fabs(peak), 0.0f);
    // Entry i is read after i + 1 steps, so entry 0 is at 0.1 s of a 1 s fade-in, a strength of
    // 0.1. Entry 14 is at 1.5 s, halfway through the fade-out, so 0.5.
    EXPECT_NEAR(faded[0] / peak, 0.1f, 1e-4f) << "fades in from nothing";
    EXPECT_NEAR(faded[4] / peak, 0.5f, 1e-4f);
    EXPECT_NEAR(faded[14] / peak, 0.5f, 1e-4f) << "halfway out";
    // This shake fades out over 2 s from the start, so after 0.1 s its strength is 1 - 0.1 / 2 =
    // 0.95.
    EXPECT_NEAR(full[0] / peak, 0.95f, 1e-4f) << "no fade-in starts at full strength";
}

TEST_F(CameraShakeTest, ShakesAddUp) {
    CameraShaker* single = AddShaker("Single");
    Random::InitState(3);
    single->ShakeOnce(2.0f, 8.0f, 0.0f, 1.0f);
    // Two shakes with the same noise phases: their sum is twice one of them.
    Random::InitState(3);
    _shaker->ShakeOnce(2.0f, 8.0f, 0.0f, 1.0f);
    Random::InitState(3);
    _shaker->ShakeOnce(2.0f, 8.0f, 0.0f, 1.0f);
    // Two different shakes on one shaker equal the same two on two shakers.
    CameraShaker* both = AddShaker("Both");
    CameraShaker* first = AddShaker("First");
    CameraShaker* second = AddShaker("Second");
    Random::InitState(11);
    first->ShakeOnce(1.0f, 5.0f, 0.2f, 0.8f);
    second->ShakeOnce(3.0f, 12.0f, 0.0f, 0.5f);
    // One seeding covers both requests, as it did for the separate shakers. The requests must come
    // in the same order, or each shake would get the other's noise.
    Random::InitState(11);
    both->ShakeOnce(1.0f, 5.0f, 0.2f, 0.8f);
    both->ShakeOnce(3.0f, 12.0f, 0.0f, 0.5f);
    // Nine steps stop just before the 1 s shakes end, where every offset would be zero and the
    // strict comparison would fail. The 0.5 s shake runs out on the way, so the sum is also
    // checked with one shake gone.
    for (int i = 0; i < 9; ++i) {
        _world.Step(0.1f);
        SCOPED_TRACE(i);
        Vector3 one = single->positionOffset();
        EXPECT_NEAR(Length(_shaker->positionOffset() - 2.0f * one), 0.0f, 1e-5f);
        EXPECT_GT(Length(_shaker->positionOffset()), Length(one));
        Vector3 sum = first->rotationOffset() + second->rotationOffset();
        EXPECT_NEAR(Length(both->rotationOffset() - sum), 0.0f, 1e-4f);
    }
}

TEST_F(CameraShakeTest, GameplayTransformIsUntouched) {
    _shaker->ShakeOnce(4.0f, 10.0f, 0.0f, 2.0f);
    for (int i = 0; i < 10; ++i) {
        _world.Step(0.1f);
        EXPECT_EQ(_camera->transform()->position(), Vector3(1.0f, 2.0f, -10.0f));
        EXPECT_NEAR(_camera->transform()->eulerAngles().x, 20.0f, 1e-4f);
    }
    // Shows that a shake was really running; otherwise an unchanged transform would prove nothing.
    EXPECT_GT(Length(_shaker->positionOffset()), 0.0f);
}

TEST_F(CameraShakeTest, SameSeedGivesTheSameOffsets) {
    auto run = [this](std::uint64_t seed) {
        // A new shaker for each run keeps the earlier run's shake, which has 1.5 s left, out of
        // the offsets being compared.
        CameraShaker* s = AddShaker("Run");
        Random::InitState(seed);
        s->ShakeOnce(3.0f, 10.0f, 0.0f, 2.0f);
        std::vector<float> out;
        for (int i = 0; i < 10; ++i) {
            _world.Step(0.05f);
            out.push_back(s->positionOffset().y);
            out.push_back(s->rotationOffset().z);
        }
        return out;
    };
    std::vector<float> a = run(99);
    EXPECT_EQ(a, run(99));
    EXPECT_NE(a, run(100));
}

TEST_F(CameraShakeTest, RunsOnRealTimeThroughSlowMotion) {
    // At this scale the ten steps below are 0.05 s of game time, far short of the 1 s shake, so
    // only real time can end it.
    Time::SetTimeScale(0.05f);
    _shaker->ShakeOnce(3.0f, 10.0f, 0.0f, 1.0f);
    for (int i = 0; i < 9; ++i) _world.Step(0.1f);
    EXPECT_EQ(_shaker->activeShakeCount(), 1);
    _world.Step(0.1f);
    EXPECT_EQ(_shaker->activeShakeCount(), 0) << "1 s of real time ends it whatever the time scale";
}

TEST_F(CameraShakeTest, OffsetsChangeSmoothlyFromFrameToFrame) {
    _shaker->ShakeOnce(3.0f, 10.0f, 0.0f, 5.0f);
    Vector3 previous(0.0f);
    float largestStep = 0.0f, largestOffset = 0.0f;
    // A fiftieth of a lattice step per frame: smooth noise barely moves, jitter would jump.
    for (int i = 0; i < 750; ++i) {
        _world.Step(0.002f);
        Vector3 now = _shaker->rotationOffset();
        // The first frame is left out: without a fade-in the offset jumps from rest to full
        // strength, which is no sign of rough noise.
        if (i > 0) largestStep = std::max(largestStep, Length(now - previous));
        largestOffset = std::max(largestOffset, Length(now));
        previous = now;
    }
    // A shake that barely moved would make the ratio below meaningless, so some real movement is
    // required first.
    ASSERT_GT(largestOffset, 0.5f);
    EXPECT_LT(largestStep, 0.1f * largestOffset) << "noise, not jitter";
}

TEST_F(CameraShakeTest, InstanceIsTheFirstLiveShakerOrNoneWithAnError) {
    GameObject* off = GameObject::Create("Off", *_scene);
    // The object is switched off before it gets its shaker, so that shaker must be passed over.
    // Once the camera is off too, no live one remains.
    off->SetActive(false);
    off->AddComponent<CameraShaker>();
    EXPECT_EQ(CameraShaker::Instance(), _shaker);
    _camera->SetActive(false);
    LogCapture log;
    EXPECT_EQ(CameraShaker::Instance(), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "CameraShaker"));
}

TEST_F(CameraShakeTest, ObserverHearsEveryRequest) {
    std::vector<CameraShakeRequest> heard;
    CameraShaker::SetObserver([&](const CameraShakeRequest& r) { heard.push_back(r); });
    _shaker->ShakeOnce(4.0f, 10.0f, 0.0f, 2.0f);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].magnitude, 4.0f);
    EXPECT_EQ(heard[0].roughness, 10.0f);
    EXPECT_EQ(heard[0].fadeInTime, 0.0f);
    EXPECT_EQ(heard[0].fadeOutTime, 2.0f);
}

}  // namespace
