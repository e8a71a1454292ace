// A label's outline through EGL surfaceless: white letters on a white plate vanish
// without one and read with one, the rim in the outline's colour round the letters.
#include <gtest/gtest.h>

#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "tests/engine/render/render_scene.h"

using namespace engine;
using test_support::RenderScene;

namespace {

TEST(LabelOutline, WhiteLettersOnWhiteReadOnlyWithTheirOutline) {
    RenderScene s;
    REQUIRE_RENDERING(s);
    GameObject* canvas = s.ScreenCanvas();
    const Rect box{90, 800, 900, 300};
    auto* plate = s.Element("Plate", *canvas->transform(), box)->gameObject()->AddComponent<Image>();
    plate->SetColor(Color::White());
    auto* label =
        s.Element("Count", *plate->transform(), {0, 0, 900, 300})->gameObject()->AddComponent<Label>();
    label->SetText("130");
    label->SetFontSize(200.0f);
    label->SetAlignment(TextAlignment::Midline);
    label->SetColor(Color::White());
    s.Frame();
    const test_support::Rgb navy{15, 30, 77};
    EXPECT_EQ(s.Count(box, navy, 40), 0) << "no outline: nothing but white; " << s.Save("no-outline");

    label->SetOutlineColor({0.06f, 0.12f, 0.3f, 1.0f});
    s.Frame();
    const int rim = s.Count(box, navy, 40);
    EXPECT_GT(rim, 150) << s.Save("outline");
    // The rim hugs the letters: nothing of it beside the text, at the plate's ends.
    EXPECT_EQ(s.Count({box.x, box.y, 120, box.height}, navy, 40), 0) << s.Save("outline");
    EXPECT_EQ(s.Count({box.xMax() - 120, box.y, 120, box.height}, navy, 40), 0);
    // And the letters themselves stay white inside it.
    EXPECT_GT(s.Count(box, {255, 255, 255}, 10), rim);
}

}  // namespace
