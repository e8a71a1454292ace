// What the camera shows at the game's key moments, on the shipped levels with their own
// camera values, played as `crownrun sim` plays them: the runner and the boss it fights
// from the end of the camera's turn to the kick, the runner and the King through the King
// fight, the winner, the King and the confetti after the victory, and the fallen runner
// after a death (above the sea, which hides what lies under it). "On screen" is the middle 80 % of the view,
// as the main camera sees it in the game's portrait shape. A boss fight is also framed on the taller phones'
// shapes: the two fighters, from their feet to their plates, fill the middle of the view.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/sim.h"
#include "combat/boss.h"
#include "combat/boss_trigger.h"
#include "combat/king.h"
#include "engine/anim/animator.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/fx/particle_system.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/surroundings.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "flow/game_controller.h"
#include "runner/player.h"
#include "support/shipped_run.h"

namespace {

using crownrun::RunSimulation;
using crownrun::SimOptions;
using engine::Vector3;

constexpr int kLevels = 7;
constexpr float kMiddle = 0.8f;  // of the view's half-width and half-height
constexpr float kAspect = 1080.0f / 1920.0f;
// A figure's middle, above its feet.
const Vector3 kFigureMiddle(0.0f, 1.0f, 0.0f);
constexpr float kTurnToSide = 0.2f;    // the boss framing's turn, in game seconds
constexpr float kTurnToKing = 0.4f;    // the King framing's turn
constexpr float kRagdollFalls = 0.5f;  // game seconds for a ragdoll to come down
// The return framing after the King fight swings the camera back behind the runner; the
// victory is judged once that swing (0.2 s) and the follow have settled.
constexpr float kReturnTurn = 0.3f;

// Where the main camera shows a world point on a screen of this shape (width over height),
// widened as the renderer widens a tall screen's view: x and y from -1 to 1 across it.
glm::vec4 ClipOf(const engine::Camera& camera, const Vector3& point, float aspect = kAspect) {
    const engine::Transform& t = *camera.transform();
    const engine::Matrix4 pose =
        glm::translate(engine::Matrix4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
    const engine::Matrix4 projection =
        glm::perspectiveLH_NO(glm::radians(engine::PortraitFieldOfView(camera.fieldOfView, aspect)), aspect,
                              camera.nearClipPlane, camera.farClipPlane);
    return projection * glm::inverse(pose) * glm::vec4(point, 1.0f);
}

bool InMiddle(const Vector3& point, std::string& where) {
    engine::Camera* camera = engine::Camera::main();
    if (!camera) {
        where = "no main camera";
        return false;
    }
    const glm::vec4 clip = ClipOf(*camera, point);
    std::ostringstream s;
    if (clip.w <= 0.0f) {
        s << "behind the camera";
    } else {
        s << "at (" << clip.x / clip.w << ", " << clip.y / clip.w << ") of the view";
    }
    where = s.str();
    return clip.w > 0.0f && std::abs(clip.x / clip.w) <= kMiddle && std::abs(clip.y / clip.w) <= kMiddle;
}

// Counts the frames of one kind of moment and the first few that miss what they must show.
struct Moments {
    int seen = 0;
    std::vector<std::string> missed;
    void Check(const char* what, const Vector3& point, double time) {
        std::string where;
        if (InMiddle(point, where)) return;
        if (missed.size() < 5)
            missed.push_back(std::string(what) + " " + where + " at " + std::to_string(time) + " s");
    }
};

std::string Describe(const Moments& m) {
    std::string s;
    for (const auto& line : m.missed) s += "\n  " + line;
    return s;
}

// How a boss fight is framed on one screen shape: the box around the runner and the boss
// it fights, feet to plates, must sit inside the view, reach across a good share of its
// height and have its middle near the view's middle (not a strip above empty sea).
struct Framing {
    Framing(const char* shapeName, float widthOverHeight) : shape(shapeName), aspect(widthOverHeight) {}
    const char* shape;
    float aspect;
    int seen = 0;
    float leastShare = 2.0f;  // of the view's height, the smallest seen
    std::vector<std::string> missed;

    // Of the reference shape's height. A taller view keeps the reference's width of the
    // world, so there the same figures take a share smaller by as much as the view is taller.
    static constexpr float kLeastShare = 0.22f;
    static constexpr float kOffMiddle = 0.2f;  // the box's middle from the view's, of the half-height
    static constexpr float kInside = 0.95f;    // of the half-width and half-height

    void Check(const engine::Camera& camera, const std::vector<Vector3>& points, double time) {
        ++seen;
        float left = INFINITY, right = -INFINITY, bottom = INFINITY, top = -INFINITY;
        for (const Vector3& p : points) {
            const glm::vec4 clip = ClipOf(camera, p, aspect);
            if (clip.w <= 0.0f) return Miss("a figure behind the camera", time);
            left = std::min(left, clip.x / clip.w), right = std::max(right, clip.x / clip.w);
            bottom = std::min(bottom, clip.y / clip.w), top = std::max(top, clip.y / clip.w);
        }
        const float share = (top - bottom) * 0.5f;
        leastShare = std::min(leastShare, share);
        std::ostringstream s;
        s << "fighters from x " << left << " to " << right << ", y " << bottom << " to " << top;
        if (left < -kInside || right > kInside || bottom < -kInside || top > kInside)
            Miss(s.str() + ": not all in view", time);
        else if (share < kLeastShare * aspect / kAspect)
            Miss(s.str() + ": a strip across the view", time);
        else if (std::abs(top + bottom) * 0.5f > kOffMiddle)
            Miss(s.str() + ": off the middle", time);
    }
    void Miss(const std::string& what, double time) {
        if (missed.size() < 5)
            missed.push_back(std::string(shape) + ": " + what + " at " + std::to_string(time) + " s");
    }
};

// Follows one run and checks every frame of its key moments.
class Watcher {
public:
    Moments bossFights, kingFight, victory, death;
    // The reference phone's shape, most phones' today and the tallest the view fills.
    Framing kicks[3] = {Framing("9:16", kAspect), Framing("9:19.5", 9.0f / 19.5f),
                        Framing("9:21", 9.0f / 21.0f)};

    bool operator()(engine::World& world) {
        const double now = world.time().time;
        Player* player = engine::FindObjectOfType<Player>();
        KORVEN::GameController* gc = KORVEN::GameController::Instance();
        if (!player || !gc) return true;
        const Vector3 runner = player->transform()->position() + kFigureMiddle;
        if (gc->_isPlayerDead) {
            if (_deadAt < 0.0) _deadAt = now;
            if (now - _deadAt >= kRagdollFalls && player->_hips) {
                ++death.seen;
                const Vector3 hips = player->_hips->transform()->position();
                death.Check("the fallen runner's hips", hips, now);
                // The sea is drawn over whatever lies under its surface.
                if (const auto* sea = engine::FindObjectOfType<engine::Surroundings>();
                    sea && hips.y < sea->seaLevel && death.missed.size() < 5)
                    death.missed.push_back("the fallen runner's hips under the sea, at a height of " +
                                           std::to_string(hips.y) + " at " + std::to_string(now) + " s");
            }
            return true;
        }
        if (gc->_isPlayerWin) {
            if (_wonAt < 0.0) _wonAt = now;
            if (now - _wonAt < kReturnTurn) return true;
            ++victory.seen;
            victory.Check("the winner", runner, now);
            if (King* king = engine::FindObjectOfType<King>()) {
                victory.Check("the King", king->transform()->position() + kFigureMiddle, now);
                for (engine::ParticleSystem* confetti :
                     king->gameObject()->GetComponentsInChildren<engine::ParticleSystem>())
                    victory.Check("the confetti", confetti->transform()->position(), now);
            }
            return true;
        }
        if (player->_isFighting) {
            if (_fightAt < 0.0) _fightAt = now;
            if (now - _fightAt > kTurnToKing) {
                ++kingFight.seen;
                kingFight.Check("the runner", runner, now);
                if (King* king = engine::FindObjectOfType<King>())
                    kingFight.Check("the King", king->transform()->position() + kFigureMiddle, now);
            }
            return true;
        }
        // A boss encounter: its trigger has taken the runner, who stands still for it.
        BossTrigger* current = nullptr;
        for (BossTrigger* t : engine::FindObjectsOfType<BossTrigger>())
            if (t->GetPlayer() &&
                (!current || t->transform()->position().z > current->transform()->position().z))
                current = t;
        if (!current || !player->_isPlayerStoped) return true;
        if (current != _encounter) {
            _encounter = current;
            _encounterAt = now;
            _kicked = false;
        }
        if (_kicked || now - _encounterAt <= kTurnToSide) return true;
        // The chosen boss is the standing one nearest the runner; it falls at the kick.
        Boss* chosen = nullptr;
        float best = INFINITY;
        for (Boss* b : current->transform()->parent()->gameObject()->GetComponentsInChildren<Boss>()) {
            const auto* anim = b->GetComponent<engine::Animator>();
            if (anim && !anim->enabled()) {
                if (glm::distance(b->transform()->position(), player->transform()->position()) < 2.0f)
                    _kicked = true;
                continue;
            }
            float d = glm::distance(b->transform()->position(), player->transform()->position());
            if (d < best) best = d, chosen = b;
        }
        if (_kicked || !chosen) return true;
        ++bossFights.seen;
        bossFights.Check("the runner", runner, now);
        bossFights.Check("the chosen boss", chosen->transform()->position() + kFigureMiddle, now);
        if (engine::Camera* camera = engine::Camera::main()) {
            std::vector<Vector3> fighters = {player->transform()->position(),
                                             chosen->transform()->position()};
            if (engine::Image* badge = player->_bgImage.get())
                fighters.push_back(badge->transform()->position());
            if (auto* plate = chosen->gameObject()->GetComponentInChildren<engine::Canvas>())
                fighters.push_back(plate->transform()->position());
            for (Framing& shape : kicks) shape.Check(*camera, fighters, now);
        }
        return true;
    }

private:
    double _deadAt = -1.0, _fightAt = -1.0, _wonAt = -1.0, _encounterAt = 0.0;
    BossTrigger* _encounter = nullptr;
    bool _kicked = false;
};

SimOptions Fresh(int level) { return crownrun::ShippedRun(level); }

std::string LevelName(int level) { return "Level_0" + std::to_string(level); }

class ShippedViews : public testing::TestWithParam<int> {
protected:
    // Scenes built by code in other tests would stand in for the content files.
    void SetUp() override { engine::SceneManager::ClearBuilders(); }
};

TEST_P(ShippedViews, TheAutopilotsFightsAndVictoryAreOnScreen) {
    SimOptions o = Fresh(GetParam());
    o.bot = true;
    Watcher watch;
    auto r = RunSimulation(o, nullptr, [&](engine::World& w) { return watch(w); });
    ASSERT_EQ(r.runs.size(), 1u);
    ASSERT_EQ(r.runs[0].outcome, "won");
    EXPECT_GT(watch.bossFights.seen, 0) << "no boss fight was watched";
    EXPECT_GT(watch.kingFight.seen, 0);
    EXPECT_GT(watch.victory.seen, 0);
    EXPECT_TRUE(watch.bossFights.missed.empty()) << Describe(watch.bossFights);
    for (const Framing& shape : watch.kicks) {
        EXPECT_EQ(shape.seen, watch.bossFights.seen);
        std::string lines;
        for (const auto& line : shape.missed) lines += "\n  " + line;
        EXPECT_TRUE(shape.missed.empty()) << lines;
        std::printf("%s %s: the fighters reach over %.0f %% of the view's height at the least\n",
                    LevelName(GetParam()).c_str(), shape.shape, shape.leastShare * 100.0f);
    }
    EXPECT_TRUE(watch.kingFight.missed.empty()) << Describe(watch.kingFight);
    EXPECT_TRUE(watch.victory.missed.empty()) << Describe(watch.victory);
}

TEST_P(ShippedViews, AFallenRunnerStaysOnScreen) {
    // Mistakes a player makes: never steering, and hugging either wall.
    int deaths = 0;
    for (const char* steer : {"0", "1", "-1"}) {
        SimOptions o = Fresh(GetParam());
        std::string input = ::testing::TempDir() + std::to_string(::getpid()) + "_views_" +
                            std::to_string(GetParam()) + "_" + steer + ".txt";
        {
            std::FILE* f = std::fopen(input.c_str(), "w");
            ASSERT_NE(f, nullptr);
            std::fprintf(f, "1.5 click Start\n2 axis Horizontal %s\n", steer);
            std::fclose(f);
        }
        o.inputFile = input;
        o.seconds = 150.0;
        Watcher watch;
        double deadAt = -1.0;
        auto r = RunSimulation(o, nullptr, [&](engine::World& w) {
            watch(w);
            auto* gc = KORVEN::GameController::Instance();
            if (gc && gc->_isPlayerDead && deadAt < 0.0) deadAt = w.time().time;
            // Three seconds of the game over are enough to see where the runner lies.
            return !(deadAt >= 0.0 && w.time().time - deadAt > 3.0);
        });
        std::remove(input.c_str());
        ASSERT_LE(r.exitCode, 1);    // 1: a run that was won waits at its panel until the time is up
        if (deadAt < 0.0) continue;  // some levels forgive one of these
        ++deaths;
        EXPECT_GT(watch.death.seen, 0) << "steering " << steer;
        EXPECT_TRUE(watch.death.missed.empty()) << "steering " << steer << Describe(watch.death);
    }
    EXPECT_GT(deaths, 0) << "none of the mistakes lost the level";
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, ShippedViews, testing::Range(1, kLevels + 1),
                         [](const testing::TestParamInfo<int>& info) { return LevelName(info.param); });

}  // namespace
