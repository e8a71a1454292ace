// crownrun shot: its options, its exit statuses, and pictures of the shipped Level_01 in a
// bot run, checked by pixels where the world and the UI say things are.
#include "app/shot.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include "app/sim.h"
#include "combat/king.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/platform/ads.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/house_ad_layout.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/surface.h"
#include "engine/render/surroundings.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"
#include "flow/game_controller.h"
#include "runner/player.h"

using namespace crownrun;
using engine::Color;
using engine::Rect;
using engine::Vector2;
using engine::Vector3;

namespace {

namespace fs = std::filesystem;

// The shot keeps --at, --size and --out for itself, while --bot and --level turn up in
// options.sim.
TEST(ShotOptions, TakesItsOwnOptionsAndHandsTheRestToTheSimulator) {
    ShotParseResult r = ParseShotOptions({"--at", "3", "--bot", "--at", "1.5", "--size", "1080x1920",
                                          "--level", "2", "--out", "pics/run.png"});
    ASSERT_EQ(r.error, "");
    // The moments keep the order given and are not sorted, which matters because the files are
    // numbered in that order.
    EXPECT_EQ(r.options.at, (std::vector<double>{3.0, 1.5}));
    EXPECT_EQ(r.options.width, 1080);
    EXPECT_EQ(r.options.height, 1920);
    EXPECT_EQ(r.options.out, "pics/run.png");
    EXPECT_TRUE(r.options.sim.bot);
    EXPECT_EQ(r.options.sim.level, 2);
    EXPECT_GT(r.options.sim.levels, 1) << "plays on through the runs until the last moment";
    // The length follows the latest moment, 3.0, and not the one given last, 1.5: the session ends
    // one second later, at 4.0.
    EXPECT_DOUBLE_EQ(r.options.sim.seconds, 4.0) << "and stops soon after it";
    // Zero is the earliest moment accepted; -1 is refused in the next test.
    ShotParseResult d = ParseShotOptions({"--at", "0"});
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.options.width, 540);
    EXPECT_EQ(d.options.height, 960);
    EXPECT_EQ(d.options.out, "shot.png");
}

TEST(ShotOptions, BadArgumentsGiveOneClearError) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{}, "give at least one --at SECONDS"},
        {{"--at"}, "--at needs a value"},
        {{"--at", "-1"}, "--at needs a number of seconds of 0 or more, not '-1'"},
        {{"--at", "soon"}, "not 'soon'"},
        {{"--at", "1", "--size", "540"}, "--size needs WIDTHxHEIGHT"},
        {{"--at", "1", "--size", "8x8"}, "each from 16 to 8192"},
        {{"--at", "1", "--out", "shot.jpg"}, "--out needs a file name ending in .png, not 'shot.jpg'"},
        {{"--at", "5", "--seconds", "2"}, "--seconds ends the session before the last --at"},
        {{"--at", "1", "--bogus"}, "unknown option '--bogus'"},
        {{"--at", "1", "--bot", "--input", "x.txt"}, "--bot and --input can't be used together"},
        {{"--sheet", "3:1:4"}, "--sheet needs FROM:TO:N"},
        {{"--sheet", "1:3:1"}, "N pictures from 2 to 64"},
        {{"--sheet", "1:3:65"}, "not '1:3:65'"},
        {{"--sheet", "1:3"}, "not '1:3'"},
        {{"--sheet", "1:3:4x"}, "not '1:3:4x'"},
        {{"--sheet", "1:3:4", "--sheet", "1:3:4"}, "give --sheet once"},
        {{"--sheet", "1:3:4", "--at", "2"}, "give --at or --sheet, not both"},
    };
    for (const Case& c : cases) {
        ShotParseResult r = ParseShotOptions(c.args);
        EXPECT_NE(r.error.find(c.says), std::string::npos) << "got: " << r.error;
    }
}

TEST(ShotOptions, ASheetSpreadsItsPicturesEvenlyOverBothEnds) {
    ShotParseResult r = ParseShotOptions({"--sheet", "10:12:5", "--size", "540x960", "--out", "moment.png"});
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.options.sheet);
    EXPECT_EQ(r.options.at, (std::vector<double>{10.0, 10.5, 11.0, 11.5, 12.0}));
    EXPECT_EQ(r.options.columns, 3) << "portrait pictures sit more to a row than they have rows";
    EXPECT_DOUBLE_EQ(r.options.sim.seconds, 13.0);
}

TEST(ShotOptions, ASheetTilesInReadingOrderAndAveragesWhenItShrinks) {
    // Three 4x2 tiles, each one flat colour: tile t is (10t+10, 20t, 255-t, 255).
    const int w = 4, h = 2;
    std::vector<std::uint8_t> tiles;
    for (int t = 0; t < 3; ++t)
        for (int i = 0; i < w * h; ++i) {
            // a checker of +-4 around the tile's colour, which shrinking averages away
            const int wobble = (i % 2 == (i / w) % 2) ? 4 : -4;
            tiles.insert(tiles.end(),
                         {static_cast<std::uint8_t>(10 * t + 10 + wobble),
                          static_cast<std::uint8_t>(20 * t + 10), static_cast<std::uint8_t>(255 - t), 255});
        }
    int sw = 0, sh = 0;
    const std::vector<std::uint8_t> sheet = TileSheet(tiles, 3, w, h, 2, 2, sw, sh);
    // two 2x1 tiles to a row, a 2-pixel line between: 6 x 4, the last tile's place dark
    ASSERT_EQ(sw, 6);
    ASSERT_EQ(sh, 4);
    ASSERT_EQ(sheet.size(), 6u * 4u * 4u);
    auto at = [&](int x, int y) { return &sheet[(static_cast<std::size_t>(y) * sw + x) * 4]; };
    struct Where {
        int x, y, tile;
    };
    for (Where p :
         {Where{0, 0, 0}, Where{1, 0, 0}, Where{4, 0, 1}, Where{5, 0, 1}, Where{0, 3, 2}, Where{1, 3, 2}}) {
        EXPECT_EQ(at(p.x, p.y)[0], 10 * p.tile + 10) << p.x << "," << p.y;
        EXPECT_EQ(at(p.x, p.y)[1], 20 * p.tile + 10) << p.x << "," << p.y;
        EXPECT_EQ(at(p.x, p.y)[2], 255 - p.tile) << p.x << "," << p.y;
    }
    for (Where p : {Where{2, 0, 0}, Where{3, 0, 0}, Where{0, 1, 0}, Where{0, 2, 0}, Where{4, 3, 0}}) {
        EXPECT_EQ(at(p.x, p.y)[0], 0) << "dark at " << p.x << "," << p.y;
        EXPECT_EQ(at(p.x, p.y)[3], 255) << "and opaque";
    }
}

// The index counts from 0 but the file names count from 1, so index 2 of 3 gives run-3.png. A
// single moment gets no number. The number goes before the extension, whose upper or lower case is
// kept.
TEST(ShotOptions, SeveralMomentsAreNumberedInTheOrderGiven) {
    EXPECT_EQ(ShotFileName("run.png", 0, 1), "run.png");
    EXPECT_EQ(ShotFileName("out/run.png", 0, 3), "out/run-1.png");
    EXPECT_EQ(ShotFileName("out/run.png", 2, 3), "out/run-3.png");
    EXPECT_EQ(ShotFileName("RUN.PNG", 1, 2), "RUN-2.PNG");
}

// Captures no output, so callers add their own redirection. Returns the exit code, or -1 if the
// shell did not exit normally.
int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Makes the process's own folder if it is not there yet and returns a path inside it; the file
// itself is not created.
fs::path Temporary(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("crownrun-shot-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir / name;
}

TEST(ShotCommand, ExitStatusesSayWhatWentWrong) {
    const std::string binary = CROWNRUN_BINARY;
    const fs::path out = Temporary("status.png");
    EXPECT_EQ(Shell(binary + " shot --at 1 --size 3x3 2>/dev/null"), 2) << "bad options";
    // Without an EGL vendor there is nothing to draw with.
    EXPECT_EQ(Shell("__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json " + binary +
                    " shot --fresh --at 0 --out " + out.string() + " 2>/dev/null"),
              4);
    // A failed shot must not leave a picture behind that could pass for a good one.
    EXPECT_FALSE(fs::exists(out));
}

// A full disk (here /dev/full behind a link) must not leave an empty picture reported
// written.
TEST(ShotCommand, APictureThatDoesNotLandFailsWithStatusFive) {
    const fs::path full = Temporary("full.png"), good = Temporary("good.png");
    fs::remove(full);
    fs::create_symlink("/dev/full", full);
    const std::vector<std::uint8_t> pixels(64 * 64 * 4, 200);
    std::string error;
    EXPECT_FALSE(crownrun::WritePngFile(full.string(), 64, 64, pixels, error));
    EXPECT_NE(error.find("can't write " + full.string() + ": No space left on device"), std::string::npos)
        << error;
    error.clear();
    ASSERT_TRUE(crownrun::WritePngFile(good.string(), 64, 64, pixels, error)) << error;
    EXPECT_GT(fs::file_size(good), 8u);

    fs::create_symlink("/dev/full", full);
    const int status = Shell(std::string(CROWNRUN_BINARY) + " shot --content " + CROWNRUN_CONTENT_DIR +
                             " --fresh --at 0 --size 64x64 --out " + full.string() + " >/dev/null 2>&1");
    if (status == 4) GTEST_SKIP() << "no EGL surfaceless rendering here";
    EXPECT_EQ(status, 5);
}

// ---- pictures of the shipped content

// A drawn picture read by Screen points (origin bottom left, 1080 x 1920).
struct Picture {
    // A quarter of the Screen size each way, so one picture pixel covers 4 x 4 Screen units.
    static constexpr int kWidth = 270, kHeight = 480;
    // Four bytes per pixel, rows from the top down; At reads the first three bytes and ignores the
    // fourth.
    std::vector<std::uint8_t> pixels;

    // Scales a Screen point to a pixel and flips y, since Screen counts from the bottom and the
    // rows from the top. The point (540, 960) gives x = 135 and y = 479 - 240 = 239. The clamp
    // turns a point on or past the border into the nearest edge pixel: y = 1920 would give row -1
    // and becomes row 0.
    [[nodiscard]] Vector3 At(const Vector2& p) const {
        int x = std::clamp(static_cast<int>(p.x / engine::Screen::width() * kWidth), 0, kWidth - 1);
        int y = std::clamp(kHeight - 1 - static_cast<int>(p.y / engine::Screen::height() * kHeight), 0,
                           kHeight - 1);
        const std::uint8_t* c =
            &pixels[(static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4];
        return {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f};
    }
    // The best match for `color` within `reach` Screen pixels of `p`: 1 for the very
    // colour; lit surfaces keep their hue and change their brightness, so `shaded`
    // compares directions of the colour vectors only.
    [[nodiscard]] float Match(const Vector2& p, const Color& color, float reach, bool shaded) const {
        // Tries each point of a square grid around p and keeps the best score. The step is one
        // picture pixel, 1080 / 270 = 4 units, so a reach of 20 tries 11 x 11 points.
        const Vector3 want(color.r, color.g, color.b);
        float best = 0.0f;
        const float step = static_cast<float>(engine::Screen::width()) / kWidth;
        for (float dy = -reach; dy <= reach; dy += step)
            for (float dx = -reach; dx <= reach; dx += step) {
                const Vector3 got = At(p + Vector2(dx, dy));
                // The small offset keeps black from being normalized as a zero vector, which would
                // give NaN. Shaded, a red of half the brightness still scores about 1; unshaded,
                // the score is 1 minus the distance between the colours, so a score above 0.95
                // means a distance below 0.05.
                float score = shaded ? glm::dot(glm::normalize(got + 1e-4f), glm::normalize(want + 1e-4f))
                                     : 1.0f - glm::length(got - want);
                best = std::max(best, score);
            }
        return best;
    }
    // Samples the middle of each 4 x 4 unit cell, counted from the rectangle's lower left corner,
    // so a 40 x 20 rectangle gives 10 x 5 = 50 samples. The tolerance is a distance in RGB, with
    // each channel from 0 to 1.
    [[nodiscard]] int Count(const Rect& r, const Vector3& color, float tolerance) const {
        int n = 0;
        const float step = static_cast<float>(engine::Screen::width()) / kWidth;
        for (float y = r.yMin() + step * 0.5f; y < r.yMax(); y += step)
            for (float x = r.xMin() + step * 0.5f; x < r.xMax(); x += step)
                if (glm::length(At({x, y}) - color) <= tolerance) ++n;
        return n;
    }
};

// Holds the surface and renderer that draw a simulated session's world. The tests pass
// RunSimulation a callback that calls Draw on the live world and then checks the picture while the
// game's objects still exist.
class LevelShot : public ::testing::Test {
protected:
    void SetUp() override {
        std::error_code ec;
        if (!fs::is_regular_file(fs::path(CROWNRUN_CONTENT_DIR) / "scenes" / "Level_01.json", ec))
            GTEST_SKIP() << "the shipped content has no Level_01 yet";
        std::string why;
        // On failure the pointer is null and why holds the reason. The test is then skipped, as a
        // machine without such rendering says nothing about the game.
        surface = engine::OpenOffscreenSurface(Picture::kWidth, Picture::kHeight, 0, why);
        if (!surface) GTEST_SKIP() << "no EGL surfaceless rendering here: " << why;
        renderer = std::make_unique<engine::Renderer>();
        ASSERT_TRUE(renderer->Initialize());
        options.content = CROWNRUN_CONTENT_DIR;
        options.fresh = true;
        options.bot = true;
        options.level = 1;
        // An upper limit only: a callback that returns false ends the session sooner.
        options.seconds = 120.0;
    }
    // The renderer goes first, with the surface made current, because its graphics objects belong
    // to that context. The surface itself lives until the fixture is destroyed. After a skipped
    // SetUp either pointer may be null, which both lines allow for.
    void TearDown() override {
        if (surface) surface->MakeCurrent();
        renderer.reset();
    }
    // Draws the world as it stands, without stepping it. The order matters: the context is made
    // current and the framebuffer bound before drawing, and the pixels are read before Present
    // hands the frame on.
    Picture Draw(engine::World& world) {
        surface->MakeCurrent();
        surface->BindFramebuffer();
        renderer->Draw(world, Picture::kWidth, Picture::kHeight);
        Picture p{surface->ReadPixels()};
        surface->Present();
        return p;
    }

public:
    // Public because CheckTheRun is a free function, outside the fixture. The tests call it after
    // Draw, so that the point belongs to the picture just taken.
    bool ToScreen(const Vector3& world, Vector2& screen) const {
        return renderer->WorldToScreenPoint(world, screen);
    }

protected:
    SimOptions options;
    std::unique_ptr<engine::Surface> surface;
    std::unique_ptr<engine::Renderer> renderer;
};

// Checked from inside the session, while its world is there.
void CheckTheRun(LevelShot& t, const Picture& picture) {
    Player* player = engine::FindObjectOfType<Player>();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->enabled()) << "the bot has started the run";
    const Vector3 feet = player->transform()->position();
    EXPECT_GT(feet.z, 10.0f) << "and the runner is on its way";

    // The runner's body in its colour, around its chest.
    Vector2 chest;
    ASSERT_TRUE(t.ToScreen(feet + Vector3(0.0f, 1.1f, 0.0f), chest));
    EXPECT_GT(picture.Match(chest, player->_skinMR->color(), 20.0f, true), 0.99f)
        << "the runner at " << chest.x << ", " << chest.y;
    // Its badge above it, in the badge's own colour.
    engine::Image* badge = player->_bgImage.get();
    ASSERT_NE(badge, nullptr);
    Vector2 badgeAt;
    ASSERT_TRUE(t.ToScreen(badge->transform()->position(), badgeAt));
    EXPECT_GT(badgeAt.y, chest.y) << "above the runner";
    EXPECT_GT(picture.Match(badgeAt + Vector2(0.0f, 35.0f), badge->drawnColor(), 10.0f, false), 0.95f);
    // The track ahead, in the colour of what lies there.
    engine::RaycastHit hit;
    const Vector3 ahead = feet + Vector3(0.0f, 1.0f, 6.0f);
    ASSERT_TRUE(engine::Physics::Raycast(ahead, -engine::kUp, hit, 5.0f,
                                         engine::Physics::kDefaultRaycastLayers,
                                         engine::QueryTriggerInteraction::Ignore));
    auto* ground = hit.transform()->GetComponent<engine::MeshRenderer>();
    ASSERT_NE(ground, nullptr);
    Vector2 groundAt;
    ASSERT_TRUE(t.ToScreen(hit.point, groundAt));
    EXPECT_GT(picture.Match(groundAt, ground->color(), 12.0f, true), 0.99f) << "the track ahead";
    // The HUD: the level's label, white letters in its rectangle.
    KORVEN::GameController* gc = KORVEN::GameController::Instance();
    ASSERT_NE(gc, nullptr);
    engine::Label* level = gc->_levelText.get();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->text(), "LEVEL 1");
    const Rect label = level->rectTransform()->ScreenRectangle();
    // White letters in their dark outline, which keeps them readable over any of the world.
    const Color rim = level->outlineColor();
    EXPECT_GT(
        picture.Count(label, {1.0f, 1.0f, 1.0f}, 0.1f) + picture.Count(label, {rim.r, rim.g, rim.b}, 0.15f),
        30)
        << "the level's name is drawn";
    const Rect above{label.x, label.yMax(), label.width, engine::Screen::height() - label.yMax()};
    EXPECT_EQ(picture.Count(above, {1.0f, 1.0f, 1.0f}, 0.1f), 0) << "and not above it";
}

TEST_F(LevelShot, AFewSecondsIntoARunTheTrackThePlayerWithItsBadgeAndTheHudShow) {
    // Without this flag, a session that ended before the sixth second would pass with nothing
    // checked.
    bool checked = false;
    RunSimulation(options, nullptr, [&](engine::World& world) {
        // Returning true plays on; returning false, as below, stops the session once the picture
        // is checked.
        if (world.time().realtimeSinceStartup < 6.0) return true;
        checked = true;
        CheckTheRun(*this, Draw(world));
        return false;
    });
    EXPECT_TRUE(checked);
}

void CheckTheVictory(LevelShot& t, KORVEN::GameController& game, const Picture& picture) {
    KORVEN::GameController* gc = &game;
    EXPECT_TRUE(gc->_isPlayerWin) << "the bot wins Level_01";
    engine::GameObject* panel = gc->_victoryPanel.get();
    engine::GameObject* button = gc->_continue.get();
    ASSERT_TRUE(panel && button);
    ASSERT_TRUE(button->activeInHierarchy());
    // No tint over the scene: the track beside the winner shows in its own colour.
    Player* winner = engine::FindObjectOfType<Player>(true);
    ASSERT_NE(winner, nullptr);
    engine::RaycastHit hit;
    const Vector3 beside = winner->transform()->position() + Vector3(1.5f, 1.0f, 3.0f);
    ASSERT_TRUE(engine::Physics::Raycast(beside, -engine::kUp, hit, 5.0f,
                                         engine::Physics::kDefaultRaycastLayers,
                                         engine::QueryTriggerInteraction::Ignore));
    if (auto* ground = hit.transform()->GetComponent<engine::MeshRenderer>()) {
        Vector2 at;
        ASSERT_TRUE(t.ToScreen(hit.point, at));
        EXPECT_GT(picture.Match(at, ground->color(), 12.0f, true), 0.99f)
            << "the track at " << at.x << ", " << at.y;
    }
    // The button in its own colour, its caption in white on it.
    auto* buttonRect = dynamic_cast<engine::RectTransform*>(button->transform());
    ASSERT_NE(buttonRect, nullptr);
    const Rect r = buttonRect->ScreenRectangle();
    const Color face = button->GetComponent<engine::Image>()->drawnColor();
    const Vector3 faceRgb(face.r, face.g, face.b);
    // The picture's pixels that fall in the button's rectangle.
    const int cells =
        static_cast<int>(static_cast<double>(Picture::kWidth) * Picture::kHeight * r.width * r.height /
                         (static_cast<double>(engine::Screen::width()) * engine::Screen::height()));
    EXPECT_GT(picture.Count(r, faceRgb, 0.05f), cells / 2);
    // Nearly white: at this size a caption is mostly edges, blended with the face.
    EXPECT_GT(picture.Count(r, {1.0f, 1.0f, 1.0f}, 0.2f), 20) << "CONTINUE";
    const Rect above{r.x, r.yMax() + 10.0f, r.width, r.height};
    EXPECT_EQ(picture.Count(above, faceRgb, 0.05f), 0) << "nothing of the button above it";
    // The title in white above the button.
    engine::Label* title = nullptr;
    for (engine::Label* l : panel->GetComponentsInChildren<engine::Label>())
        if (l->text() == "VICTORY!") title = l;
    ASSERT_NE(title, nullptr);
    EXPECT_GT(picture.Count(title->rectTransform()->ScreenRectangle(), {1.0f, 1.0f, 1.0f}, 0.1f), 40);
}

TEST_F(LevelShot, AfterTheVictoryThePanelAndItsContinueButtonShow) {
    bool checked = false;
    RunSimulation(options, nullptr, [&](engine::World& world) {
        KORVEN::GameController* gc = engine::FindObjectOfType<KORVEN::GameController>();
        if (!gc || !gc->_isGameOver) return true;
        checked = true;
        CheckTheVictory(*this, *gc, Draw(world));
        return false;
    });
    EXPECT_TRUE(checked);
}

// WCAG's relative luminance of a colour as stored in a picture (sRGB).
float Luminance(const Vector3& c) {
    auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * lin(c.x) + 0.7152f * lin(c.y) + 0.0722f * lin(c.z);
}

// Checked on every drawn frame of the victory: the winner in view and uncovered, the
// unlock's progress legible.
void CheckTheWinnerAndTheReward(LevelShot& t, const Picture& picture, double since) {
    Player* winner = engine::FindObjectOfType<Player>(true);
    ASSERT_NE(winner, nullptr);
    const Vector3 feet = winner->transform()->position();
    // The figure's box on the screen, from its feet to the top of its badge.
    Rect figure{};
    bool first = true;
    for (const Vector3 corner : {Vector3(-0.4f, 0.0f, 0.0f), Vector3(0.4f, 0.0f, 0.0f),
                                 Vector3(-0.4f, 2.0f, 0.0f), Vector3(0.4f, 2.0f, 0.0f)}) {
        Vector2 at;
        ASSERT_TRUE(t.ToScreen(feet + corner, at)) << since << " s: the winner is in front of the camera";
        if (first) figure = Rect{at.x, at.y, 0.0f, 0.0f};
        const float xMin = std::min(figure.xMin(), at.x), yMin = std::min(figure.yMin(), at.y);
        const float xMax = std::max(figure.xMax(), at.x), yMax = std::max(figure.yMax(), at.y);
        figure = Rect{xMin, yMin, xMax - xMin, yMax - yMin};
        first = false;
    }
    const float w = static_cast<float>(engine::Screen::width()),
                h = static_cast<float>(engine::Screen::height());
    EXPECT_TRUE(figure.xMin() >= 0.0f && figure.xMax() <= w && figure.yMin() >= 0.0f && figure.yMax() <= h)
        << since << " s: the winner is on the screen";
    // Nothing of the screen's UI lies on it: no panel, picture or label (the coins fly past).
    for (engine::Graphic* g : engine::FindObjectsOfType<engine::Graphic>()) {
        auto* canvas = g->gameObject()->GetComponentInParent<engine::Canvas>();
        if (!canvas || canvas->renderMode() != engine::Canvas::RenderMode::ScreenSpaceOverlay) continue;
        if (g->gameObject()->name() == "CoinTemplate(Clone)") continue;
        auto* label = dynamic_cast<engine::Label*>(g);
        if (label ? label->text().empty() : g->drawnColor().a <= 0.02f) continue;
        const Rect r = g->rectTransform()->ScreenRectangle();
        const bool overlaps = r.xMin() < figure.xMax() && r.xMax() > figure.xMin() &&
                              r.yMin() < figure.yMax() && r.yMax() > figure.yMin();
        EXPECT_FALSE(overlaps) << since << " s: " << g->gameObject()->name() << " covers the winner";
    }
    Vector2 chest;
    ASSERT_TRUE(t.ToScreen(feet + Vector3(0.0f, 1.1f, 0.0f), chest));
    EXPECT_GT(picture.Match(chest, winner->_skinMR->color(), 20.0f, true), 0.99f)
        << since << " s: the winner's body in its colour";
    // The progress label against what lies behind it: 4.5 to 1 at least.
    engine::GameObject* progress = engine::FindGameObject("ProgressText");
    ASSERT_NE(progress, nullptr);
    auto* label = progress->GetComponent<engine::Label>();
    ASSERT_NE(label, nullptr);
    if (label->text().empty()) return;  // the fill has not begun
    // The picture fills from the bottom as the progress says.
    engine::GameObject* fillObject = engine::FindGameObject("FillImage");
    ASSERT_NE(fillObject, nullptr);
    auto* fill = fillObject->GetComponent<engine::Image>();
    ASSERT_NE(fill, nullptr);
    int percent = 0;
    ASSERT_EQ(std::sscanf(label->text().c_str(), "PROGRESS : %d%%", &percent), 1) << label->text();
    EXPECT_NEAR(fill->fillAmount(), percent / 100.0f, 0.011f) << since << " s";
    EXPECT_TRUE(fill->sprite() != nullptr) << "the item's picture";
    // Drawn as tall as that share of the picture's place.
    auto* place = dynamic_cast<engine::RectTransform*>(fillObject->transform()->parent());
    ASSERT_NE(place, nullptr);
    EXPECT_NEAR(fill->DrawnGeometry().rect.height, place->rect().height * percent / 100.0f,
                place->rect().height * 0.011f)
        << since << " s: the filled part of the picture";
    const Color text = label->drawnColor();
    const Vector3 ink(text.r, text.g, text.b);
    const Rect r = label->rectTransform()->ScreenRectangle();
    // What lies behind it, read at both ends of its rectangle, beyond the centred text.
    std::vector<float> behind;
    const float step = w / Picture::kWidth;
    for (float y = r.yMin() + step * 0.5f; y < r.yMax(); y += step)
        for (float x :
             {r.xMin() + step * 0.5f, r.xMin() + step * 1.5f, r.xMax() - step * 1.5f, r.xMax() - step * 0.5f})
            behind.push_back(Luminance(picture.At({x, y})));
    ASSERT_FALSE(behind.empty());
    // The brightest of what lies behind light text, the darkest behind dark text.
    const float inkL = Luminance(ink);
    const float back = inkL > 0.5f ? *std::max_element(behind.begin(), behind.end())
                                   : *std::min_element(behind.begin(), behind.end());
    const float ratio = (std::max(inkL, back) + 0.05f) / (std::min(inkL, back) + 0.05f);
    EXPECT_GE(ratio, 4.5f) << since << " s: \"" << label->text() << "\"";
}

TEST_F(LevelShot, ThroughTheVictoryTheWinnerIsInViewAndTheProgressReads) {
    constexpr double kCameraReturn = 0.25;
    double wonAt = -1.0, next = 0.0;
    int frames = 0;
    RunSimulation(options, nullptr, [&](engine::World& world) {
        KORVEN::GameController* gc = engine::FindObjectOfType<KORVEN::GameController>();
        if (!gc || !gc->_isGameOver) return wonAt < 0.0;
        const double now = world.time().realtimeSinceStartup;
        if (wonAt < 0.0) wonAt = now;
        if (engine::HouseAds::InterstitialShowing()) return false;  // Continue was pressed
        // The camera's return to its start framing takes its first 0.2 s of game time (and
        // the slow motion lasts into it); from there on, every quarter second.
        if (now - wonAt < kCameraReturn || now + 1e-9 < next) return true;
        next = now + 0.25;
        ++frames;
        CheckTheWinnerAndTheReward(*this, Draw(world), now - wonAt);
        return !::testing::Test::HasFatalFailure();
    });
    EXPECT_TRUE(wonAt >= 0.0) << "the bot wins Level_01";
    EXPECT_GE(frames, 10) << "from the camera's return to Continue";
}

TEST_F(LevelShot, ContinuePressedAtOnceLeavesTheNewBalanceInViewOverTheTransition) {
    // A player who presses Continue 0.1 s after the win meets the session's full-screen ad
    // at once; once it is closed, the reload's dark cover must still let the counter say
    // what the win paid.
    options.botLook = 0.1;
    options.levels = 2;  // a session ends at its last Continue: play on into the reload
    bool adSeen = false, checked = false;
    RunSimulation(options, nullptr, [&](engine::World& world) {
        KORVEN::GameController* gc = engine::FindObjectOfType<KORVEN::GameController>();
        if (!gc || !gc->_isPlayerWin) return true;
        if (engine::HouseAds::InterstitialShowing()) {
            adSeen = true;
            return true;
        }
        engine::GameObject* transition = engine::FindGameObject("Transition");
        if (!adSeen || !transition || !transition->activeInHierarchy()) return true;
        const Picture picture = Draw(world);
        engine::GameObject* amount = engine::FindGameObject("CoinAmount");
        const engine::Label* label = amount ? amount->GetComponent<engine::Label>() : nullptr;
        checked = true;
        if (!label) {
            ADD_FAILURE() << "no counter";
            return false;
        }
        EXPECT_EQ(label->text(), std::to_string(engine::PlayerPrefs::GetInt("Coins", -1)))
            << "the stored balance";
        EXPECT_NE(label->text(), "0");
        const Color ink = label->drawnColor();
        EXPECT_GT(picture.Count(label->rectTransform()->ScreenRectangle(), {ink.r, ink.g, ink.b}, 0.15f), 4)
            << "and drawn over the cover";
        return false;
    });
    EXPECT_TRUE(adSeen) << "Continue brought the full-screen ad";
    EXPECT_TRUE(checked) << "the ad closed and the reload began";
}

// Runs that end in a death, steered as a player who holds one way could: into a gap, and
// into the track's obstacles.
struct Death {
    const char* what;
    int level;
    float steer;  // held from the start
    bool intoAPit;
    double start = 1.8;  // when Start is pressed: where the runner meets what it meets
};

TEST_F(LevelShot, AfterADeathTheFallenRunnerIsInViewFromAboveTheTrack) {
    const Death deaths[] = {
        {"a fall into a pit, the track's gaps (Level_04, held right)", 4, 1.0f, true},
        {"a fall into a pit along the left wall (Level_02, held left)", 2, -1.0f, true, 1.5},
        {"the turning log (Level_01, never steered)", 1, 0.0f, false},
        {"Level_05's obstacles (held right)", 5, 1.0f, false},
        {"Level_07's obstacles (held right)", 7, 1.0f, false},
    };
    constexpr double kSettled = 2.5;  // seconds after the loss: the body is down
    for (const Death& d : deaths) {
        SCOPED_TRACE(d.what);
        const std::string script = ::testing::TempDir() + std::to_string(::getpid()) + "_death.txt";
        std::ofstream(script) << d.start << " click Start\n2.0 axis Horizontal " << d.steer << "\n";
        options.bot = false;
        options.inputFile = script;
        options.level = d.level;
        options.seconds = 90.0;
        double lostAt = -1.0;
        float trackHeight = 0.0f;
        bool checked = false, primed = false;
        int framesUnderTheTrack = 0;
        RunSimulation(options, nullptr, [&](engine::World& world) {
            const double now = world.time().realtimeSinceStartup;
            Player* runner = engine::FindObjectOfType<Player>(true);
            auto* gc = engine::FindObjectOfType<KORVEN::GameController>();
            if (!runner || !gc) return true;
            if (!gc->_isGameOver) {
                if (now < 2.0) trackHeight = runner->transform()->position().y;
                // A figure's bones are read at rest the first time it is drawn.
                if (!primed && now >= 2.0) Draw(world), primed = true;
                return true;
            }
            EXPECT_FALSE(gc->_isPlayerWin);
            if (lostAt < 0.0) lostAt = now;
            // Every frame of the fall, not only once it is over.
            if (engine::Camera* eye = engine::Camera::main())
                if (eye->transform()->position().y < trackHeight + 1.0f) ++framesUnderTheTrack;
            if (now - lostAt < kSettled) return true;
            const Picture picture = Draw(world);
            engine::Camera* camera = engine::Camera::main();
            engine::Rigidbody* hips = runner->_hips.get();
            if (!camera || !hips) return false;
            EXPECT_GT(camera->transform()->position().y, trackHeight + 1.0f)
                << "the camera is above the track";
            Vector2 at;
            EXPECT_TRUE(ToScreen(hips->position(), at));
            const float w = static_cast<float>(engine::Screen::width()),
                        h = static_cast<float>(engine::Screen::height());
            EXPECT_TRUE(at.x > w * 0.1f && at.x < w * 0.9f && at.y > h * 0.1f && at.y < h * 0.9f)
                << "the hips at " << at.x << ", " << at.y;
            EXPECT_GT(picture.Match(at, runner->_skinMR->color(), 30.0f, true), 0.98f)
                << "and the body shows there, not hidden under the track";
            // A blue runner's hue is near the sea's: the body is only there where a pixel of
            // its hue is not the sea's own colour.
            if (const auto* sea = engine::FindObjectOfType<engine::Surroundings>()) {
                const Color skin = runner->_skinMR->color();
                const Vector3 want = glm::normalize(Vector3(skin.r, skin.g, skin.b) + 1e-4f);
                const Vector3 water(sea->seaColor.r, sea->seaColor.g, sea->seaColor.b);
                int body = 0;
                const float step = w / Picture::kWidth;
                for (float dy = -30.0f; dy <= 30.0f; dy += step)
                    for (float dx = -30.0f; dx <= 30.0f; dx += step) {
                        const Vector3 got = picture.At(at + Vector2(dx, dy));
                        if (glm::dot(glm::normalize(got + 1e-4f), want) > 0.98f &&
                            glm::length(got - water) > 0.12f)
                            ++body;
                    }
                EXPECT_GT(body, 3) << "pixels of the body, not of the sea, around the hips";
            }
            // Down, not standing: the head is no higher than the hips (in a pit the body
            // may rest against its wall).
            std::function<engine::Transform*(engine::Transform&)> find =
                [&](engine::Transform& t) -> engine::Transform* {
                if (t.gameObject()->name() == "Head") return &t;
                for (int i = 0; i < t.childCount(); ++i)
                    if (engine::Transform* found = find(*t.GetChild(i))) return found;
                return nullptr;
            };
            engine::Transform* head = find(*runner->transform());
            EXPECT_NE(head, nullptr);
            if (head && !d.intoAPit) {
                EXPECT_LT(head->position().y, hips->position().y + 0.5f) << "the runner lies";
            }
            // Clear of Retry.
            if (engine::GameObject* retry = engine::FindGameObject("Retry")) {
                const Rect r = dynamic_cast<engine::RectTransform*>(retry->transform())->ScreenRectangle();
                EXPECT_FALSE(r.Contains(at)) << "Retry lies on the hips";
            }
            checked = true;
            return false;
        });
        EXPECT_TRUE(checked) << "the run was lost";
        EXPECT_EQ(framesUnderTheTrack, 0) << "frames with the camera at or under the track";
        std::remove(script.c_str());
    }
}

TEST_F(LevelShot, ThroughEveryFightOfEveryLevelNoTwoCountPlatesOverlap) {
    for (int level = 1; level <= 7; ++level) {
        SCOPED_TRACE("Level_0" + std::to_string(level));
        options.level = level;
        int frames = 0;
        double next = 0.0;
        RunSimulation(options, nullptr, [&](engine::World& world) {
            const double now = world.time().realtimeSinceStartup;
            Player* runner = engine::FindObjectOfType<Player>();
            auto* gc = engine::FindObjectOfType<KORVEN::GameController>();
            if (!gc || gc->_isGameOver) return !gc;
            // A fight: the run stopped at a boss group or the King (every fifth of a second).
            if (!runner || !runner->_isPlayerStoped || now < next) return true;
            next = now + 0.2;
            Draw(world);
            ++frames;
            const std::vector<Rect>& plates = renderer->drawnBadges();
            for (std::size_t i = 0; i < plates.size(); ++i)
                for (std::size_t j = i + 1; j < plates.size(); ++j) {
                    const Rect& a = plates[i];
                    const Rect& b = plates[j];
                    const bool overlap = a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() &&
                                         b.yMin() < a.yMax();
                    EXPECT_FALSE(overlap)
                        << now << " s: plates at " << a.x << "," << a.y << " and " << b.x << "," << b.y;
                }
            return true;
        });
        EXPECT_GT(frames, 5) << "the fights were drawn";
    }
}

TEST_F(LevelShot, InSlowMotionEveryDrawnFrameShowsTheCameraMoving) {
    // A fixed point of the world lands elsewhere on the picture whenever the drawn camera
    // moved: in the first boss fight's slow motion, frame after frame.
    const std::string plain = ::testing::TempDir() + std::to_string(::getpid()) + "_slow_plain.jsonl";
    const std::string drawn = ::testing::TempDir() + std::to_string(::getpid()) + "_slow_drawn.jsonl";
    options.seconds = 26.0;
    options.traceFile = plain;
    // The first session draws nothing, and its trace is the reference for the second, which has
    // the same options apart from the trace file.
    RunSimulation(options, nullptr);
    options.traceFile = drawn;
    int frames = 0, still = 0;
    bool seen = false;
    Vector2 last;
    const Vector3 mark(0.0f, 0.0f, 186.0f);  // the track beside Level_01's boss group
    RunSimulation(options, nullptr, [&](engine::World& world) {
        // Drawn from a little before the fight, as a window draws every frame.
        if (world.time().realtimeSinceStartup < 23.8 || frames >= 24) return true;
        Draw(world);
        Player* player = engine::FindObjectOfType<Player>();
        const bool slow = world.time().timeScale < 0.5f;
        // Frames outside the slow motion, or with the runner not yet stopped, are drawn but not
        // compared.
        if (!player || !slow || !player->_isPlayerStoped) return true;
        Vector2 at;
        if (!ToScreen(mark, at)) return true;
        // Compares with the last frame counted; seen guards the first, which has none before it.
        // Exact equality is meant, since any movement of the camera shifts the point a little.
        if (seen && at == last) ++still;
        seen = true;
        last = at;
        ++frames;
        // The session is never cut short here: both traces must cover the same 26 seconds to be
        // comparable.
        return true;
    });
    EXPECT_GE(frames, 24) << "the slow motion was drawn";
    EXPECT_EQ(still, 0) << "of " << frames << " frames";
    std::ifstream a(plain), b(drawn);
    std::stringstream ta, tb;
    ta << a.rdbuf();
    tb << b.rdbuf();
    // Two empty files would be equal, so the trace must first be shown to hold something.
    EXPECT_FALSE(ta.str().empty());
    // Comparing inside EXPECT_TRUE keeps a failure to this one message; EXPECT_EQ would print both
    // traces.
    EXPECT_TRUE(ta.str() == tb.str()) << "drawing changed the game's trace";
    std::remove(plain.c_str());
    std::remove(drawn.c_str());
}

engine::RectTransform* RectOf(const std::string& name) {
    engine::GameObject* o = engine::FindGameObject(name);
    return o ? dynamic_cast<engine::RectTransform*>(o->transform()) : nullptr;
}

void CheckTheStartScreen(const LevelShot& t, const Picture& picture, float handTravel) {
    Player* player = engine::FindObjectOfType<Player>();
    ASSERT_NE(player, nullptr);
    engine::RectTransform* start = RectOf("Start");
    ASSERT_TRUE(start && start->gameObject()->activeInHierarchy());
    // The whole runner stands above the start button, its body in its colour.
    Vector2 feet, chest;
    ASSERT_TRUE(t.ToScreen(player->transform()->position(), feet));
    ASSERT_TRUE(t.ToScreen(player->transform()->position() + Vector3(0.0f, 1.1f, 0.0f), chest));
    EXPECT_GT(feet.y, start->ScreenRectangle().yMax()) << "the button is below the runner's feet";
    // (The run has not started, so the player has not looked up its body yet.)
    auto* body = player->gameObject()->GetComponentInChildren<engine::SkinnedMeshRenderer>();
    ASSERT_NE(body, nullptr);
    EXPECT_GT(picture.Match(chest, body->color(), 20.0f, true), 0.99f);
    // Its badge shows its count from the first frame: white digits on the badge.
    engine::Label* count = player->_countText.get();
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text(), "10");
    Vector2 badge;
    ASSERT_TRUE(t.ToScreen(count->transform()->position(), badge));
    EXPECT_GT(picture.Match(badge, engine::Color::White(), 30.0f, false), 0.9f) << "the digits";
    // How to steer: the words drawn, and the hand moving.
    engine::RectTransform* hint = RectOf("SteerHint");
    ASSERT_NE(hint, nullptr);
    EXPECT_GT(picture.Count(hint->ScreenRectangle(), {1.0f, 1.0f, 1.0f}, 0.35f), 15) << "DRAG TO STEER";
    EXPECT_GT(handTravel, 150.0f) << "the hand swings from side to side";
    // The settings button shows a white gear on its plate.
    engine::RectTransform* gear = RectOf("SettingsButton");
    ASSERT_NE(gear, nullptr);
    EXPECT_GT(picture.Count(gear->ScreenRectangle(), {1.0f, 1.0f, 1.0f}, 0.15f), 15);
}

TEST_F(LevelShot, TheStartScreenLeavesTheRunnerInViewWithItsCountAndShowsHowToSteer) {
    options.bot = false;  // nobody presses Start
    options.seconds = 3.0;
    bool checked = false;
    float handLeft = 1e9f, handRight = -1e9f;
    RunSimulation(options, nullptr, [&](engine::World& world) {
        const double now = world.time().realtimeSinceStartup;
        if (engine::RectTransform* hand = RectOf("SteerHand");
            hand && hand->gameObject()->activeInHierarchy()) {
            handLeft = std::min(handLeft, hand->ScreenRectangle().center().x);
            handRight = std::max(handRight, hand->ScreenRectangle().center().x);
        }
        if (now < 2.2) return true;
        checked = true;
        CheckTheStartScreen(*this, Draw(world), handRight - handLeft);
        return false;
    });
    EXPECT_TRUE(checked);
}

TEST_F(LevelShot, SettingsOpenOnACardOfTheirOwnWithNothingOfTheStartScreenThrough) {
    const std::string script = ::testing::TempDir() + std::to_string(::getpid()) + "_settings.txt";
    std::ofstream(script) << "1.8 click SettingsButton\n";
    options.bot = false;
    options.inputFile = script;
    options.seconds = 3.0;
    bool checked = false;
    RunSimulation(options, nullptr, [&](engine::World& world) {
        if (world.time().realtimeSinceStartup < 2.3) return true;
        checked = true;
        const Picture picture = Draw(world);
        engine::GameObject* card = engine::FindGameObject("Card");
        EXPECT_TRUE(card && card->activeInHierarchy()) << "the settings are open";
        if (!card || !card->activeInHierarchy()) return false;
        const Color cardColor = card->GetComponent<engine::Image>()->drawnColor();
        const Rect cardRect = dynamic_cast<engine::RectTransform*>(card->transform())->ScreenRectangle();
        // Between the buttons lies the card, where the runner's badge and the steering
        // hint would otherwise show.
        Player* runner = engine::FindObjectOfType<Player>(true);
        Vector2 badge;
        EXPECT_TRUE(runner && ToScreen(runner->_countText->transform()->position(), badge));
        if (!runner) return false;
        std::vector<Vector2> behind{badge};
        if (engine::RectTransform* hint = RectOf("SteerHint"))
            behind.push_back(hint->ScreenRectangle().center());
        for (const Vector2& p : behind) {
            if (!cardRect.Contains(p)) continue;
            bool onAButton = false;
            for (engine::Button* b :
                 card->transform()->parent()->gameObject()->GetComponentsInChildren<engine::Button>())
                onAButton =
                    onAButton ||
                    dynamic_cast<engine::RectTransform*>(b->transform())->ScreenRectangle().Contains(p);
            if (onAButton) continue;
            EXPECT_GT(picture.Match(p, cardColor, 6.0f, false), 0.97f)
                << "the card at " << p.x << ", " << p.y;
        }
        EXPECT_TRUE(cardRect.Contains(badge)) << "the card covers the runner's badge";
        return false;
    });
    EXPECT_TRUE(checked);
    std::remove(script.c_str());
}

TEST_F(LevelShot, TheKingFightsTapHintStaysAboveTheBannerAndClearOfTheFighters) {
    int frames = 0;
    RunSimulation(options, nullptr, [&](engine::World& world) {
        KORVEN::GameController* gc = engine::FindObjectOfType<KORVEN::GameController>();
        engine::GameObject* tap = gc ? gc->_tap_Tap.get() : nullptr;
        if (!tap || !tap->activeInHierarchy()) return frames == 0;
        (void)Draw(world);  // the camera this frame, for the fighters' places
        Rect banner{0, 0, 0, 0};
        for (const engine::HouseAd& ad : engine::HouseAds::Live())
            if (ad.visible && ad.kind == engine::AdKind::Banner)
                banner = engine::HouseAdLayout::Banner(ad, engine::Screen::size());
        King* king = engine::FindObjectOfType<King>();
        Player* player = engine::FindObjectOfType<Player>();
        if (!king || !player) return false;
        Vector2 kingChest, runnerChest;
        const bool seen = ToScreen(king->transform()->position() + Vector3(0.0f, 1.1f, 0.0f), kingChest) &&
                          ToScreen(player->transform()->position() + Vector3(0.0f, 1.1f, 0.0f), runnerChest);
        // The hint pulses; every frame of it counts.
        for (engine::RectTransform* part :
             {RectOf("Hint"), dynamic_cast<engine::RectTransform*>(tap->transform())}) {
            if (!part) continue;
            const Rect r = part->ScreenRectangle();
            EXPECT_GT(r.yMin(), banner.yMax()) << part->gameObject()->name() << " over the banner";
            if (seen) {
                EXPECT_FALSE(r.Contains(kingChest)) << part->gameObject()->name() << " over the King";
                EXPECT_FALSE(r.Contains(runnerChest)) << part->gameObject()->name() << " over the runner";
            }
        }
        return ++frames < 90;
    });
    EXPECT_GT(frames, 30) << "the King fight was reached";
}

}  // namespace
