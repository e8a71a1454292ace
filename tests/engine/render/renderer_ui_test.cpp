// What the renderer makes of the UI and the effects: filled images, sprites, a panel
// with its button, world-space badges, particles, house ads, camera shake.
#include <gtest/gtest.h>

#include "engine/fx/particle_system.h"
#include "engine/platform/ads.h"
#include "engine/platform/camera_shake.h"
#include "engine/render/house_ad_layout.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "tests/engine/render/render_scene.h"

using namespace engine;
using test_support::Near;
using test_support::RenderScene;
using test_support::Rgb;

namespace {

// Components run from 0 to 1 and 0.5 x 255 is 127.5, so the pixel to expect is 128 in green. The
// comparisons allow a difference of 3.
const Color kFill{1.0f, 0.5f, 0.0f, 1.0f};
const Rgb kFillRgb{255, 128, 0};
const Color kBack{0.0f, 0.0f, 0.0f, 1.0f};
const Rgb kBackRgb{0, 0, 0};

// For each edge the image can fill from, one point inside the fill, one outside it and the covered
// share are read back from the drawn picture. Two points alone would let a fill of the wrong size
// pass.
TEST(RendererUi, AFilledImageShowsOnlyItsFill) {
    struct Case {
        const char* name;
        Image::FillMethod method;
        // 0 starts the fill at the left or bottom edge, 1 at the right or top one. Since y grows
        // upwards, 30 % of 600 from the bottom covers y from 660 to 840, and from the top y from
        // 1080 to 1260.
        int origin;
        Vector2 filledPoint;  // inside the fill
        Vector2 emptyPoint;   // in the rest of the rectangle
    };
    // A 600 x 600 image at (240, 660), filled to 30 %.
    const Case cases[] = {
        {"from the left", Image::FillMethod::Horizontal, 0, {300, 960}, {700, 960}},
        {"from the right", Image::FillMethod::Horizontal, 1, {780, 960}, {380, 960}},
        {"from the bottom", Image::FillMethod::Vertical, 0, {540, 720}, {540, 1100}},
        {"from the top", Image::FillMethod::Vertical, 1, {540, 1200}, {540, 820}},
    };
    for (const Case& c : cases) {
        RenderScene s;
        REQUIRE_RENDERING(s);
        GameObject* canvas = s.ScreenCanvas();
        // An opaque black backing, 40 pixels wider than the bar on each side, so the unfilled part
        // shows a known colour. The bar comes after it and has to show on top.
        s.Element("Back", *canvas->transform(), {200, 620, 680, 680})
            ->gameObject()
            ->AddComponent<Image>()
            ->SetColor(kBack);
        auto* bar =
            s.Element("Bar", *canvas->transform(), {240, 660, 600, 600})->gameObject()->AddComponent<Image>();
        bar->SetColor(kFill);
        bar->SetType(Image::Type::Filled);
        bar->SetFillMethod(c.method);
        bar->SetFillOrigin(c.origin);
        bar->SetFillAmount(0.3f);
        s.Frame();
        // The streamed text is evaluated only when the check fails, so the picture is not saved on
        // a passing run.
        EXPECT_TRUE(Near(s.At(c.filledPoint.x, c.filledPoint.y), kFillRgb, 3))
            << c.name << ": " << s.At(c.filledPoint.x, c.filledPoint.y) << " " << s.Save("fill");
        EXPECT_TRUE(Near(s.At(c.emptyPoint.x, c.emptyPoint.y), kBackRgb, 3))
            << c.name << ": " << s.At(c.emptyPoint.x, c.emptyPoint.y) << " " << s.Save("fill");
        // 30 % of the 600 x 600 rectangle, give or take the edge pixels.
        const int filled = s.Count({240, 660, 600, 600}, kFillRgb, 3);
        // The grid has to match the step of 4 pixels at which Count samples: 150 x 150 = 22500
        // cells, of which about 6750 should be filled. The tolerance of 0.03 allows 675 cells
        // either way.
        const int all = (600 / 4) * (600 / 4);
        EXPECT_NEAR(static_cast<double>(filled) / all, 0.3, 0.03) << c.name;
    }
}

TEST(RendererUi, ASpriteShowsItsTextureTheRightWayUp) {
    RenderScene s;
    REQUIRE_RENDERING(s);
    // 2 x 2 pixels, rows from the top: red, green / blue, white.
    Texture texture;
    // Four bytes per pixel, RGBA, so 2 x 2 pixels need 16 bytes. Four different colours make a
    // flipped or mirrored picture fail at some corner.
    texture.width = 2;
    texture.height = 2;
    texture.pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    Sprite whole;
    whole.texture = &texture;
    Sprite bottomRight;  // one pixel of it: the white one
    bottomRight.texture = &texture;
    // Column 1, row 1, with rows counted from the top. Counted from the bottom this would be the
    // green pixel, and the tinted check at the end would read green instead of yellow.
    bottomRight.rect = {1, 1, 1, 1};
    GameObject* canvas = s.ScreenCanvas();
    auto* image =
        s.Element("Picture", *canvas->transform(), {140, 560, 800, 800})->gameObject()->AddComponent<Image>();
    image->SetSprite(&whole);
    auto* corner =
        s.Element("Corner", *canvas->transform(), {140, 100, 200, 200})->gameObject()->AddComponent<Image>();
    corner->SetSprite(&bottomRight);
    // The tint multiplies the texel, and white times yellow is yellow.
    corner->SetColor({1.0f, 1.0f, 0.0f, 1.0f});  // tinted yellow
    s.Frame();
    // Samples near the quadrants' middles, where filtering keeps the texel's own colour.
    EXPECT_TRUE(Near(s.At(300, 1200), {255, 0, 0}, 30))
        << "top left: " << s.At(300, 1200) << " " << s.Save("sprite");
    // The picture spans x 140 to 940 and y 560 to 1360, so this quadrant's middle is (740, 1160).
    // The sample lies 40 pixels further out in both directions, away from the neighbouring texels;
    // the other three are placed the same way.
    EXPECT_TRUE(Near(s.At(780, 1200), {0, 255, 0}, 30)) << "top right: " << s.At(780, 1200);
    EXPECT_TRUE(Near(s.At(300, 720), {0, 0, 255}, 30)) << "bottom left: " << s.At(300, 720);
    EXPECT_TRUE(Near(s.At(780, 720), {255, 255, 255}, 30)) << "bottom right: " << s.At(780, 720);
    EXPECT_TRUE(Near(s.At(240, 200), {255, 255, 0}, 10))
        << "a sprite's rectangle, tinted: " << s.At(240, 200);
}

// The same scene is drawn twice, with the panel off and then on, and the two pictures are
// compared. The title and button are children of the panel, so switching the panel alone has to
// hide and show them too.
TEST(RendererUi, AVictoryPanelWithItsButtonShowsInItsPlaceAndOnlyWhileActive) {
    RenderScene s;
    REQUIRE_RENDERING(s);
    s.Mesh("Ground", "box", {0.3f, 0.7f, 0.3f, 1.0f}, {0.0f, -0.5f, 20.0f}, {10.0f, 1.0f, 60.0f});
    s.Camera({0.0f, 3.0f, 0.0f}, {0.0f, 0.0f, 10.0f});
    GameObject* canvas = s.ScreenCanvas();
    // A dimming panel over the whole screen, a yellow title, a green Continue button.
    RectTransform* panelRect = s.Element("VictoryPanel", *canvas->transform(), {0, 0, 1080, 1920});
    // Black at alpha 0.6 leaves 0.4 of what lies below under plain blending, so the later limit of
    // 0.6 times the open sky leaves some room.
    panelRect->gameObject()->AddComponent<Image>()->SetColor({0.0f, 0.0f, 0.0f, 0.6f});
    auto* title = s.Element("Title", *panelRect, {90, 1200, 900, 250})->gameObject()->AddComponent<Label>();
    title->SetText("<b>VICTORY!</b>");
    title->SetFontSize(150.0f);
    title->SetColor({1.0f, 0.85f, 0.1f, 1.0f});
    RectTransform* buttonRect = s.Element("Continue", *panelRect, {290, 400, 500, 160});
    buttonRect->gameObject()->AddComponent<Image>()->SetColor({0.1f, 0.7f, 0.2f, 1.0f});
    buttonRect->gameObject()->AddComponent<Button>();
    // An element's rectangle is relative to its parent: {0, 0, 500, 160} covers the whole button,
    // which itself sits at (290, 400) on the screen.
    auto* caption = s.Element("Text", *buttonRect, {0, 0, 500, 160})->gameObject()->AddComponent<Label>();
    caption->SetText("Continue");
    caption->SetFontSize(70.0f);
    caption->SetColor(Color::White());

    panelRect->gameObject()->SetActive(false);
    s.Frame();
    const Rgb openSky = s.At(100, 1800);
    // The button's colour in bytes: 0.1, 0.7 and 0.2 times 255, rounded.
    EXPECT_EQ(s.Count({290, 400, 500, 160}, {26, 179, 51}, 12), 0) << "no button while the panel is off";

    panelRect->gameObject()->SetActive(true);
    s.Frame();
    const Rgb dimmedSky = s.At(100, 1800);
    EXPECT_LT(dimmedSky.b, openSky.b * 0.6) << "the panel dims what lies below; " << s.Save("victory");
    // The button's green fills its rectangle but for its white caption.
    const int green = s.Count({290, 400, 500, 160}, {26, 179, 51}, 12);
    const int white = s.Count({290, 400, 500, 160}, {255, 255, 255}, 50);
    // 125 x 40 = 5000 sample cells. More than 2500 have to be green, which leaves the caption's
    // letters up to half of the button.
    const int cells = (500 / 4) * (160 / 4);
    EXPECT_GT(green, cells / 2) << s.Save("victory");
    EXPECT_GT(white, 60) << "the caption is drawn on the button";
    // The button ends at y = 560, so this band from 600 to 760 catches a rectangle placed too high
    // or drawn too tall.
    EXPECT_EQ(s.Count({290, 600, 500, 160}, {26, 179, 51}, 12), 0) << "nothing green above the button";
    EXPECT_GT(s.Count({90, 1200, 900, 250}, {255, 217, 26}, 30), 150) << "the yellow title in its rectangle";
    // An equal band from 900 to 1150, just below the title's lower edge at 1200, must stay free of
    // its yellow.
    EXPECT_EQ(s.Count({90, 900, 900, 250}, {255, 217, 26}, 30), 0);
}

TEST(RendererUi, AWorldSpaceBadgeFloatsAboveItsFigureAndParticlesShowTheirColour) {
    RenderScene s;
    REQUIRE_RENDERING(s);
    s.Mesh("Ground", "box", {0.3f, 0.7f, 0.3f, 1.0f}, {0.0f, -0.5f, 20.0f}, {10.0f, 1.0f, 60.0f});
    s.Mesh("Runner", "figure", {0.2f, 0.3f, 0.9f, 1.0f}, {0.0f, 0.0f, 6.0f}, Vector3(1.0f), true);
    GameObject* camera = s.Camera({0.0f, 2.0f, 0.0f}, {0.0f, 1.2f, 6.0f});
    // A badge 1 x 0.5 units at 2.3 above the feet, facing the camera as Billboard turns it.
    GameObject* badgeCanvas = GameObject::Create("Badge", s.scene);
    auto* rt = badgeCanvas->AddComponent<RectTransform>();
    badgeCanvas->AddComponent<Canvas>()->SetRenderMode(Canvas::RenderMode::WorldSpace);
    rt->SetSizeDelta({100.0f, 50.0f});
    // At 0.01 units per canvas unit, the size of 100 x 50 becomes 1 x 0.5 in the world.
    rt->SetLocalScale(Vector3(0.01f));
    rt->SetPosition({0.0f, 2.3f, 6.0f});
    // Sharing the camera's rotation keeps the badge parallel to the picture, so it isn't
    // foreshortened.
    rt->SetRotation(camera->transform()->rotation());
    GameObject* back = GameObject::Create("Back", *rt);
    auto* backRect = back->AddComponent<RectTransform>();
    backRect->SetSizeDelta({100.0f, 50.0f});
    back->AddComponent<Image>()->SetColor({1.0f, 0.9f, 0.0f, 1.0f});
    // A burst of magenta particles low on the left.
    GameObject* sparks = GameObject::Create("Sparks", s.scene);
    sparks->transform()->SetPosition({-1.5f, 0.5f, 5.0f});
    auto* system = sparks->AddComponent<ParticleSystem>();
    system->startColor = {1.0f, 0.0f, 1.0f, 1.0f};
    system->burstCount = 30;
    // With no steady emission the burst is the one source of particles, and a lifetime of 5 s
    // keeps them alive for the frame drawn below.
    system->emissionRate = 0.0f;
    system->startSpeed = 0.3f;
    system->startSize = 0.25f;
    system->startLifetime = 5.0f;
    system->Stop();  // the cycle begun on waking had no burst yet
    system->Play();
    s.Frame();

    const std::vector<Vector2> blue = s.Dominant(2);
    ASSERT_FALSE(blue.empty()) << s.Save("badge");
    float figureTop = 0.0f;
    // The top of the head is measured in the picture, as the highest blue point in the band around
    // the screen's middle at x = 540, rather than projected from the figure's size.
    for (const Vector2& p : blue)
        if (p.x > 400 && p.x < 680) figureTop = std::max(figureTop, p.y);
    const Rgb yellow{255, 230, 0};
    int badgeAbove = s.Count({400, figureTop, 280, 500}, yellow, 30);
    EXPECT_GT(badgeAbove, 30) << "the badge above the head; " << s.Save("badge");
    // The margin of 10 pixels keeps the badge's own lower edge out of the count when it starts
    // close above the head.
    EXPECT_EQ(s.Count({0, 0, 1080, figureTop - 10}, yellow, 30), 0) << "and nowhere below it";
    EXPECT_GT(s.Count({0, 0, 540, 1920}, {255, 0, 255}, 40), 5)
        << "magenta sparks on the left; " << s.Save("badge");
    EXPECT_EQ(s.Count({700, 0, 380, 1920}, {255, 0, 255}, 40), 0);
}

TEST(RendererUi, TheHouseBannerSitsAtTheBottomOnceLoadedAndTheInterstitialCoversAll) {
    RenderScene s;
    REQUIRE_RENDERING(s);
    // The list of ads is shared by the whole process. Clearing it makes the banner created below
    // the front entry of Live(), and the second Reset leaves nothing for later tests.
    HouseAds::Reset();
    {
        BannerView banner("banner-unit", AdSize::Banner, AdPosition::Bottom);
        banner.LoadAd(AdRequest::Builder().Build());
        s.Frame();
        const Rect bannerRect = HouseAdLayout::Banner(HouseAds::Live().front(), Screen::size());
        EXPECT_FALSE(Near(s.At(bannerRect.center().x, bannerRect.yMin() + 10), {31, 33, 43}, 6))
            << "nothing before the banner has loaded";
        // Loading takes world time: 40 steps of 1/60 s give it about 0.67 s. The interstitial
        // further down gets the same before it is shown.
        for (int i = 0; i < 40; ++i) s.world.Step(1.0f / 60.0f);
        s.Draw();
        EXPECT_TRUE(Near(s.At(bannerRect.xMax() - 20, bannerRect.yMin() + 10), {31, 33, 43}, 6))
            << s.At(bannerRect.xMax() - 20, bannerRect.yMin() + 10) << " " << s.Save("banner");
        EXPECT_GT(bannerRect.width, 900.0f) << "a 320-unit banner spans most of a phone's width";
        EXPECT_FALSE(Near(s.At(540, bannerRect.yMax() + 30), {31, 33, 43}, 6)) << "and ends at its height";

        InterstitialAd interstitial("interstitial-unit");
        interstitial.LoadAd(AdRequest::Builder().Build());
        for (int i = 0; i < 40; ++i) s.world.Step(1.0f / 60.0f);
        interstitial.Show();
        s.Frame();
        ASSERT_TRUE(HouseAdLayout::InterstitialShowing());
        // This point lies near the upper edge of the screen, far from the banner at the bottom, so
        // a dark value there comes from the interstitial.
        const Rgb dim = s.At(540, 1850);
        EXPECT_LT(dim.b, 60) << "the interstitial dims the whole screen; " << s.Save("interstitial");
        const Rect close = HouseAdLayout::InterstitialClose(Screen::size());
        EXPECT_GT(s.Count(close, {255, 255, 255}, 60), 3) << "its close mark";
    }
    HouseAds::Reset();
}

TEST(RendererUi, HouseAdsKeepClearOfANotchAndAHomeBar) {
    // The insets are global state, saved here and put back on the last line. The checks in between
    // are EXPECTs, which don't leave the function, so a failed one can't skip the restore.
    const Screen::Insets before = Screen::safeInsets();
    const Vector2 screen = Screen::size();
    struct Case {
        AdPosition position;
        const char* where;
    };
    for (const Case& c : {Case{AdPosition::Bottom, "bottom"}, Case{AdPosition::Top, "top"}}) {
        SCOPED_TRACE(c.where);
        const HouseAd ad{1, AdKind::Banner, "unit", AdSize::Banner, c.position, true, true};
        Screen::SetSafeInsets({});
        const Rect plain = HouseAdLayout::Banner(ad, screen);
        // Left 30, right 10, top 141, bottom 102. Unequal sides reveal a mixed-up pair: on a
        // screen 1080 wide the safe middle is 30 + 1040 / 2 = 550, not 540.
        Screen::SetSafeInsets({30.0f, 10.0f, 141.0f, 102.0f});
        const Rect safe = HouseAdLayout::Banner(ad, screen);
        EXPECT_EQ(safe.width, plain.width) << "the same banner";
        EXPECT_GE(safe.yMin(), 102.0f);
        EXPECT_LE(safe.yMax(), screen.y - 141.0f);
        EXPECT_NEAR(safe.center().x, 30.0f + (screen.x - 40.0f) * 0.5f, 0.5f)
            << "in the middle of the safe area";
        if (c.position == AdPosition::Bottom) {
            EXPECT_FLOAT_EQ(safe.yMin(), 102.0f) << "just above the home bar";
        }
    }
    // The insets set in the loop's last pass still apply here.
    const Rect close = HouseAdLayout::InterstitialClose(screen);
    EXPECT_LE(close.yMax(), screen.y - 141.0f) << "the close mark is not under the notch";
    EXPECT_LE(close.xMax(), screen.x - 10.0f);
    Screen::SetSafeInsets(before);
}

TEST(RendererUi, CameraShakeMovesThePictureButNotTheCamera) {
    RenderScene s;
    REQUIRE_RENDERING(s);
    s.Mesh("Ground", "box", {0.3f, 0.7f, 0.3f, 1.0f}, {0.0f, -0.5f, 20.0f}, {10.0f, 1.0f, 60.0f});
    s.Mesh("Pillar", "box", {0.9f, 0.1f, 0.1f, 1.0f}, {0.0f, 1.0f, 6.0f}, {0.5f, 2.0f, 0.5f});
    GameObject* camera = s.Camera({0.0f, 1.5f, 0.0f}, {0.0f, 1.0f, 6.0f});
    auto* shaker = camera->AddComponent<CameraShaker>();
    // Influence on y alone turns the shake into pure yaw, which shows as a sideways shift of the
    // pillar.
    shaker->SetRotationInfluence({0.0f, 20.0f, 0.0f});
    s.Frame();
    const std::vector<Vector2> still = s.Dominant(0);
    const Vector3 before = camera->transform()->position();
    const Quaternion turnBefore = camera->transform()->rotation();
    shaker->ShakeOnce(4.0f, 1.0f, 0.0f, 10.0f);
    float largest = 0.0f;
    // Any single frame of a shake may pass close to the rest position, so the largest shift of ten
    // frames counts. The pillar stands straight ahead, so its red points average about x = 540 at
    // rest; an average of 575 would give a shift of 35.
    for (int i = 0; i < 10; ++i) {
        s.Frame(0.1f);
        float x = 0.0f;
        for (const Vector2& p : s.Dominant(0)) x += p.x;
        const std::vector<Vector2> red = s.Dominant(0);
        // The average is taken only when red points exist, which avoids dividing by zero if the
        // pillar swings out of view.
        if (!red.empty()) largest = std::max(largest, std::abs(x / static_cast<float>(red.size()) - 540.0f));
    }
    ASSERT_FALSE(still.empty());
    EXPECT_GT(largest, 30.0f) << "a yaw shake swings the pillar sideways; " << s.Save("shake");
    // Exact equality, because the shake may change the view that is drawn but must not write to
    // the camera's transform, not even with a rounding error.
    EXPECT_EQ(camera->transform()->position(), before);
    EXPECT_EQ(camera->transform()->rotation(), turnBefore);
}

}  // namespace
