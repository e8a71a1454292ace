// crownrun shot: its options, its exit statuses, and pictures of the shipped Level_01 in a
// bot run, checked by pixels where the world and the UI say things are.
#include "app/shot.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include "app/sim.h"
#include "combat/king.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/platform/ads.h"
#include "engine/render/house_ad_layout.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/surface.h"
#include "engine/ui/canvas.h"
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

TEST(ShotOptions, TakesItsOwnOptionsAndHandsTheRestToTheSimulator) {
    ShotParseResult r = ParseShotOptions({"--at", "3", "--bot", "--at", "1.5", "--size", "1080x1920",
                                          "--level", "2", "--out", "pics/run.png"});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.at, (std::vector<double>{3.0, 1.5}));
    EXPECT_EQ(r.options.width, 1080);
    EXPECT_EQ(r.options.height, 1920);
    EXPECT_EQ(r.options.out, "pics/run.png");
    EXPECT_TRUE(r.options.sim.bot);
    EXPECT_EQ(r.options.sim.level, 2);
    EXPECT_GT(r.options.sim.levels, 1) << "plays on through the runs until the last moment";
    EXPECT_DOUBLE_EQ(r.options.sim.seconds, 4.0) << "and stops soon after it";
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
    };
    for (const Case& c : cases) {
        ShotParseResult r = ParseShotOptions(c.args);
        EXPECT_NE(r.error.find(c.says), std::string::npos) << "got: " << r.error;
    }
}

TEST(ShotOptions, SeveralMomentsAreNumberedInTheOrderGiven) {
    EXPECT_EQ(ShotFileName("run.png", 0, 1), "run.png");
    EXPECT_EQ(ShotFileName("out/run.png", 0, 3), "out/run-1.png");
    EXPECT_EQ(ShotFileName("out/run.png", 2, 3), "out/run-3.png");
    EXPECT_EQ(ShotFileName("RUN.PNG", 1, 2), "RUN-2.PNG");
}

int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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
    static constexpr int kWidth = 270, kHeight = 480;
    std::vector<std::uint8_t> pixels;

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
        const Vector3 want(color.r, color.g, color.b);
        float best = 0.0f;
        const float step = static_cast<float>(engine::Screen::width()) / kWidth;
        for (float dy = -reach; dy <= reach; dy += step)
            for (float dx = -reach; dx <= reach; dx += step) {
                const Vector3 got = At(p + Vector2(dx, dy));
                float score = shaded ? glm::dot(glm::normalize(got + 1e-4f), glm::normalize(want + 1e-4f))
                                     : 1.0f - glm::length(got - want);
                best = std::max(best, score);
            }
        return best;
    }
    [[nodiscard]] int Count(const Rect& r, const Vector3& color, float tolerance) const {
        int n = 0;
        const float step = static_cast<float>(engine::Screen::width()) / kWidth;
        for (float y = r.yMin() + step * 0.5f; y < r.yMax(); y += step)
            for (float x = r.xMin() + step * 0.5f; x < r.xMax(); x += step)
                if (glm::length(At({x, y}) - color) <= tolerance) ++n;
        return n;
    }
};

class LevelShot : public ::testing::Test {
protected:
    void SetUp() override {
        std::error_code ec;
        if (!fs::is_regular_file(fs::path(CROWNRUN_CONTENT_DIR) / "scenes" / "Level_01.json", ec))
            GTEST_SKIP() << "the shipped content has no Level_01 yet";
        std::string why;
        surface = engine::OpenOffscreenSurface(Picture::kWidth, Picture::kHeight, 0, why);
        if (!surface) GTEST_SKIP() << "no EGL surfaceless rendering here: " << why;
        renderer = std::make_unique<engine::Renderer>();
        ASSERT_TRUE(renderer->Initialize());
        options.content = CROWNRUN_CONTENT_DIR;
        options.fresh = true;
        options.bot = true;
        options.level = 1;
        options.seconds = 120.0;
    }
    void TearDown() override {
        if (surface) surface->MakeCurrent();
        renderer.reset();
    }
    Picture Draw(engine::World& world) {
        surface->MakeCurrent();
        surface->BindFramebuffer();
        renderer->Draw(world, Picture::kWidth, Picture::kHeight);
        Picture p{surface->ReadPixels()};
        surface->Present();
        return p;
    }

public:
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
    EXPECT_GT(picture.Count(label, {1.0f, 1.0f, 1.0f}, 0.1f), 30) << "the level's name is drawn";
    const Rect above{label.x, label.yMax(), label.width, engine::Screen::height() - label.yMax()};
    EXPECT_EQ(picture.Count(above, {1.0f, 1.0f, 1.0f}, 0.1f), 0) << "and not above it";
}

TEST_F(LevelShot, AFewSecondsIntoARunTheTrackThePlayerWithItsBadgeAndTheHudShow) {
    bool checked = false;
    RunSimulation(options, nullptr, [&](engine::World& world) {
        if (world.time().realtimeSinceStartup < 6.0) return true;
        checked = true;
        CheckTheRun(*this, Draw(world));
        return false;
    });
    EXPECT_TRUE(checked);
}

void CheckTheVictory(KORVEN::GameController& game, const Picture& picture) {
    KORVEN::GameController* gc = &game;
    EXPECT_TRUE(gc->_isPlayerWin) << "the bot wins Level_01";
    engine::GameObject* panel = gc->_victoryPanel.get();
    engine::GameObject* button = gc->_continue.get();
    ASSERT_TRUE(panel && button);
    ASSERT_TRUE(button->activeInHierarchy());
    // The panel tints the whole picture with its green (beside the unlock panel at its middle).
    for (Vector2 p : {Vector2(100, 1500), Vector2(980, 1300), Vector2(150, 1000)}) {
        const Vector3 c = picture.At(p);
        EXPECT_GT(c.g, c.r) << p.x << ", " << p.y;
        EXPECT_GT(c.g, c.b) << p.x << ", " << p.y;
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
    EXPECT_GT(picture.Count(r, {1.0f, 1.0f, 1.0f}, 0.1f), 20) << "CONTINUE";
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
        CheckTheVictory(*gc, Draw(world));
        return false;
    });
    EXPECT_TRUE(checked);
}

TEST_F(LevelShot, InSlowMotionEveryDrawnFrameShowsTheCameraMoving) {
    // A fixed point of the world lands elsewhere on the picture whenever the drawn camera
    // moved: in the first boss fight's slow motion, frame after frame.
    const std::string plain = ::testing::TempDir() + std::to_string(::getpid()) + "_slow_plain.jsonl";
    const std::string drawn = ::testing::TempDir() + std::to_string(::getpid()) + "_slow_drawn.jsonl";
    options.seconds = 26.0;
    options.traceFile = plain;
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
        if (!player || !slow || !player->_isPlayerStoped) return true;
        Vector2 at;
        if (!ToScreen(mark, at)) return true;
        if (seen && at == last) ++still;
        seen = true;
        last = at;
        ++frames;
        return true;
    });
    EXPECT_GE(frames, 24) << "the slow motion was drawn";
    EXPECT_EQ(still, 0) << "of " << frames << " frames";
    std::ifstream a(plain), b(drawn);
    std::stringstream ta, tb;
    ta << a.rdbuf();
    tb << b.rdbuf();
    EXPECT_FALSE(ta.str().empty());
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
