// Label layout with DejaVu Sans: alignment in the rectangle, word wrap, rich text tags.
#include "engine/render/font.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"

using namespace engine;

namespace {

class FontTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no layout test runs on a font
    // that did not load.
    void SetUp() override {
        ASSERT_TRUE(font.Load()) << "the font of fonts-dejavu-core is needed at " << kDefaultFontPath;
    }
    // The bounds of the laid-out quads, grown from inverted extremes so that the first quad sets
    // both corners. With no quads the corners stay inverted, so callers must pass text that draws
    // something.
    static Rect Ink(const std::vector<GlyphQuad>& quads) {
        Vector2 low(1e9f), high(-1e9f);
        for (const GlyphQuad& q : quads) {
            low = glm::min(low, q.rect.min());
            high = glm::max(high, q.rect.max());
        }
        return Rect::MinMax(low, high);
    }
    Font font;
};

TEST_F(FontTest, TextSitsWhereItsAlignmentSays) {
    const Rect box{100.0f, 200.0f, 800.0f, 300.0f};
    struct Case {
        TextAlignment alignment;
        int horizontal;  // -1 left, 0 centre, 1 right
        int vertical;    // -1 bottom, 0 middle, 1 top
    };
    const Case cases[] = {
        {TextAlignment::TopLeft, -1, 1},     {TextAlignment::Top, 0, 1},
        {TextAlignment::TopRight, 1, 1},     {TextAlignment::Left, -1, 0},
        {TextAlignment::Center, 0, 0},       {TextAlignment::Right, 1, 0},
        {TextAlignment::BottomLeft, -1, -1}, {TextAlignment::Bottom, 0, -1},
        {TextAlignment::BottomRight, 1, -1}, {TextAlignment::Midline, 0, 0},
    };
    // The box spans x 100 to 900 and y 200 to 500, with y pointing up, so Top is compared with
    // yMax. The text must stay within the sides for each alignment, give or take 5; the wider
    // tolerances below allow for the room a line box leaves round its letters.
    for (const Case& c : cases) {
        const Rect ink = Ink(font.Layout("Level 12", 60.0f, box, c.alignment, Color::White()));
        const std::string name = "alignment " + std::to_string(static_cast<int>(c.alignment));
        EXPECT_GE(ink.xMin(), box.xMin() - 5.0f) << name;
        EXPECT_LE(ink.xMax(), box.xMax() + 5.0f) << name;
        if (c.horizontal < 0) {
            EXPECT_NEAR(ink.xMin(), box.xMin(), 10.0f) << name;
        }
        if (c.horizontal > 0) {
            EXPECT_NEAR(ink.xMax(), box.xMax(), 10.0f) << name;
        }
        if (c.horizontal == 0) {
            EXPECT_NEAR(ink.center().x, box.center().x, 6.0f) << name;
        }
        if (c.vertical > 0) {
            EXPECT_NEAR(ink.yMax(), box.yMax(), 20.0f) << name;
        }
        if (c.vertical < 0) {
            EXPECT_NEAR(ink.yMin(), box.yMin(), 20.0f) << name;
        }
        if (c.vertical == 0) {
            EXPECT_NEAR(ink.center().y, box.center().y, 12.0f) << name;
        }
    }
    // Midline centres the ink itself: exactly, unlike the line box.
    const Rect mid = Ink(font.Layout("10", 60.0f, box, TextAlignment::Midline, Color::White()));
    // Half a unit here against 12 in the loop: digits have no descenders, so centring the line box
    // instead would leave their ink off the middle.
    EXPECT_NEAR(mid.center().y, box.center().y, 0.5f);
}

TEST_F(FontTest, LongTextWrapsAtSpacesInsideTheWidth) {
    const Rect narrow{0.0f, 0.0f, 200.0f, 1000.0f};  // two words a line
    const auto quads =
        font.Layout("tap tap tap tap tap tap", 50.0f, narrow, TextAlignment::TopLeft, Color::White());
    const Rect ink = Ink(quads);
    EXPECT_LE(ink.xMax(), narrow.xMax() + 1.0f);
    // Three lines of ink are less than three line heights tall, because the space above the first
    // line's letters and below the last's holds no ink. Two line advances plus one line's letters
    // therefore fall between 2 and 3 line heights.
    EXPECT_GT(ink.height, 2.0f * font.LineHeight(50.0f)) << "three lines";
    EXPECT_LT(ink.height, 3.0f * font.LineHeight(50.0f));
    EXPECT_EQ(quads.size(), 18u) << "every letter drawn, no space";
}

TEST_F(FontTest, RichTextTagsColourAndSizeTheirLetters) {
    const Rect box{0.0f, 0.0f, 1000.0f, 200.0f};
    const Color red{1, 0, 0, 1};
    // The quads come in text order: 0 is a, 1 is b, 2 is c, and 3 and 4 are the two copies of d.
    // The checks below rely on these indices.
    const auto quads = font.Layout("a<color=#FF0000>b</color><size=120>c</size><b>d</b>", 40.0f, box,
                                   TextAlignment::Left, Color::White());
    ASSERT_EQ(quads.size(), 5u) << "a, b, c and d twice for bold; the tags are not drawn";
    EXPECT_EQ(quads[0].color, Color::White());
    EXPECT_EQ(quads[1].color, red);
    // White again after the red b, which shows that the closing tag restores the label's own
    // colour.
    EXPECT_EQ(quads[2].color, Color::White());
    // Size 120 is three times the label's 40, and a and c are of similar height, so asking for
    // more than double leaves room for the difference in their shapes.
    EXPECT_GT(quads[2].rect.height, quads[0].rect.height * 2.0f) << "<size> letters are bigger";
    EXPECT_NEAR(quads[3].rect.width, quads[4].rect.width, 1e-4f);
    EXPECT_GT(quads[4].rect.x, quads[3].rect.x) << "bold draws a letter twice, a little apart";
    // The nine characters of the tag plus a and b make 11 quads; the two spaces draw none.
    EXPECT_EQ(font.Layout("a <unknown> b", 40.0f, box, TextAlignment::Left, Color::White()).size(), 11u)
        << "an unknown tag is text";
}

// The page packs the face cut to the atlas's characters: every letter a label can show must
// come out of it exactly as out of the whole face, or the phone shows other words than
// the desktop.
TEST(Font, TheCutFaceOfThePageDrawsEveryLetterAsTheWholeFace) {
    Font whole, cut;
    ASSERT_TRUE(whole.Load());
    ASSERT_TRUE(cut.Load(CROWNRUN_CUT_FONT));
    // Appends one code point as UTF-8 in one to three bytes, which is enough for values below
    // 0x10000. For example 0x2605 becomes E2 98 85: the top four bits, then two groups of six.
    auto utf8 = [](std::string& out, std::uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            // Two bytes carry five and six bits: 0xD7 becomes C3 97.
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    };
    std::string everything;
    // Starts after the space and runs to 0x27FF, which takes in the arrow (0x2192) and the star
    // (0x2605) used in the text below.
    for (std::uint32_t cp = 0x21; cp < 0x2800; ++cp)
        if (cp < 0xD800) utf8(everything, cp);
    // The two lists are compared with each other and not with an empty one, since a character that
    // the whole face lacks too is no loss from the cut.
    EXPECT_EQ(cut.MissingCharacters(everything), whole.MissingCharacters(everything))
        << "the cut face lacks a letter the atlas bakes from the whole face";
    // The same atlas contents are also what gives meaning to the uv comparison below: equal
    // coordinates then pick out equal pixels.
    EXPECT_EQ(cut.atlas(), whole.atlas()) << "the baked letters differ";

    // Kerned pairs, accents and the symbols of the game's labels, laid out alike.
    const std::string text = "AVATAR To Wa LEVEL 12 \u00c9t\u00e9 \u00d7 \u2605 \u2192 +1 FPS: 60";
    const Rect box{0.0f, 0.0f, 2000.0f, 200.0f};
    const auto a = whole.Layout(text, 48.0f, box, TextAlignment::Left, Color::White());
    const auto b = cut.Layout(text, 48.0f, box, TextAlignment::Left, Color::White());
    // Fatal on a mismatch, because the loop indexes both lists by the size of the first.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Compared exactly, with no tolerance: a kerning pair lost in the cut would shift the
        // letters that follow it.
        EXPECT_EQ(a[i].rect.x, b[i].rect.x) << "letter " << i;
        EXPECT_EQ(a[i].rect.width, b[i].rect.width) << "letter " << i;
        EXPECT_EQ(a[i].uv, b[i].uv) << "letter " << i;
    }
}

TEST(Font, AMissingFileDrawsNothingAndSaysWhichFile) {
    // Must be alive before Load is called, so that the error logged there is captured.
    LogCapture log;
    Font font;
    EXPECT_FALSE(font.Load("/nonexistent/font.ttf"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Font '/nonexistent/font.ttf' can't be read"));
    // A font whose load failed can still be asked for a layout and answers with no quads, so a
    // label using it draws nothing.
    EXPECT_TRUE(font.Layout("hello", 40.0f, {0, 0, 100, 100}, TextAlignment::Center, Color::White()).empty());
}

}  // namespace
