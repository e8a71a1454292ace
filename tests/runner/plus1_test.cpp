// The floating plus-one marker's short life as a player sees it: the pop and the rise,
// one of three sideways steps, the fade to faint and the removal, in game time.
#include "runner/plus1.h"

#include <cmath>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/ui/label.h"
#include "foundation/register_types.h"

using namespace engine;

namespace {

// Writes down the marker's look at the end of every frame it is alive.
class MarkerWatch : public Behaviour {
public:
    // A copy of the values, since the marker and its label are gone by the time the test reads
    // them. The x scale stands for the whole scale.
    struct Look {
        float scale;
        Vector3 position;
        Color color;
    };
    // Not owned: the test's vector must outlive the last frame in which the marker is alive.
    std::vector<Look>* looks = nullptr;
    // Late update comes after the ordinary updates, so each entry holds what the frame finally
    // shows. It needs a Label on the same object.
    void LateUpdate() override {
        looks->push_back(
            {transform()->localScale().x, transform()->position(), GetComponent<Label>()->color()});
    }
};

class PlusOneMarker : public ::testing::Test {
protected:
    PlusOneMarker() {
        KORVEN::RegisterGameTypes();
        // A fixed seed makes the random sideways steps the same on each run, so the distribution
        // test cannot fail by chance.
        Random::InitState(7);
    }

    // The label is added before the marker, which looks for one at start-up. Without a looks
    // vector no watcher is attached.
    Plus1* Marker(const Vector3& at, const Color& color, std::vector<MarkerWatch::Look>* looks = nullptr) {
        GameObject* o = GameObject::Create("PlusOne", scene);
        o->transform()->SetPosition(at);
        o->AddComponent<Label>()->SetColor(color);
        if (looks) o->AddComponent<MarkerWatch>()->looks = looks;
        return o->AddComponent<Plus1>();
    }

    // Frames of 1/60 s of real time until the object is gone; their count.
    int FramesUntilGone(GameObject* object) {
        // The reference turns empty when the object is destroyed, where a raw pointer would
        // dangle. The limit of 1000 frames makes a marker that stays fail the count instead of
        // hanging the test.
        Ref<GameObject> ref(object);
        int frames = 0;
        while (ref && frames < 1000) {
            world.Step(1.0f / 60.0f);
            ++frames;
        }
        return frames;
    }

    // Declared before scene, whose initialiser uses it; members are built in declaration order.
    World world;
    Scene& scene = world.CreateScene("Markers");
};

// Entry 0 is the start-up frame, the rise fills entries 1 to 15 and the fade 16 to 45. Halfway
// through the fade, opacity is (1 + 0.2) / 2 = 0.6 and scale (1.5 + 0.5) / 2 = 1.
TEST_F(PlusOneMarker, PopsUpRisesFadesToFaintAndIsGoneAfterThreeQuartersOfASecond) {
    std::vector<MarkerWatch::Look> looks;
    const Color white{1.0f, 1.0f, 1.0f, 1.0f};
    Plus1* marker = Marker(Vector3(0.0f, 2.0f, 5.0f), white, &looks);
    int frames = FramesUntilGone(marker->gameObject());
    // The frame of its start-up, then 0.75 s at 60 frames a second.
    EXPECT_EQ(frames, 1 + 45);
    // Asserted, because the fixed indexes below would otherwise read past the end. The frame that
    // removes the marker is recorded too.
    ASSERT_EQ(looks.size(), 1u + 45u);

    const auto& risen = looks[15];  // 0.25 s after the start-up frame
    EXPECT_NEAR(risen.scale, 1.5f, 1e-4);
    EXPECT_NEAR(risen.position.y, 3.0f, 1e-4);
    EXPECT_NEAR(risen.color.a, 1.0f, 1e-6) << "the opacity holds during the rise";
    const auto& half = looks[30];  // halfway through the fade
    EXPECT_NEAR(half.color.a, 0.6f, 1e-3);
    EXPECT_NEAR(half.scale, 1.0f, 1e-3);
    EXPECT_NEAR(half.position.y, 3.0f, 1e-4) << "no more movement while it fades";
    const auto& last = looks.back();
    EXPECT_FLOAT_EQ(last.color.a, 0.2f) << "removed while still faintly visible";
    EXPECT_NEAR(last.scale, 0.5f, 1e-4);
    // Opacity is set back to 1 in a copy so that the comparison covers red, green and blue alone.
    EXPECT_EQ((Color{last.color.r, last.color.g, last.color.b, 1.0f}), white) << "only the opacity changes";
}

// The fade starts from the label's own opacity, not from 1: halfway between 0.5 and 0.2 is 0.35.
// The final loop allows a rise of one millionth for rounding.
TEST_F(PlusOneMarker, AHalfTransparentLabelFadesFromHalfToFaint) {
    std::vector<MarkerWatch::Look> looks;
    Plus1* marker = Marker(Vector3(0.0f), Color{1.0f, 0.8f, 0.0f, 0.5f}, &looks);
    FramesUntilGone(marker->gameObject());
    ASSERT_GE(looks.size(), 45u);
    EXPECT_NEAR(looks[15].color.a, 0.5f, 1e-6);
    EXPECT_NEAR(looks[30].color.a, 0.35f, 1e-3);
    EXPECT_FLOAT_EQ(looks.back().color.a, 0.2f);
    for (std::size_t i = 1; i < looks.size(); ++i) EXPECT_LE(looks[i].color.a, looks[i - 1].color.a + 1e-6f);
}

TEST_F(PlusOneMarker, SlowMotionStretchesItsLifeInRealTime) {
    // At half speed the 0.75 s of game time takes 1.5 s of real time, or 90 frames; the start-up
    // frame still counts once.
    Time::SetTimeScale(0.5f);
    Plus1* marker = Marker(Vector3(0.0f), Color{1.0f, 1.0f, 1.0f, 1.0f});
    EXPECT_EQ(FramesUntilGone(marker->gameObject()), 1 + 90) << "1.5 s of real time at half speed";
}

TEST_F(PlusOneMarker, TheSidewaysStepIsOneOfThreeAboutEquallyOften) {
    const int kMarkers = 300;
    std::vector<Plus1*> markers;
    for (int i = 0; i < kMarkers; ++i) markers.push_back(Marker(Vector3(0.0f, 0.0f, 2.0f * i), Color{}));
    // Twenty frames are the start-up and 19 more: past the 15 of the rise, so the step is
    // complete, and short of the 46 at which the pointers would go stale.
    for (int i = 0; i < 20; ++i) world.Step(1.0f / 60.0f);  // past the rise, before the end
    std::map<int, int> seen;
    for (Plus1* m : markers) {
        float x = m->transform()->position().x;
        // Rounds to the nearest multiple of 0.8; the next check then rejects an x that lies
        // between multiples.
        int step = static_cast<int>(std::lround(x / 0.8f));
        EXPECT_NEAR(x, 0.8f * step, 1e-4) << "never any other offset";
        EXPECT_NEAR(m->transform()->position().y, 1.0f, 1e-4);
        seen[step]++;
    }
    // Checked before the loop, because indexing the map adds a missing step with a count of 0.
    EXPECT_EQ(seen.size(), 3u);
    for (int step : {-1, 0, 1}) {
        // Each step is expected 100 times. A spread of 40 is nearly five standard deviations, yet
        // would still expose a step left out or strongly favoured.
        EXPECT_GT(seen[step], kMarkers / 3 - 40) << "step " << step;
        EXPECT_LT(seen[step], kMarkers / 3 + 40) << "step " << step;
    }
}

TEST_F(PlusOneMarker, WithoutALabelItSaysSoAndStays) {
    GameObject* o = GameObject::Create("PlusOne", scene);
    o->AddComponent<Plus1>();
    // Capturing begins after the component is added and still catches the error, because start-up
    // runs in the first frame. Sixty frames exceed a normal marker's 46, so reading the object
    // afterwards shows it was not removed.
    LogCapture log;
    for (int i = 0; i < 60; ++i) world.Step(1.0f / 60.0f);
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "Plus1: there is no label on the marker's object; the marker stays as it is."));
    EXPECT_EQ(o->transform()->localScale(), Vector3(1.0f));
}

}  // namespace
