/*
 * Drives the tweening service through a small world in fixed time steps and compares transforms,
 * recorded callbacks and log lines with values worked out by hand. A request is a set of named
 * arguments built by Hash and given to Tween::Start or to a shorthand such as Tween::MoveTo;
 * stepping the world then advances it. Callbacks are found by method name, so the receiving
 * component's type has to be registered before a tween can reach it, which the fixture does ahead
 * of each test. Expected frame counts depend on a tween's clock beginning in the step after the
 * request.
 */
#include "engine/tween/tween.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"
#include "engine/core/type_builder.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

// Records what the tweening service hands it by name.
class TweenReceiver : public Behaviour {
public:
    // Arguments in order of arrival. Tests use the sizes as call counts, so a callback without
    // parameters is recorded as well.
    std::vector<Value> taken;
    std::vector<Value> done;
    // Optional hook run from inside the on-complete call. The value is stored first, so the hook
    // already sees the current call counted in done.size().
    std::function<void(TweenReceiver&)> onDone;

    void Take(Value v) { taken.push_back(v); }
    void Done(Value v) {
        done.push_back(v);
        // Calling an empty std::function throws, and most tests set no hook.
        if (onDone) onDone(*this);
    }

    // The names given here are the ones requests use in "onupdate" and "oncomplete"; a renamed
    // method has to change in both places.
    static void Describe(TypeBuilder<TweenReceiver>& t) {
        t.Method("Take", &TweenReceiver::Take).Method("Done", &TweenReceiver::Done);
    }
};

// Starts one tween from its first Update, as game components do.
class TweenStarter : public Behaviour {
public:
    void Update() override {
        // Without this guard each Update would request another tween, and the object would keep
        // restarting from wherever it had got to.
        if (_started) return;
        _started = true;
        Tween::MoveTo(*gameObject(), Hash("x", 1.0f, "time", 0.2f, "easetype", EaseType::Linear));
    }

private:
    bool _started = false;
};

// Smallest difference between two angles in degrees, whatever range they are given in. For 350 and
// 5 the remainder is 345, and 360 - 345 gives 15; for 275 and -85 it is 0.
float AngleGap(float a, float b) {
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return std::min(d, 360.0f - d);
}

// A quaternion and its negative are the same rotation, hence the absolute value. The dot product
// is the cosine of half the angle between them, so the threshold accepts a difference of about
// 0.16 degrees.
bool SameRotation(const Quaternion& a, const Quaternion& b) {
    return std::fabs(glm::dot(a, b)) > 1.0f - 1e-6f;
}

struct TweenTest : ::testing::Test {
    World world;
    // Initialised from world, so it has to stay declared after it: members are initialised in the
    // order of their declaration.
    Scene& scene = world.CreateScene("Main");

    void SetUp() override {
        RegisterType<TweenReceiver, Behaviour>("Tests.TweenReceiver");
        RegisterType<TweenStarter, Behaviour>("Tests.TweenStarter");
    }

    GameObject* Make(const char* name, const Vector3& position = Vector3(0.0f)) {
        GameObject* go = GameObject::Create(name, scene);
        go->transform()->SetPosition(position);
        return go;
    }
    // Every step has the same length, so the total is count x seconds: Frames(9, 0.1f) advances
    // the world by 0.9 s.
    void Frames(int count, float seconds) {
        for (int i = 0; i < count; ++i) world.Step(seconds);
    }
};

// ---- every kind ----

float Gap(const Vector3& a, const Vector3& b) { return glm::length(a - b); }
// 0 for equal rotations, also when the two quaternions differ in sign, and 1 for rotations half a
// turn apart.
float Gap(const Quaternion& a, const Quaternion& b) { return 1.0f - std::fabs(glm::dot(a, b)); }

// One row of the table below. The arguments hold just what is particular to the kind; the test
// adds the time, the curve and the on-complete call, the same for all rows.
struct KindCase {
    const char* label;
    TweenKind kind;
    TweenArgs args;
    std::function<void(GameObject&)> prepare;
    // How far the property is from where the tween must end; 0 there.
    std::function<float(const GameObject&, const TweenReceiver&)> gap;
    float tolerance;    // 0: the end must be reached bit for bit
    bool awayOnTheWay;  // the gap is clearly open shortly before the end
};

// Each row runs for 0.9 s, where the tween must still be alive, then for one step more, where it
// must have ended, called back once and left its exact end value. Three further steps prove that
// nothing moves or calls afterwards.
TEST_F(TweenTest, EveryKindReachesItsEndExactlyAtItsTime) {
    // These values have no exact binary form, so a shake that adds an offset and takes it away
    // again could miss them by a rounding error. The tolerance of 0 in the shake and punch rows
    // forbids that.
    const Vector3 oddScale(1.1f, 0.7f, 1.3f);
    const KindCase cases[] = {
        {"move-to position", TweenKind::MoveTo, Hash("position", Vector3(1.0f, 2.0f, 3.0f)),
         [](GameObject&) {},
         [](const GameObject& g, const TweenReceiver&) {
             return Gap(g.transform()->position(), {1, 2, 3});
         },
         0.0f, true},
        {"move-to one axis", TweenKind::MoveTo, Hash("x", -2.5f),
         [](GameObject& g) {
             // The request names x alone, so 6 and 7 on the other axes must survive untouched.
             g.transform()->SetPosition({5.0f, 6.0f, 7.0f});
         },
         [](const GameObject& g, const TweenReceiver&) {
             return Gap(g.transform()->position(), {-2.5f, 6, 7});
         },
         0.0f, true},
        {"move-to local", TweenKind::MoveTo, Hash("position", Vector3(0.0f, 1.0f, 0.0f), "islocal", true),
         [](GameObject& g) {
             // The offset parent separates local from world space. If "islocal" were ignored, the
             // object would end at world (0, 1, 0), which is (-10, 1, 0) locally.
             GameObject* parent = GameObject::Create("Parent", *g.scene());
             parent->transform()->SetPosition({10.0f, 0.0f, 0.0f});
             g.transform()->SetParent(parent->transform(), false);
         },
         [](const GameObject& g, const TweenReceiver&) {
             return Gap(g.transform()->localPosition(), {0, 1, 0});
         },
         0.0f, true},
        {"move-by", TweenKind::MoveBy, Hash("y", 1.0f, "x", 0.8f),
         [](GameObject& g) {
             g.transform()->SetPosition({1.0f, 1.0f, 1.0f});
         },
         [](const GameObject& g, const TweenReceiver&) {
             // Written as the same sum the tween has to form, so both sides round alike and can be
             // compared with a tolerance of 0.
             return Gap(g.transform()->position(), Vector3(1.0f) + Vector3(0.8f, 1.0f, 0.0f));
         },
         0.0f, true},
        {"rotate-to", TweenKind::RotateTo, Hash("y", -85.0f), [](GameObject&) {},
         [](const GameObject& g, const TweenReceiver&) {
             return Gap(g.transform()->rotation(), EulerToQuaternion({0.0f, -85.0f, 0.0f}));
         },
         1e-6f, true},
        {"rotate-by", TweenKind::RotateBy, Hash("z", 90.0f),
         [](GameObject& g) {
             g.transform()->SetEulerAngles({0.0f, 30.0f, 0.0f});
         },
         [](const GameObject& g, const TweenReceiver&) {
             // The turn stands on the right of the start rotation, so it is about the object's own
             // axes and not the world's.
             return Gap(g.transform()->rotation(),
                        EulerToQuaternion({0.0f, 30.0f, 0.0f}) * AngleAxis(90.0f, kForward));
         },
         1e-6f, true},
        {"scale-to", TweenKind::ScaleTo, Hash("scale", Vector3(1.5f)), [](GameObject&) {},
         [](const GameObject& g, const TweenReceiver&) {
             return Gap(g.transform()->localScale(), Vector3(1.5f));
         },
         0.0f, true},
        {"value", TweenKind::ValueTo, Hash("from", 0.3f, "to", 0.2f, "onupdate", "Take"), [](GameObject&) {},
         [](const GameObject&, const TweenReceiver& r) {
             // No value yet, or one of another type, counts as far away. That also fails the final
             // check instead of reading a missing element.
             if (r.taken.empty() || !r.taken.back().IsFloat()) return 1.0f;
             return std::fabs(r.taken.back().AsFloat() - 0.2f);
         },
         0.0f, true},
        {"scale shake", TweenKind::ShakeScale, Hash("amount", Vector3(0.125f, 0.125f, 0.0f)),
         [&](GameObject& g) { g.transform()->SetLocalScale(oddScale); },
         [&](const GameObject& g, const TweenReceiver&) {
             return Gap(g.transform()->localScale(), oddScale);
         },
         0.0f, false},
        {"scale punch", TweenKind::PunchScale, Hash("amount", Vector3(1.2f)),
         [&](GameObject& g) { g.transform()->SetLocalScale(oddScale); },
         [&](const GameObject& g, const TweenReceiver&) {
             return Gap(g.transform()->localScale(), oddScale);
         },
         0.0f, false},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.label);
        GameObject* go = Make(c.label);
        auto* receiver = go->AddComponent<TweenReceiver>();
        c.prepare(*go);
        TweenArgs args = c.args;
        // The row is const, so the common keys go into a copy of its arguments.
        args.Set("time", 1.0f).Set("easetype", EaseType::Linear).Set("oncomplete", "Done");
        ASSERT_TRUE(Tween::Start(*go, c.kind, args));

        Frames(9, 0.1f);
        EXPECT_TRUE(receiver->done.empty()) << "0.9 s of 1 s";
        EXPECT_EQ(Tween::Count(*go), 1);
        // Shakes and punches return to their start, so shortly before the end they may already be
        // close to it. The other kinds have a clear gap left: the value tween, from 0.3 to 0.2, is
        // still 0.01 away at 0.9 s.
        if (c.awayOnTheWay) {
            EXPECT_GT(c.gap(*go, *receiver), 1e-3f);
        }
        world.Step(0.1f);
        EXPECT_EQ(receiver->done.size(), 1u);
        EXPECT_LE(c.gap(*go, *receiver), c.tolerance);
        EXPECT_EQ(Tween::Count(*go), 0);
        Frames(3, 0.1f);
        EXPECT_EQ(receiver->done.size(), 1u) << "a finished tween calls nothing more";
        EXPECT_LE(c.gap(*go, *receiver), c.tolerance);
        Destroy(go);
        // Destruction takes effect at the end of a step. A step of zero length completes it
        // without advancing any clock before the next row begins.
        world.Step(0.0f);
    }
}

TEST_F(TweenTest, CurvesShapeTheWayAtHalfTime) {
    struct Case {
        const char* ease;
        float expected;
    };
    // The factors follow from the standard curve formulas at 0.5: expo gives 1 - 2^-5 = 0.96875,
    // quad 0.5 x 0.5 = 0.25, and bounce 7.5625 x (0.5 - 1.5 / 2.75)^2 + 0.75 = 0.765625.
    const Case cases[] = {{"easeOutExpo", 0.96875f}, {"easeInQuad", 0.25f}, {"easeOutBounce", 0.765625f}};
    for (const Case& c : cases) {
        GameObject* go = Make(c.ease);
        Tween::MoveTo(*go, Hash("x", 2.0f, "time", 1.0f, "easetype", c.ease));
        Frames(5, 0.1f);
        EXPECT_NEAR(go->transform()->position().x, 2.0f * c.expected, 1e-5f) << c.ease;
    }
    GameObject* plain = Make("default");
    // Neither a time nor a curve is given, so the defaults decide how far it gets.
    Tween::MoveTo(*plain, Hash("x", 2.0f));
    Frames(5, 0.1f);
    EXPECT_NEAR(plain->transform()->position().x, 2.0f * 0.96875f, 1e-5f)
        << "ease out expo over 1 s by default";
    Frames(5, 0.1f);
    EXPECT_EQ(plain->transform()->position().x, 2.0f);
}

TEST_F(TweenTest, SpeedSetsTheTimeFromTheLengthOfTheChange) {
    struct Case {
        const char* label;
        TweenKind kind;
        TweenArgs args;
        float seconds;  // expected duration
        float frame;
    };
    // The duration is the length of the change divided by the speed. The offset (3, 4, 0) is 5
    // long and takes 1 s at speed 5. A turn by 360 degrees at 120 per second takes 3 s, although
    // it ends in the rotation it began with, so the angle asked for counts and not the difference
    // between the two ends.
    const Case cases[] = {
        {"distance", TweenKind::MoveTo, Hash("position", Vector3(3.0f, 4.0f, 0.0f), "speed", 5.0f), 1.0f,
         0.1f},
        {"only the named axis", TweenKind::MoveTo, Hash("y", 2.0f, "speed", 4.0f), 0.5f, 0.1f},
        {"offset in own space", TweenKind::MoveBy, Hash("z", 3.0f, "speed", 2.0f), 1.5f, 0.1f},
        {"scale change", TweenKind::ScaleTo, Hash("scale", Vector3(1.5f), "speed", 6.0f),
         std::sqrt(0.75f) / 6.0f, 0.01f},
        {"degrees", TweenKind::RotateTo, Hash("y", 90.0f, "speed", 45.0f), 2.0f, 0.1f},
        {"angle added", TweenKind::RotateBy, Hash("x", 360.0f, "speed", 120.0f), 3.0f, 0.1f},
        {"count down", TweenKind::ValueTo, Hash("from", 100, "to", 0, "speed", 25.0f, "onupdate", "Take"),
         4.0f, 0.1f},
        {"vector value", TweenKind::ValueTo,
         Hash("from", Vector3(0.0f), "to", Vector3(0.0f, 3.0f, 4.0f), "speed", 10.0f, "onupdate", "Take"),
         0.5f, 0.1f},
        {"speed wins over time", TweenKind::MoveTo, Hash("x", 1.0f, "speed", 2.0f, "time", 9.0f), 0.5f, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GameObject* go = Make(c.label);
        auto* receiver = go->AddComponent<TweenReceiver>();
        TweenArgs args = c.args;
        args.Set("oncomplete", "Done");
        ASSERT_TRUE(Tween::Start(*go, c.kind, args));
        // The number of the frame in which the end is reached. Subtracting 1e-4 stops a quotient
        // that rounds to a hair above 10 from becoming 11. The scale row needs 0.1443 s, so in
        // frames of 0.01 s it ends in the 15th.
        int frames = static_cast<int>(std::ceil(c.seconds / c.frame - 1e-4f));
        Frames(frames - 1, c.frame);
        EXPECT_TRUE(receiver->done.empty());
        world.Step(c.frame);
        EXPECT_EQ(receiver->done.size(), 1u);
    }
}

// The object is moved during the delay, to x = 0.5, to show which start value counts. Read at the
// request it would be 0, and half way would be 0.5; read at the end of the delay, half way to 1 is
// 0.75.
TEST_F(TweenTest, DelayComesFirstAndTheStartIsReadWhenItEnds) {
    GameObject* go = Make("A");
    auto* receiver = go->AddComponent<TweenReceiver>();
    Tween::MoveTo(*go,
                  Hash("x", 1.0f, "time", 1.0f, "delay", 0.5f, "easetype", "linear", "oncomplete", "Done"));
    Frames(3, 0.1f);
    EXPECT_EQ(go->transform()->position().x, 0.0f);
    go->transform()->SetPosition({0.5f, 0.0f, 0.0f});  // moved by something else while it waits
    Frames(2, 0.1f);
    EXPECT_EQ(go->transform()->position().x, 0.5f) << "the delay has just ended";
    Frames(5, 0.1f);
    EXPECT_NEAR(go->transform()->position().x, 0.75f, 1e-5f)
        << "half way from where it was when the delay ended";
    // Brings the clock to 1.4 s of the 1.5 s that delay and tween take together, so the single
    // step after it is the one that ends the tween.
    Frames(4, 0.1f);
    EXPECT_TRUE(receiver->done.empty());
    world.Step(0.1f);
    EXPECT_EQ(go->transform()->position().x, 1.0f);
    EXPECT_EQ(receiver->done.size(), 1u);
}

TEST_F(TweenTest, EndingDoesNotDependOnTheFrameSize) {
    // A 1 s tween after a 0.5 s delay ends in the first frame that reaches 1.5 s.
    const float frames[] = {0.1f, 0.25f, 0.3f, 1.0f / 60.0f, 0.07f};
    for (float frame : frames) {
        GameObject* go = Make("A");
        auto* receiver = go->AddComponent<TweenReceiver>();
        Tween::MoveTo(*go, Hash("x", 1.0f, "time", 1.0f, "delay", 0.5f, "oncomplete", "Done"));
        // Frames of 0.3 s need 5, frames of 0.07 s need 22, since 1.5 / 0.07 is 21.4. The small
        // deduction again absorbs rounding in the exact cases.
        int expectedFrames = static_cast<int>(std::ceil(1.5 / frame - 1e-4));
        int n = 0;
        // The cap ends the test with a failed count instead of hanging if the callback never
        // comes.
        while (receiver->done.empty() && n < 1000) {
            world.Step(frame);
            ++n;
        }
        EXPECT_EQ(n, expectedFrames) << "frames of " << frame << " s";
        EXPECT_EQ(go->transform()->position().x, 1.0f);
    }
}

// Frames of 0.3 s don't fit into a cycle of 1 s, so each restart has to carry over the time left.
// The fourth frame reaches 1.2 s and must show 0.2. If the rest were dropped, every cycle would
// take four frames and the 1001 frames would bring 250 calls instead of 300.
TEST_F(TweenTest, LoopRestartsFromTheStartValueAndKeepsItsPhase) {
    GameObject* go = Make("A");
    auto* receiver = go->AddComponent<TweenReceiver>();
    Tween::MoveTo(
        *go, Hash("x", 1.0f, "time", 1.0f, "easetype", "linear", "looptype", "loop", "oncomplete", "Done"));
    Frames(3, 0.3f);
    EXPECT_NEAR(go->transform()->position().x, 0.9f, 1e-5f);
    world.Step(0.3f);
    EXPECT_NEAR(go->transform()->position().x, 0.2f, 1e-5f) << "restarted from 0, carrying 0.2 s";
    EXPECT_EQ(receiver->done.size(), 1u) << "one call per cycle";
    Frames(997, 0.3f);  // 300.3 s in all
    EXPECT_NEAR(go->transform()->position().x, 0.3f, 1e-3f) << "no drift over 300 cycles";
    EXPECT_EQ(receiver->done.size(), 300u);
    EXPECT_EQ(Tween::Count(*go), 1) << "a loop never ends by itself";
}

TEST_F(TweenTest, PingPongGoesThereAndBack) {
    GameObject* go = Make("A");
    auto* receiver = go->AddComponent<TweenReceiver>();
    Tween::MoveTo(*go, Hash("x", 1.0f, "time", 1.0f, "easetype", "linear", "looptype", "pingPong",
                            "oncomplete", "Done"));
    // Four steps make one leg. The turns fall on the fourth and eighth step, where the position is
    // 1 and then 0, and the ninth step is already on the way out again.
    const float expected[] = {0.25f, 0.5f, 0.75f, 1.0f, 0.75f, 0.5f, 0.25f, 0.0f, 0.25f};
    for (float x : expected) {
        world.Step(0.25f);
        EXPECT_NEAR(go->transform()->position().x, x, 1e-5f);
    }
    EXPECT_EQ(receiver->done.size(), 2u) << "once at each turn";
}

// A pause or a delay holds the loop's count of legs with its clock: each turn still
// calls once, when the clock (not the wall) reaches it.
TEST_F(TweenTest, DelayedAndPausedPingPongCallsOnceAtEachTurnOfItsOwnClock) {
    GameObject* go = Make("A");
    auto* receiver = go->AddComponent<TweenReceiver>();
    Tween::MoveTo(*go, Hash("x", 1.0f, "time", 1.0f, "delay", 0.5f, "easetype", "linear", "looptype",
                            "pingPong", "oncomplete", "Done"));
    Frames(5, 0.25f);  // 0.5 s of delay, then 0.75 s
    EXPECT_NEAR(go->transform()->position().x, 0.75f, 1e-5f);
    EXPECT_TRUE(receiver->done.empty());
    Tween::Pause(*go);
    // 1.75 s of pause, long enough to cross turns if the service counted them by world time
    // instead of by the tween's own clock.
    Frames(7, 0.25f);
    Tween::Resume(*go);
    EXPECT_TRUE(receiver->done.empty()) << "the clock held at 0.75 s";
    world.Step(0.25f);
    EXPECT_EQ(go->transform()->position().x, 1.0f);
    EXPECT_EQ(receiver->done.size(), 1u) << "the first turn";
    Frames(3, 0.25f);
    EXPECT_EQ(receiver->done.size(), 1u);
    world.Step(0.25f);
    EXPECT_EQ(go->transform()->position().x, 0.0f);
    EXPECT_EQ(receiver->done.size(), 2u) << "back at the start";
    // The tween's clock goes from 2 s to 3.25 s. The third turn is at 3 s, and the quarter second
    // after it brings x back from 1 to 0.75.
    Frames(5, 0.25f);  // past the far end by a quarter
    EXPECT_NEAR(go->transform()->position().x, 0.75f, 1e-5f);
    EXPECT_EQ(receiver->done.size(), 3u);
}

// Frames longer than a leg, so the first frame of each new cycle already ends a leg.
TEST_F(TweenTest, PingPongOfLegsShorterThanAFrameCallsInEveryFrame) {
    GameObject* go = Make("A");
    auto* receiver = go->AddComponent<TweenReceiver>();
    Tween::MoveTo(*go, Hash("x", 1.0f, "time", 0.25f, "easetype", "linear", "looptype", "pingPong",
                            "oncomplete", "Done"));
    for (std::size_t frame = 1; frame <= 8; ++frame) {
        // Each frame covers 1.25 legs. The fourth goes from 3.75 to 5 legs and passes two ends at
        // once, yet one call is expected, so a frame brings a single call however many ends it
        // crosses. Both lengths are exact in binary, so rounding plays no part.
        world.Step(0.3125f);
        EXPECT_EQ(receiver->done.size(), frame);
    }
}

// Loops of many lengths under frames that never divide them: each leg's call comes in the
// frame whose clock passes the leg's end, neither a frame sooner nor a frame later.
TEST_F(TweenTest, LoopsCallInTheFrameTheirClockPassesEachLegsEnd) {
    const float durations[] = {0.05f, 0.37f, 1.0f, 2.9f, 7.3f};
    for (const char* loop : {"loop", "pingPong"}) {
        for (float duration : durations) {
            GameObject* go = Make("A");
            auto* receiver = go->AddComponent<TweenReceiver>();
            Tween::MoveTo(*go, Hash("x", 1.0f, "time", duration, "looptype", loop, "oncomplete", "Done"));
            const float step = 1.0f / 60.0f;
            // Kept in double so that the reference clock gathers next to no error of its own over
            // 1200 frames, which are 20 s.
            double elapsed = 0.0;
            for (int frame = 1; frame <= 1200; ++frame) {
                world.Step(step);
                elapsed += step;
                const double legs = elapsed / duration;
                // Within 0.1 ms of a leg's end, rounding decides which frame gets the call, so
                // that frame isn't judged; the next one is and would show a missing call. With
                // legs of 0.05 s, three frames make a leg, so every third frame is passed over.
                if (std::fabs(legs - std::round(legs)) * duration < 1e-4) continue;  // too close to call
                ASSERT_EQ(receiver->done.size(), static_cast<std::size_t>(std::floor(legs)))
                    << loop << " of " << duration << " s, frame " << frame;
            }
            // Loops don't end by themselves, so each one is removed before the next duration
            // starts.
            Destroy(go);
        }
    }
}

// Two equal tweens run side by side at a time scale of 0.05 and differ in "ignoretimescale" alone.
// Ten frames of 0.1 s are 1 s of real time, enough to finish the first, but 0.05 s of game time
// for the second.
TEST_F(TweenTest, RealTimeTweenKeepsItsPaceInSlowMotion) {
    GameObject* real = Make("Real");
    GameObject* scaled = Make("Scaled");
    auto* realReceiver = real->AddComponent<TweenReceiver>();
    auto* scaledReceiver = scaled->AddComponent<TweenReceiver>();
    Time::SetTimeScale(0.05f);
    Tween::ScaleTo(*real, Hash("scale", Vector3(2.0f), "time", 1.0f, "easetype", "linear", "ignoretimescale",
                               true, "oncomplete", "Done"));
    Tween::ScaleTo(*scaled,
                   Hash("scale", Vector3(2.0f), "time", 1.0f, "easetype", "linear", "oncomplete", "Done"));
    Frames(10, 0.1f);
    EXPECT_EQ(realReceiver->done.size(), 1u);
    EXPECT_EQ(real->transform()->localScale(), Vector3(2.0f));
    EXPECT_TRUE(scaledReceiver->done.empty());
    EXPECT_NEAR(scaled->transform()->localScale().x, 1.05f, 1e-4f) << "0.05 s of game time";
}

TEST_F(TweenTest, CallbacksGoByNameToTheirTargetsWithTheirArguments) {
    GameObject* mover = Make("Mover");
    GameObject* listener = Make("Listener");
    GameObject* boss = Make("Boss");
    auto* own = mover->AddComponent<TweenReceiver>();
    auto* other = listener->AddComponent<TweenReceiver>();
    // A target may be named by its object or by one of its components: the on-update call goes to
    // the listener itself, the on-complete call to the listener through its transform. The mover
    // has a receiver too, so a call that went to the default target would be noticed.
    Tween::MoveTo(*mover, Hash("x", 1.0f, "time", 0.3f, "onupdate", "Take", "onupdatetarget", listener,
                               "onupdateparams", "tick", "oncomplete", "Done", "oncompletetarget",
                               listener->transform(), "oncompleteparams", boss));
    Frames(3, 0.1f);
    ASSERT_EQ(other->taken.size(), 3u) << "one update per run";
    EXPECT_EQ(other->taken[0].AsString(), "tick");
    ASSERT_EQ(other->done.size(), 1u);
    EXPECT_EQ(other->done[0].AsObject(), boss) << "the argument, here a plain object reference";
    EXPECT_TRUE(own->taken.empty());
    EXPECT_TRUE(own->done.empty());

    // With no target given, the call must reach the mover's own receiver.
    Tween::MoveTo(*mover, Hash("x", 0.0f, "time", 0.1f, "oncomplete", "Done", "oncompleteparams", 7));
    world.Step(0.1f);
    ASSERT_EQ(own->done.size(), 1u) << "the tweened object is the default target";
    EXPECT_EQ(own->done[0].AsInt(), 7);
}

TEST_F(TweenTest, ValueTweenDeliversExactlyItsEndValueLast) {
    GameObject* go = Make("A");
    auto* receiver = go->AddComponent<TweenReceiver>();
    Tween::ValueTo(*go, Hash("from", 0.1f, "to", 0.7f, "time", 1.0f, "onupdate", "Take"));
    // 1.2 s for a tween of 1 s: updates at 0.3, 0.6 and 0.9 s, then a last one at the end. The
    // final value is compared without a tolerance, so it has to be the "to" value itself and not
    // 0.1 plus a rounded 0.6.
    Frames(4, 0.3f);
    ASSERT_EQ(receiver->taken.size(), 4u);
    EXPECT_NEAR(receiver->taken[0].AsFloat(), 0.1f + 0.6f * Ease(EaseType::EaseOutExpo, 0.3f), 1e-5f);
    EXPECT_EQ(receiver->taken.back().AsFloat(), 0.7f);

    receiver->taken.clear();
    const Vector3 offset(15.0f, 5.0f, 1.1f);
    Tween::ValueTo(*go, Hash("from", Vector3(0.3f, 2.0f, -7.0f), "to", offset, "time", 0.05f, "easetype",
                             "linear", "onupdate", "Take"));
    Frames(2, 1.0f / 60.0f);
    // 0.05 s is three frames of 1/60 s. The fourth frame must bring no further update, so three
    // values are expected from four frames.
    Frames(2, 1.0f / 60.0f);
    ASSERT_EQ(receiver->taken.size(), 3u);
    EXPECT_TRUE(receiver->taken[0].IsVector3());
    EXPECT_EQ(receiver->taken.back().AsVector3(), offset);
}

TEST_F(TweenTest, WholeNumberValueTweenCountsDownInRealTime) {
    GameObject* king = Make("King");
    auto* receiver = king->AddComponent<TweenReceiver>();
    Time::SetTimeScale(0.2f);
    // Integer ends make a tween that hands over integers. 100 points at 25 per second take 4 s, or
    // 40 frames of real time; under the time scale of 0.2 they would take 20 s.
    Tween::ValueTo(*king,
                   Hash("name", "HealthValue", "from", 100, "to", 0, "speed", 25.0f, "easetype", "linear",
                        "ignoretimescale", true, "onupdate", "Take", "onupdatetarget", king));
    Frames(40, 0.1f);
    ASSERT_EQ(receiver->taken.size(), 40u) << "4 s of real time";
    int previous = 100;
    for (const Value& v : receiver->taken) {
        ASSERT_TRUE(v.IsInt());
        // Rounding to whole numbers may repeat a value but must never let the count go up again.
        EXPECT_LE(v.AsInt(), previous);
        previous = v.AsInt();
    }
    // Index 19 is the twentieth update, at 2 s and so at half of the way.
    EXPECT_EQ(receiver->taken[19].AsInt(), 50);
    EXPECT_EQ(receiver->taken.back().AsInt(), 0);
    EXPECT_EQ(Tween::Count(*king), 0);
}

TEST_F(TweenTest, PauseHoldsOneObjectsTweensAndLeavesOthersRunning) {
    GameObject* paused = Make("Paused");
    GameObject* running = Make("Running");
    auto* pausedReceiver = paused->AddComponent<TweenReceiver>();
    auto* runningReceiver = running->AddComponent<TweenReceiver>();
    // Both objects get one tween that ends and one that loops, so the pause is tried on both
    // sorts.
    for (GameObject* go : {paused, running}) {
        Tween::MoveTo(*go, Hash("x", 1.0f, "time", 1.0f, "easetype", "linear", "oncomplete", "Done"));
        Tween::RotateBy(*go, Hash("y", 360.0f, "time", 1.0f, "looptype", "loop"));
    }
    Frames(3, 0.1f);
    Tween::Pause(*paused);
    Quaternion heldRotation = paused->transform()->rotation();
    // 2 s, in which the running object finishes its move while the paused one must not change at
    // all. Its rotation is compared exactly with the one read at the pause.
    Frames(20, 0.1f);
    EXPECT_NEAR(paused->transform()->position().x, 0.3f, 1e-5f);
    EXPECT_EQ(paused->transform()->rotation(), heldRotation);
    EXPECT_TRUE(pausedReceiver->done.empty());
    EXPECT_EQ(Tween::Count(*paused), 2) << "paused, not ended";
    EXPECT_EQ(running->transform()->position().x, 1.0f);
    EXPECT_EQ(runningReceiver->done.size(), 1u);

    // A pause holds the tweens that exist when it is called. This one is requested while the
    // object is still paused and runs to its end before Resume.
    Tween::MoveTo(*paused, Hash("y", 1.0f, "time", 0.5f));
    Frames(5, 0.1f);
    EXPECT_EQ(paused->transform()->position().y, 1.0f) << "a later request runs";

    Tween::Resume(*paused);
    Frames(7, 0.1f);
    EXPECT_EQ(paused->transform()->position().x, 1.0f) << "the remaining 0.7 s";
    EXPECT_EQ(pausedReceiver->done.size(), 1u);
}

TEST_F(TweenTest, StopEndsTweensWithoutCallbacks) {
    GameObject* go = Make("A");
    auto* receiver = go->AddComponent<TweenReceiver>();
    Tween::ValueTo(
        *go, Hash("name", "HealthValue", "from", 0.0f, "to", 1.0f, "onupdate", "Take", "oncomplete", "Done"));
    Tween::MoveTo(*go, Hash("x", 1.0f, "time", 0.5f, "oncomplete", "Done"));
    world.Step(0.1f);
    // Stopping by name ends just the tween that was given that "name". The move on the same object
    // goes on and makes the one on-complete call counted below.
    Tween::Stop(*go, "HealthValue");
    EXPECT_EQ(Tween::Count(*go), 1);
    receiver->taken.clear();
    Frames(10, 0.1f);
    EXPECT_TRUE(receiver->taken.empty());
    EXPECT_EQ(receiver->done.size(), 1u) << "only the move's";
    Tween::RotateBy(*go, Hash("z", 90.0f, "oncomplete", "Done"));
    // Without a name every tween of the object ends. The 12 frames after it go past the default
    // time of 1 s, so a rotation that had survived would have called back by then.
    Tween::Stop(*go);
    Frames(12, 0.1f);
    EXPECT_EQ(receiver->done.size(), 1u);
    EXPECT_EQ(Tween::Count(*go), 0);
}

TEST_F(TweenTest, DestroyedObjectsTweenEndsSilently) {
    GameObject* go = Make("A");
    GameObject* listener = Make("Listener");
    auto* receiver = listener->AddComponent<TweenReceiver>();
    Tween::MoveTo(*go, Hash("x", 1.0f, "time", 0.5f, "onupdate", "Take", "onupdatetarget", listener,
                            "oncomplete", "Done", "oncompletetarget", listener));
    // Collects log lines from here on, so a callback sent to or from a dead object would show up
    // as an error.
    LogCapture log;
    Frames(2, 0.1f);
    Destroy(go);  // at the end of the next frame, which still updates
    Frames(10, 0.1f);
    // Two updates before the request to destroy and one in the frame that still runs; none after
    // that.
    EXPECT_EQ(receiver->taken.size(), 3u);
    EXPECT_TRUE(receiver->done.empty());
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(TweenTest, CallbackWhoseTargetIsGoneIsDropped) {
    GameObject* go = Make("A");
    GameObject* listener = Make("Listener");
    listener->AddComponent<TweenReceiver>();
    Tween::MoveTo(*go, Hash("x", 1.0f, "time", 0.5f, "oncomplete", "Done", "oncompletetarget", listener));
    LogCapture log;
    // The listener is gone after the first frame, long before the move ends at 0.5 s, so the
    // on-complete call finds no target. The move must neither stop nor log an error for it.
    Destroy(listener);
    Frames(5, 0.1f);
    EXPECT_EQ(go->transform()->position().x, 1.0f) << "the tween itself runs on";
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(TweenTest, TweensOfAnUnloadedSceneEndSilently) {
    SceneManager::RegisterBuilder("TweenLevel", [](Scene& s) { GameObject::Create("Blade", s); });
    SceneManager::LoadScene("TweenLevel", LoadSceneMode::Additive);
    // A step of zero length lets the load finish, so the scene's objects can be found, without
    // using up tween time.
    world.Step(0.0f);
    GameObject* blade = FindGameObject("Blade");
    ASSERT_NE(blade, nullptr);
    // Made in the fixture's own scene, so it outlives the unloaded one and would record a callback
    // from the lost tween.
    GameObject* listener = Make("Listener");
    auto* receiver = listener->AddComponent<TweenReceiver>();
    Tween::MoveTo(*blade, Hash("x", 2.0f, "time", 0.5f, "oncomplete", "Done", "oncompletetarget", listener));
    world.Step(0.1f);
    LogCapture log;
    SceneManager::UnloadSceneAsync("TweenLevel");
    Frames(10, 0.1f);
    EXPECT_TRUE(receiver->done.empty());
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(TweenTest, InactiveObjectsTweenHoldsUntilItIsActiveAgain) {
    GameObject* go = Make("A");
    Tween::MoveTo(*go, Hash("x", 1.0f, "time", 1.0f, "easetype", "linear"));
    Frames(4, 0.1f);
    // The full second spent inactive must not count: x stays at 0.4 and the remaining 0.6 s are
    // run after the object is active again.
    go->SetActive(false);
    Frames(10, 0.1f);
    EXPECT_NEAR(go->transform()->position().x, 0.4f, 1e-5f);
    go->SetActive(true);
    Frames(6, 0.1f);
    EXPECT_EQ(go->transform()->position().x, 1.0f);
}

struct BadRequest {
    // Text rather than the enum, so that a kind that doesn't exist can be requested too.
    const char* kind;
    TweenArgs args;
    const char* message;  // part of the error line
};

// Every row is wrong in one respect and must give false, a single error line naming the key and
// the object, and no tween. The transform is then watched to be sure that nothing was started in
// part.
TEST_F(TweenTest, MalformedRequestIsLoggedWithItsKeyAndDropped) {
    GameObject* listener = Make("Listener");
    const BadRequest cases[] = {
        {"MoveTo", Hash("x", 1.0f, "time", "fast"), "\"time\" must be a number, not text \"fast\""},
        {"MoveTo", Hash("time", 1.0f), "no end value: give \"position\" or \"x\", \"y\", \"z\""},
        {"MoveBy", Hash("time", 1.0f), "no end value: give \"amount\""},
        {"MoveTo", Hash("x", 1.0f, "easetype", "easeSideways"),
         "\"easetype\" names no ease curve: \"easeSideways\""},
        {"RotateBy", Hash("y", 90.0f, "looptype", "forever"), "\"looptype\" names no loop kind: \"forever\""},
        {"ScaleTo", Hash("scale", 2.0f), "\"scale\" must be a vector, not float 2"},
        {"MoveTo", Hash("y", true), "\"y\" must be a number"},
        {"MoveTo", Hash("x", 1.0f, "ignoretimescale", 1), "\"ignoretimescale\" must be true or false"},
        {"MoveTo", Hash("x", 1.0f, "oncompletetarget", "Listener"), "\"oncompletetarget\" must be an object"},
        {"MoveTo", Hash("x", 1.0f, "oncomplete", 3), "\"oncomplete\" must be a text"},
        {"MoveTo", Hash("x", 1.0f, "time", -1.0f), "\"time\" must not be negative"},
        {"MoveTo", Hash("x", 1.0f, "speed", 0.0f), "\"speed\" must be above 0"},
        {"MoveTo", Hash("x", 1.0f, "delay", -0.5f), "\"delay\" must not be negative"},
        {"ValueTo", Hash("from", 0.0f, "onupdate", "Take"), "no end value: give \"to\""},
        {"ValueTo", Hash("to", 1.0f, "onupdate", "Take"), "no start value: give \"from\""},
        {"ValueTo", Hash("from", 0.0f, "to", Vector3(1.0f), "onupdate", "Take"),
         "\"to\" must be of the kind of \"from\""},
        {"ValueTo", Hash("from", "a", "to", 1.0f, "onupdate", "Take"),
         "\"from\" must be a number or a vector"},
        {"ValueTo", Hash("from", 0.0f, "to", 1.0f), "no \"onupdate\" method"},
        {"JumpTo", Hash("x", 1.0f), "unknown kind \"JumpTo\""},
    };
    for (const BadRequest& c : cases) {
        SCOPED_TRACE(c.message);
        GameObject* go = Make("Target");
        go->AddComponent<TweenReceiver>();
        LogCapture log;
        TweenArgs args = c.args;
        // The row that tests a wrong "oncompletetarget" keeps its own value, as replacing it would
        // repair the very request that has to be refused.
        if (!args.Has("oncompletetarget")) args.Set("oncompletetarget", listener);
        EXPECT_FALSE(Tween::Start(*go, c.kind, args));
        // An ASSERT, because the next line reads the first log entry in its failure text and needs
        // it to exist.
        ASSERT_EQ(log.Count(LogLevel::Error), 1);
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.message)) << log.lines()[0].message;
        EXPECT_TRUE(log.Contains(LogLevel::Error, "'Target'")) << "names the object";
        EXPECT_EQ(Tween::Count(*go), 0);
        // 1.2 s, longer than the default time, so a tween started by mistake would have moved or
        // scaled the object by now.
        Frames(12, 0.1f);
        EXPECT_EQ(go->transform()->position(), Vector3(0.0f));
        EXPECT_EQ(go->transform()->localScale(), Vector3(1.0f));
        Destroy(go);
    }
}

TEST_F(TweenTest, KeysNoKindUsesAreIgnoredAndKeysMatchInAnyCase) {
    GameObject* go = Make("A");
    LogCapture log;
    // Key names and the curve's name are accepted in any case. "path", "looktarget" and "from"
    // mean nothing to a move-to, so they are passed over without an error whatever type their
    // values have.
    EXPECT_TRUE(Tween::MoveTo(*go, Hash("X", 1.0f, "Time", 0.5f, "EaseType", "LINEAR", "path", 3,
                                        "looktarget", "nowhere", "from", Vector3(9.0f))));
    EXPECT_TRUE(Tween::Start(*go, "rotateby", Hash("y", 90.0f, "time", 0.5f)));
    Frames(5, 0.1f);
    EXPECT_EQ(go->transform()->position().x, 1.0f);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(TweenTest, RotateToTurnsOneAxisTheShortWayAndLeavesTheOtherTwo) {
    // The hammer: its z angle swings from -90 to 0 and back, the other angles stay.
    GameObject* hammer = Make("Hammer");
    // All three angles are set, so a tween that rebuilt the rotation from z alone would lose the
    // 10 and 20 degrees checked below.
    hammer->transform()->SetEulerAngles({10.0f, 20.0f, -90.0f});
    Tween::RotateTo(*hammer, Hash("z", 0.0f, "time", 1.0f, "easetype", "linear"));
    Frames(5, 0.1f);
    Vector3 half = hammer->transform()->eulerAngles();
    EXPECT_LT(AngleGap(half.z, -45.0f), 1e-3f) << "a quarter turn up, not three quarters down: " << half.z;
    EXPECT_LT(AngleGap(half.x, 10.0f), 1e-3f);
    EXPECT_LT(AngleGap(half.y, 20.0f), 1e-3f);
    Frames(5, 0.1f);
    EXPECT_TRUE(SameRotation(hammer->transform()->rotation(), EulerToQuaternion({10.0f, 20.0f, 0.0f})));

    Tween::RotateTo(*hammer, Hash("z", -90.0f, "time", 0.5f, "easetype", "linear"));
    // Half of the 0.5 s, so z is back at -45 on its way down.
    Frames(2, 0.125f);
    EXPECT_LT(AngleGap(hammer->transform()->eulerAngles().z, -45.0f), 1e-3f);
    Frames(2, 0.125f);
    EXPECT_TRUE(SameRotation(hammer->transform()->rotation(), EulerToQuaternion({10.0f, 20.0f, -90.0f})));
}

TEST_F(TweenTest, RotateByTurnsATiltedObjectAboutItsOwnAxes) {
    // One axis takes a shorter road than several; every road ends where the turn says.
    struct Case {
        const char* name;
        Vector3 angles;
    };
    const Case cases[] = {{"x", {120.0f, 0.0f, 0.0f}},
                          {"y", {0.0f, -200.0f, 0.0f}},
                          {"z", {0.0f, 0.0f, 75.0f}},
                          {"x and z", {30.0f, 0.0f, -60.0f}}};
    // A tilt about all three axes makes turning about the object's own axes differ from turning
    // about the world's.
    const Quaternion tilt = EulerToQuaternion({15.0f, 40.0f, -25.0f});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* go = Make("Turned");
        go->transform()->SetLocalRotation(tilt);
        Tween::RotateBy(*go, Hash("amount", c.angles, "time", 1.0f, "easetype", "linear"));
        Frames(4, 0.1f);
        // The angles themselves grow evenly, so -200 degrees about y stand at -80 after 0.4 s. A
        // blend between the two end rotations would take the shorter way round instead, through
        // +160, and be at +64.
        EXPECT_TRUE(SameRotation(go->transform()->rotation(), tilt * EulerToQuaternion(c.angles * 0.4f)));
        Frames(6, 0.1f);
        EXPECT_TRUE(SameRotation(go->transform()->rotation(), tilt * EulerToQuaternion(c.angles)));
        // A rotation built up by products can drift from unit length, which would distort whatever
        // is turned with it.
        EXPECT_NEAR(glm::length(go->transform()->localRotation()), 1.0f, 1e-6f);
    }
}

TEST_F(TweenTest, RotateToTurnsTheYawOfATiltedCamera) {
    GameObject* camera = Make("Camera");
    camera->transform()->SetEulerAngles({25.0f, 170.0f, 0.0f});
    // -85 is the same heading as 275, which lies 105 degrees above 170. Half of that gives 222.5;
    // the other way round would be 255 degrees.
    Tween::RotateTo(*camera, Hash("y", -85.0f, "time", 0.2f, "easetype", "linear"));
    Frames(1, 0.1f);
    EXPECT_LT(AngleGap(camera->transform()->eulerAngles().y, 222.5f), 1e-3f) << "170 to 275 the short way";
    Frames(1, 0.1f);
    Vector3 angles = camera->transform()->eulerAngles();
    EXPECT_LT(AngleGap(angles.y, -85.0f), 1e-3f);
    EXPECT_LT(AngleGap(angles.x, 25.0f), 1e-3f);
    EXPECT_LT(AngleGap(angles.z, 0.0f), 1e-3f);
}

TEST_F(TweenTest, MoveByGoesAlongTheObjectsOwnAxesAsTheyWereAtTheStart) {
    GameObject* go = Make("A", {1.0f, 0.0f, 0.0f});
    go->transform()->SetEulerAngles({0.0f, 90.0f, 0.0f});  // facing +x
    // Yawed by 90 degrees, the object's own z axis points along world x, so the 2 units lead from
    // x = 1 to x = 3.
    Tween::MoveBy(*go, Hash("z", 2.0f, "time", 1.0f, "easetype", "linear"));
    Frames(5, 0.1f);
    EXPECT_NEAR(go->transform()->position().x, 2.0f, 1e-5f);
    // If the offset were turned by the current rotation instead of the first one, the second half
    // would go along world z.
    go->transform()->SetEulerAngles({0.0f, 0.0f, 0.0f});  // turning later changes nothing
    Frames(5, 0.1f);
    Vector3 p = go->transform()->position();
    EXPECT_NEAR(p.x, 3.0f, 1e-5f);
    EXPECT_NEAR(p.y, 0.0f, 1e-5f);
    EXPECT_NEAR(p.z, 0.0f, 1e-5f);
}

TEST_F(TweenTest, AddingKindsCombineWithOtherMotion) {
    // A move-by adds its offset to a move-to of another axis on the same object, and keeps
    // what the move-to did after the move-to has ended.
    GameObject* go = Make("A");
    Tween::MoveTo(*go, Hash("x", 4.0f, "time", 0.5f, "easetype", "linear"));
    // Both tweens write the position of one object. The move-by has to add its progress to what it
    // finds; if it wrote its own start plus an offset, it would pull x back to 0.
    Tween::MoveBy(*go, Hash("y", 2.0f, "time", 1.0f, "easetype", "linear"));
    Frames(5, 0.1f);
    EXPECT_EQ(go->transform()->position().x, 4.0f);
    EXPECT_NEAR(go->transform()->position().y, 1.0f, 1e-5f);
    Frames(5, 0.1f);
    Vector3 p = go->transform()->position();
    EXPECT_EQ(p.x, 4.0f);
    EXPECT_NEAR(p.y, 2.0f, 1e-5f);
    EXPECT_EQ(p.z, 0.0f);
}

TEST_F(TweenTest, ShakeAndPunchEndExactlyWhereTheyBegan) {
    const Vector3 start(1.25f, 0.75f, 2.0f);
    for (TweenKind kind : {TweenKind::ShakeScale, TweenKind::PunchScale}) {
        SCOPED_TRACE(TweenKindName(kind));
        GameObject* go = Make("A");
        go->transform()->SetLocalScale(start);
        Tween::Start(*go, kind, Hash("amount", Vector3(1.0f, 1.0f, 0.0f), "time", 0.5f));
        float widest = 0.0f;
        // Eight steps of 0.07 s make 0.56 s and so go past the end at 0.5 s. The widest change is
        // recorded on the way, because a tween that did nothing would also end at its start.
        for (int i = 0; i < 8; ++i) {
            world.Step(0.07f);
            widest = std::max(widest, glm::length(go->transform()->localScale() - start));
            EXPECT_EQ(go->transform()->localScale().z, 2.0f) << "no amount on z";
        }
        EXPECT_GT(widest, 0.05f) << "it did move";
        EXPECT_EQ(go->transform()->localScale(), start);
    }
}

TEST_F(TweenTest, OverlappingShakesSettleOnTheFirstStart) {
    // Coins arriving one after another shake the same destination.
    GameObject* go = Make("Destination");
    const Vector3 start(1.0f, 1.0f, 1.0f);
    // A shake lasts three frames and a new one starts every frame, so later ones begin while the
    // scale is still off. Taking that scale as their resting value would leave the object settled
    // in the wrong size.
    for (int coin = 0; coin < 5; ++coin) {
        Tween::ShakeScale(*go, Hash("amount", Vector3(0.125f, 0.125f, 0.0f), "time", 0.05f));
        world.Step(1.0f / 60.0f);
    }
    Frames(10, 1.0f / 60.0f);
    EXPECT_LT(glm::length(go->transform()->localScale() - start), 1e-5f);
}

TEST_F(TweenTest, SpinAndSlideOnOneObjectAreIndependent) {
    GameObject* blade = Make("Blade", {2.0f, 0.0f, 0.0f});
    Tween::RotateBy(*blade, Hash("z", 360.0f, "time", 1.3f, "easetype", "linear", "looptype", "loop"));
    Tween::MoveTo(*blade, Hash("x", -2.0f, "time", 2.0f, "easetype", "linear"));
    Frames(20, 0.1f);
    EXPECT_EQ(blade->transform()->position().x, -2.0f);
    // 2 s are 1.538 turns of 1.3 s each, so the blade stands at 0.538 x 360, about 194 degrees.
    float spun = 360.0f * std::fmod(2.0f / 1.3f, 1.0f);
    EXPECT_TRUE(SameRotation(blade->transform()->rotation(), AngleAxis(spun, kForward)));
    // The slide has ended and the endless spin is the one left.
    EXPECT_EQ(Tween::Count(*blade), 1);
}

TEST_F(TweenTest, RequestFromACallbackStartsCountingInTheNextFrame) {
    // The disc's slide: each leg's on-complete requests the next leg.
    GameObject* blade = Make("Blade", {2.0f, 0.0f, 0.0f});
    auto* disc = blade->AddComponent<TweenReceiver>();
    disc->onDone = [](TweenReceiver& r) {
        // The call that is being handled is already counted, so the first, third and later odd
        // ones send the blade to 2 and the even ones back to -2.
        float target = r.done.size() % 2 == 1 ? 2.0f : -2.0f;
        Tween::MoveTo(*r.gameObject(),
                      Hash("x", target, "time", 2.0f, "easetype", "linear", "oncomplete", "Done"));
    };
    Tween::MoveTo(*blade, Hash("x", -2.0f, "time", 2.0f, "easetype", "linear", "oncomplete", "Done"));
    Frames(20, 0.1f);
    EXPECT_EQ(disc->done.size(), 1u);
    // The next leg was requested inside this same frame and must not have moved the blade yet.
    EXPECT_EQ(blade->transform()->position().x, -2.0f);
    // 19 of the second leg's 20 frames. If the requesting frame had counted, the second call would
    // already be here.
    Frames(19, 0.1f);
    EXPECT_EQ(disc->done.size(), 1u);
    world.Step(0.1f);
    EXPECT_EQ(disc->done.size(), 2u);
    EXPECT_EQ(blade->transform()->position().x, 2.0f);
}

TEST_F(TweenTest, RequestInUpdateCountsFromTheNextFrame) {
    GameObject* go = Make("A");
    // The component requests its tween from Update, in the middle of a step. If that step counted,
    // x would be 0.5 after it instead of 0, and the move would end one frame early.
    go->AddComponent<TweenStarter>();
    world.Step(0.1f);  // Update requests a 0.2 s tween
    EXPECT_EQ(go->transform()->position().x, 0.0f);
    world.Step(0.1f);
    EXPECT_NEAR(go->transform()->position().x, 0.5f, 1e-5f);
    world.Step(0.1f);
    EXPECT_EQ(go->transform()->position().x, 1.0f);
}

}  // namespace
