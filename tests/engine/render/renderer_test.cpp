// The renderer through EGL surfaceless: what lands on the screen, checked by pixels at
// known places.
#include "engine/render/renderer.h"

#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "tests/engine/render/render_scene.h"

using namespace engine;
using test_support::RenderScene;
using test_support::Rgb;

namespace {

const Color kGround{0.25f, 0.75f, 0.3f, 1.0f};
const Color kRunner{0.9f, 0.1f, 0.1f, 1.0f};

// A ground box, a red figure standing on it 6 units ahead, and a camera behind and above
// looking at the figure's chest, as a runner's follow camera does.
void BuildTrack(RenderScene& s) {
    s.Mesh("Ground", "box", kGround, {0.0f, -0.5f, 40.0f}, {12.0f, 1.0f, 100.0f});
    s.Mesh("Runner", "figure", kRunner, {0.0f, 0.0f, 6.0f}, Vector3(1.0f), /*skinned=*/true);
    s.Camera({0.0f, 2.0f, 0.0f}, {0.0f, 1.1f, 6.0f});
}

Rect Extent(const std::vector<Vector2>& points) {
    if (points.empty()) return {};
    Vector2 low = points.front(), high = points.front();
    for (const Vector2& p : points) {
        low = glm::min(low, p);
        high = glm::max(high, p);
    }
    return Rect::MinMax(low, high);
}

Vector2 Centroid(const std::vector<Vector2>& points) {
    Vector2 sum(0.0f);
    for (const Vector2& p : points) sum += p;
    return points.empty() ? sum : sum / static_cast<float>(points.size());
}

// Nothing in the world but a level camera: the sky alone, horizon colour below the middle
// deepening to blue at the top, row after row without a step or a gap.
TEST(Renderer, TheSkyDeepensSmoothlyFromTheHorizonToTheTop) {
    RenderScene s;
    REQUIRE_RENDERING(s);
    s.Camera({0.0f, 2.0f, 0.0f}, {0.0f, 2.0f, 10.0f});
    s.Frame();
    const float row = static_cast<float>(Screen::kDefaultHeight) / RenderScene::kHeight;
    const Rgb horizon = s.At(540, 100);
    EXPECT_TRUE(Near(horizon, {204, 230, 250}, 1)) << horizon << "; picture: " << s.Save("sky");
    EXPECT_TRUE(Near(s.At(540, 900), horizon, 0)) << "below the horizon's line, its colour";
    const Rgb top = s.At(540, Screen::kDefaultHeight - row * 0.5f);
    EXPECT_TRUE(Near(top, {77, 148, 235}, 3)) << top << "; picture: " << s.Save("sky");
    Rgb below = horizon;
    for (float y = 960.0f + row * 0.5f; y < Screen::kDefaultHeight; y += row) {
        const Rgb here = s.At(540, y);
        ASSERT_TRUE(Near(here, below, 1) && here.r <= below.r && here.g <= below.g && here.b <= below.b)
            << "at " << y << ": " << here << " after " << below << "; picture: " << s.Save("sky");
        EXPECT_TRUE(Near(s.At(20, y), here, 0) && Near(s.At(1060, y), here, 0)) << "a row is one colour";
        below = here;
    }
}

TEST(Renderer, SkyGroundFigureAndLabelLandWhereTheSceneSaysTheyAre) {
    RenderScene s;
    REQUIRE_RENDERING(s);
    BuildTrack(s);
    // A blue crate on the runner's right, up in the air: right and up in the picture too.
    s.Mesh("Crate", "box", {0.1f, 0.2f, 0.95f, 1.0f}, {1.6f, 2.3f, 8.0f}, Vector3(0.6f));
    GameObject* canvas = s.ScreenCanvas();
    auto* panel =
        s.Element("Panel", *canvas->transform(), {40, 1500, 600, 300})->gameObject()->AddComponent<Image>();
    panel->SetColor({0.1f, 0.2f, 0.8f, 1.0f});
    auto* title =
        s.Element("Title", *panel->transform(), {0, 0, 600, 150})->gameObject()->AddComponent<Label>();
    title->SetText("LEVEL 1");
    title->SetFontSize(110.0f);
    title->SetColor(Color::White());
    s.Frame();

    const Rgb top = s.At(540, 1900);
    EXPECT_GT(top.b, top.r + 60) << "sky blue at the top; picture: " << s.Save("track");
    EXPECT_GT(top.b, 180);
    const Rgb ground = s.At(540, 300);
    EXPECT_GT(ground.g, ground.r + 60) << "the ground below the figure; " << s.Save("track");
    EXPECT_GT(ground.g, ground.b + 60);

    // The figure stands in the middle of the picture, its body red.
    const std::vector<Vector2> red = s.Dominant(0);
    ASSERT_GT(red.size(), 200u) << s.Save("track");
    const Vector2 figure = Centroid(red);
    EXPECT_NEAR(figure.x, 540.0f, 40.0f);
    EXPECT_GT(figure.y, 500.0f);
    EXPECT_LT(figure.y, 1300.0f);
    const std::vector<Vector2> blue = s.Dominant(2);
    std::vector<Vector2> crate;
    for (const Vector2& p : blue)
        if (p.y < 1500.0f) crate.push_back(p);  // below the panel
    ASSERT_GT(crate.size(), 50u) << s.Save("track");
    EXPECT_GT(Centroid(crate).x, figure.x + 200.0f) << "the crate on the right";
    EXPECT_GT(Centroid(crate).y, figure.y + 150.0f) << "and higher up";
    Vector2 projected;
    ASSERT_TRUE(s.renderer().WorldToScreenPoint({1.6f, 2.3f, 8.0f}, projected));
    EXPECT_NEAR(projected.x, Centroid(crate).x, 25.0f) << "where the renderer says a world point lands";
    EXPECT_NEAR(projected.y, Centroid(crate).y, 25.0f);

    // The label's white letters lie inside its rectangle, on the blue panel, and nowhere
    // else on the panel.
    const Rgb white{255, 255, 255};
    EXPECT_GT(s.Count({60, 1510, 560, 130}, white, 40), 40) << s.Save("track");
    EXPECT_EQ(s.Count({60, 1660, 560, 130}, white, 40), 0)
        << "white only where the label is; " << s.Save("track");
    EXPECT_TRUE(test_support::Near(s.At(600, 1750), {26, 51, 204}, 3)) << s.At(600, 1750);
}

TEST(Renderer, ARagdolledFigureIsDrawnFromItsBones) {
    RenderScene s;
    REQUIRE_RENDERING(s);
    BuildTrack(s);
    GameObject* runner = engine::FindGameObject("Runner");
    ASSERT_NE(runner, nullptr);
    auto* animator = runner->AddComponent<Animator>();
    // Bones as a rig nests them, at the figure's joints.
    GameObject* hips = GameObject::Create("Hips", *runner->transform());
    hips->transform()->SetLocalPosition({0.0f, 0.95f, 0.0f});
    GameObject* spine = GameObject::Create("Spine", *hips->transform());
    spine->transform()->SetLocalPosition({0.0f, 0.08f, 0.0f});
    GameObject::Create("Head", *spine->transform())->transform()->SetLocalPosition({0.0f, 0.45f, 0.0f});
    s.Frame();
    const Vector2 standing = Centroid(s.Dominant(0));
    const Rect upright = Extent(s.Dominant(0));
    EXPECT_GT(upright.height, upright.width);

    // While the animator plays, the bones do not move the body.
    hips->transform()->SetPosition({1.5f, 0.95f, 6.0f});
    s.Draw();
    EXPECT_NEAR(Centroid(s.Dominant(0)).x, standing.x, 10.0f) << s.Save("animated");

    // Switched off (the ragdoll switch), the body follows its bones.
    animator->SetEnabled(false);
    s.Draw();
    const Vector2 moved = Centroid(s.Dominant(0));
    EXPECT_GT(moved.x, standing.x + 150.0f) << s.Save("ragdoll");
    hips->transform()->SetRotation(AngleAxis(90.0f, kForward));
    s.Draw();
    const Rect fallen = Extent(s.Dominant(0));
    EXPECT_GT(fallen.width, fallen.height * 1.5f)
        << "a body turned on its side lies across; " << s.Save("fallen");
}

}  // namespace
