// The sun and the air through EGL surfaceless: a box's shadow lies on the ground where
// the sun's direction puts it, and far things fade toward the horizon's colour.
#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/render/renderer.h"
#include "tests/engine/render/render_scene.h"

using namespace engine;
using test_support::RenderScene;
using test_support::Rgb;

namespace {

const Color kGround{0.8f, 0.8f, 0.8f, 1.0f};

int Brightness(const Rgb& c) { return c.r + c.g + c.b; }

float Distance(const Rgb& a, const Color& b) {
    const float dr = static_cast<float>(a.r) - b.r * 255.0f;
    const float dg = static_cast<float>(a.g) - b.g * 255.0f;
    const float db = static_cast<float>(a.b) - b.b * 255.0f;
    return std::sqrt(dr * dr + dg * dg + db * db);
}

// The Screen point of a world point, as the last frame saw it.
Vector2 OnScreen(const RenderScene& s, const Vector3& world) {
    Vector2 p{-1.0f};
    EXPECT_TRUE(s.renderer().WorldToScreenPoint(world, p));
    return p;
}

TEST(Lighting, ABoxsShadowFallsOnTheGroundAwayFromTheSun) {
    RenderScene s;
    REQUIRE_RENDERING(s);
    s.Mesh("Ground", "box", kGround, {0.0f, -0.5f, 10.0f}, {30.0f, 1.0f, 60.0f});
    MeshRendererBase* pillar =
        s.Mesh("Pillar", "box", {0.9f, 0.3f, 0.2f, 1.0f}, {0.0f, 1.5f, 8.0f}, {1.0f, 3.0f, 1.0f});
    s.Camera({0.0f, 12.0f, -2.0f}, {0.0f, 0.0f, 8.0f});

    // Where the sun's ray over the pillar's top meets the ground, and the same distance on
    // the sunny side.
    const Vector3 sun = Renderer::TowardsSun();
    ASSERT_GT(sun.y, 0.2f);
    const Vector3 top{0.0f, 3.0f, 8.0f};
    const Vector3 tip = top - sun * (top.y / sun.y);
    const Vector3 foot{0.0f, 0.0f, 8.0f};
    const Vector3 away = foot + (tip - foot) * 0.7f;  // well inside the shadow
    const Vector3 sunny = foot - (tip - foot) * 0.7f;
    ASSERT_GT(glm::length(tip - foot), 1.5f) << "the sun is low enough for a shadow longer than the box";

    s.Frame();
    const Rgb shaded = s.At(OnScreen(s, away).x, OnScreen(s, away).y);
    const Rgb lit = s.At(OnScreen(s, sunny).x, OnScreen(s, sunny).y);
    EXPECT_LT(Brightness(shaded) + 90, Brightness(lit))
        << "shade " << shaded << ", sunlit " << lit << "; picture: " << s.Save("shadow");
    // Beside the shadow, across the line to the sun, the ground is lit again.
    const Vector3 across = glm::normalize(glm::cross(tip - foot, kUp)) * 2.5f;
    const Vector3 beside = away + across;
    const Rgb side = s.At(OnScreen(s, beside).x, OnScreen(s, beside).y);
    EXPECT_LT(Brightness(shaded) + 90, Brightness(side))
        << "beside the shadow " << side << "; " << s.Save("shadow");

    // Without the box the same spot is as bright as the sunny side: the darkness was its shadow.
    pillar->SetEnabled(false);
    s.Draw();
    const Rgb bare = s.At(OnScreen(s, away).x, OnScreen(s, away).y);
    EXPECT_NEAR(Brightness(bare), Brightness(lit), 24) << s.Save("no-shadow");
}

// The map is drawn again only where it changed: a frame with nothing moved keeps the
// shadow, and a caster moved away leaves no shadow behind where it stood.
TEST(Lighting, AShadowStaysWithItsCasterFromFrameToFrame) {
    RenderScene s;
    REQUIRE_RENDERING(s);
    s.Mesh("Ground", "box", kGround, {0.0f, -0.5f, 10.0f}, {30.0f, 1.0f, 60.0f});
    MeshRendererBase* pillar =
        s.Mesh("Pillar", "box", {0.9f, 0.3f, 0.2f, 1.0f}, {-3.0f, 1.5f, 8.0f}, {1.0f, 3.0f, 1.0f});
    s.Camera({0.0f, 12.0f, -2.0f}, {0.0f, 0.0f, 8.0f});
    const Vector3 sun = Renderer::TowardsSun();
    // A point well inside the shadow of a pillar standing at `x`, and one on its sunny side.
    auto shade = [&](float x) {
        const Vector3 top{x, 3.0f, 8.0f};
        const Vector3 foot{x, 0.0f, 8.0f};
        return foot + (top - sun * (top.y / sun.y) - foot) * 0.7f;
    };
    auto brightness = [&](const Vector3& world) {
        const Vector2 p = OnScreen(s, world);
        return Brightness(s.At(p.x, p.y));
    };
    const Vector3 first = shade(-3.0f), second = shade(3.0f);
    const Vector3 sunny = first - (first - Vector3(-3.0f, 0.0f, 8.0f)) * 2.0f;

    s.Frame();
    const int lit = brightness(sunny);
    EXPECT_LT(brightness(first) + 90, lit) << s.Save("shadow-first");
    s.Draw();
    EXPECT_LT(brightness(first) + 90, lit)
        << "the same frame again keeps its shadow; " << s.Save("shadow-again");

    pillar->transform()->SetPosition({3.0f, 1.5f, 8.0f});
    s.Draw();
    EXPECT_NEAR(brightness(first), lit, 24) << "no shadow where the pillar was; " << s.Save("shadow-moved");
    EXPECT_LT(brightness(second) + 90, lit) << "its shadow where it is; " << s.Save("shadow-moved");
}

// The ground's large triangles look into the map only where a caster's shadow can fall on
// them: each of several casters far apart still shades the ground, and the ground between
// their shadows is as bright as where no caster stands at all.
TEST(Lighting, EveryShadowOfCastersFarApartFallsOnTheGround) {
    RenderScene s;
    REQUIRE_RENDERING(s);
    s.Mesh("Ground", "box", kGround, {0.0f, -0.5f, 10.0f}, {40.0f, 1.0f, 60.0f});
    const Vector3 feet[] = {{-3.0f, 0.0f, 3.0f}, {2.0f, 0.0f, 10.0f}, {-2.0f, 0.0f, 17.0f}};
    for (const Vector3& foot : feet)
        s.Mesh("Pillar", "box", {0.9f, 0.3f, 0.2f, 1.0f}, foot + Vector3(0.0f, 0.75f, 0.0f),
               {0.8f, 1.5f, 0.8f});
    s.Camera({0.0f, 14.0f, -6.0f}, {0.0f, 0.0f, 10.0f});
    const Vector3 sun = Renderer::TowardsSun();
    s.Frame();
    auto brightness = [&](const Vector3& world) {
        const Vector2 p = OnScreen(s, world);
        return Brightness(s.At(p.x, p.y));
    };
    const int open = brightness({3.0f, 0.0f, 4.0f});
    for (const Vector3& foot : feet) {
        SCOPED_TRACE(foot.z);
        const Vector3 top = foot + Vector3(0.0f, 1.5f, 0.0f);
        const Vector3 shade = foot + (top - sun * (top.y / sun.y) - foot) * 0.7f;
        EXPECT_LT(brightness(shade) + 90, open) << s.Save("shadows-apart");
    }
    EXPECT_NEAR(brightness({2.0f, 0.0f, 15.0f}), open, 24)
        << "between the shadows; " << s.Save("shadows-apart");
}

TEST(Lighting, FarThingsFadeTowardTheHorizonsColour) {
    RenderScene s;
    REQUIRE_RENDERING(s);
    const Color red{0.85f, 0.1f, 0.1f, 1.0f};
    // Two red walls straight ahead, one near and one far (made large enough to show).
    s.Mesh("Near", "box", red, {-3.0f, 1.5f, 15.0f}, {3.0f, 3.0f, 1.0f});
    s.Mesh("Far", "box", red, {40.0f, 20.0f, 280.0f}, {50.0f, 50.0f, 1.0f});
    s.Camera({0.0f, 1.5f, 0.0f}, {0.0f, 1.5f, 10.0f});
    s.Frame();

    const Vector2 nearAt = OnScreen(s, {-3.0f, 1.5f, 14.5f});
    const Vector2 farAt = OnScreen(s, {40.0f, 20.0f, 279.5f});
    const Rgb nearColor = s.At(nearAt.x, nearAt.y);
    const Rgb farColor = s.At(farAt.x, farAt.y);
    const Color fog = Renderer::FogColor();
    EXPECT_GT(nearColor.r, nearColor.g + 80)
        << "the near wall is plainly red " << nearColor << "; " << s.Save("fog");
    EXPECT_LT(Distance(farColor, fog), Distance(nearColor, fog) * 0.5f)
        << "near " << nearColor << ", far " << farColor << "; " << s.Save("fog");
    EXPECT_GT(farColor.b, farColor.r - 40) << "the far wall has lost most of its red " << farColor;
}

}  // namespace
