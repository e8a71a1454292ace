// A label's outline through EGL surfaceless: white letters on a white plate vanish
// without one and read with one, the rim in the outline's colour round the letters.
#include <string>
#include <utility>
#include <vector>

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

// An outline is baked a letter at a time while its label is not fading, and drawn as the
// eight shifted copies while it is: a label a colour step short of opaque must look the
// same as the opaque one, at the sizes the HUD uses, down to where a letter spans a few
// pixels (drawn as copies either way).
TEST(LabelOutline, BakedOutlineLooksLikeItsCopies) {
    RenderScene s;
    REQUIRE_RENDERING(s);
    GameObject* canvas = s.ScreenCanvas();
    const Rect box{40, 700, 1000, 500};
    auto* plate = s.Element("Plate", *canvas->transform(), box)->gameObject()->AddComponent<Image>();
    plate->SetColor({0.35f, 0.6f, 0.92f, 1.0f});
    auto* label =
        s.Element("Level", *plate->transform(), {0, 0, 1000, 500})->gameObject()->AddComponent<Label>();
    label->SetAlignment(TextAlignment::Midline);
    label->SetOutlineColor({0.06f, 0.12f, 0.3f, 0.9f});
    const test_support::Rgb navy{15, 30, 77};
    // New letters each time: what is baked later reaches the GPU too.
    for (auto [size, text] : {std::pair{150.0f, "LEVEL 130 : 07"}, std::pair{90.0f, "GAME OVER 42"},
                              std::pair{36.0f, "RETRY 5 689"}}) {
        SCOPED_TRACE(size);
        label->SetText(text);
        label->SetFontSize(size);
        label->SetColor({1.0f, 1.0f, 1.0f, 254.0f / 255.0f});
        s.Frame();
        std::vector<test_support::Rgb> copies;
        const float step = 1080.0f / RenderScene::kWidth;
        for (float y = box.y; y < box.yMax(); y += step)
            for (float x = box.x; x < box.xMax(); x += step) copies.push_back(s.At(x, y));
        // The label's pixels: all that is not the plate.
        const int ink = static_cast<int>(copies.size()) - s.Count(box, {89, 153, 235}, 6);
        const std::string copiesPicture = s.Save("outline-copies");
        label->SetColor(Color::White());
        s.Frame();
        int apart = 0, far = 0;
        std::size_t i = 0;
        for (float y = box.y; y < box.yMax(); y += step)
            for (float x = box.x; x < box.xMax(); x += step, ++i) {
                const test_support::Rgb baked = s.At(x, y);
                if (!test_support::Near(baked, copies[i], 24)) ++apart;
                if (!test_support::Near(baked, copies[i], 96)) ++far;
            }
        EXPECT_GT(s.Count(box, navy, 60), size > 50.0f ? 100 : 0) << copiesPicture;
        // The two differ only here and there along the rim's outer edge.
        // The two differ only here and there along the rim's edges; a small label's filter
        // blurs its copies' edges more, and its bake's.
        const bool large = size > 100.0f;
        EXPECT_LT(apart, ink / (large ? 20 : 6)) << copiesPicture << " " << s.Save("outline-baked");
        EXPECT_LT(far, ink / (large ? 100 : 25)) << copiesPicture << " " << s.Save("outline-baked");
    }
}

}  // namespace
