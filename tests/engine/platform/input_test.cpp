/*
 * Checks that fed input events stay out of sight until a world step latches them, and that the
 * latched state then holds until the next step. Each button or key changes at most once per frame,
 * so a quick press and release spreads over two frames. The Frames helper steps a world and
 * records what a reader would see. Input is static, and a new World clears what was held. Axes
 * work apart from this: they ask registered providers at once, with no step needed.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/input.h"

using namespace engine;

namespace {

// What a reader saw in each frame, as "D"own / "H"eld / "U"p letters.
struct Frames {
    World world;
    std::vector<std::string> pointer, space;

    void Step() {
        world.Step(1.0f / 60.0f);
        auto letters = [](bool d, bool h, bool u) {
            return std::string(d ? "D" : "") + (h ? "H" : "") + (u ? "U" : "");
        };
        // Reading after the step works because the latched state outlasts it. A press frame reads
        // "DH", as down and held are both true, while a release frame reads "U" alone.
        pointer.push_back(letters(Input::GetPointerDown(), Input::GetPointer(), Input::GetPointerUp()));
        space.push_back(letters(Input::GetKeyDown(Key::Space), Input::GetKey(Key::Space), Input::GetKeyUp(Key::Space)));
    }
};

using Seen = std::vector<std::string>;

TEST(InputLatch, PressAndReleaseBetweenTwoFramesGiveOneDownAndOneUpFrame) {
    Frames f;
    Input::FeedPointerDown(10, 20);
    EXPECT_FALSE(Input::GetPointerDown()) << "nothing counts before the frame latches it";
    Input::FeedPointerMove(15, 25);
    Input::FeedPointerUp(30, 40);
    // The first frame takes the press at (10, 20) and the move to (15, 25). The release is a
    // second change of the pointer, so it waits with its position (30, 40) for the next frame.
    f.Step();
    EXPECT_EQ(Input::pointerPosition(), Vector2(15, 25)) << "the release waits, the moves before it do not";
    f.Step();
    EXPECT_EQ(Input::pointerPosition(), Vector2(30, 40));
    f.Step();
    EXPECT_EQ(f.pointer, (Seen{"DH", "U", ""}));
}

TEST(InputLatch, StateStaysForTheWholeFrame) {
    Frames f;
    Input::FeedPointerDown(1, 1);
    f.Step();
    Input::FeedPointerUp(1, 1);  // fed mid-frame (after the input phase)
    EXPECT_TRUE(Input::GetPointerDown());
    EXPECT_TRUE(Input::GetPointer());
    f.Step();
    EXPECT_EQ(f.pointer, (Seen{"DH", "U"}));
}

TEST(InputLatch, HeldPointerAndKeysOverSeveralFrames) {
    Frames f;
    Input::FeedKeyDown(Key::Space);
    Input::FeedPointerDown(0, 0);
    f.Step();
    Input::FeedPointerMove(5, 0);
    f.Step();
    EXPECT_EQ(Input::pointerDelta(), Vector2(5, 0));
    Input::FeedKeyUp(Key::Space);
    Input::FeedKeyDown(Key::Space);  // a second change of the same key waits a frame
    Input::FeedKeyUp(Key::Space);
    // The three waiting key changes take a frame each, giving "U", "DH" and "U", and the sixth
    // frame is empty. The pointer stays held throughout, unaffected by the key's queue.
    f.Step();
    f.Step();
    f.Step();
    f.Step();
    EXPECT_EQ(f.pointer, (Seen{"DH", "H", "H", "H", "H", "H"}));
    EXPECT_EQ(f.space, (Seen{"DH", "H", "U", "DH", "U", ""}));
    EXPECT_FALSE(Input::GetKey(Key::Left));
}

TEST(InputLatch, TypedTextBelongsToOneFrame) {
    Frames f;
    Input::FeedText("ab");
    Input::FeedText("c");
    f.Step();
    EXPECT_EQ(Input::typedText(), "abc");
    f.Step();
    EXPECT_EQ(Input::typedText(), "");
}

TEST(InputLatch, ANewWorldStartsWithNothingHeld) {
    {
        Frames f;
        Input::FeedPointerDown(3, 3);
        Input::FeedKeyDown(Key::Left);
        f.Step();
        ASSERT_TRUE(Input::GetPointer());
    }
    // The first world is gone by now, but its press and key were never released; the new one must
    // not inherit them.
    Frames g;
    g.Step();
    EXPECT_FALSE(Input::GetPointer());
    EXPECT_FALSE(Input::GetKey(Key::Left));
}

TEST(InputAxis, ProvidersAnswerTheirAxesAndUnknownAxesReadZeroWithOneWarning) {
    World world;
    int id = Input::AddAxisProvider([](std::string_view name, float& value) {
        // Returning false says the axis is not this provider's, which is how a name ends up
        // unknown; true means value has been filled in.
        if (name != "Tilt") return false;
        value = 0.75f;
        return true;
    });
    EXPECT_FLOAT_EQ(Input::GetAxis("Tilt"), 0.75f);
    LogCapture capture;
    EXPECT_FLOAT_EQ(Input::GetAxis("Nonexistent"), 0.0f);
    // The second read of the same name checks that the warning is given once, not on each call, as
    // games read axes every frame.
    EXPECT_FLOAT_EQ(Input::GetAxis("Nonexistent"), 0.0f);
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "Input axis 'Nonexistent' is not set up; it reads 0."));
    EXPECT_EQ(capture.Count(LogLevel::Warning), 1);
    Input::RemoveAxisProvider(id);
    EXPECT_FLOAT_EQ(Input::GetAxis("Tilt"), 0.0f);
}

}  // namespace
