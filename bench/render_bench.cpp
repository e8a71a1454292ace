// One rendered frame of the heaviest level, drawn by Mesa's software rasteriser
// (llvmpipe) on two threads through EGL surfaceless, at 540 x 960 and 1080 x 1920.
// Goal: at most 8 ms a frame at 540 x 960. The label names the GL renderer and the
// rasteriser's threads the frame ran on.
//
// The heaviest level is the content's level scene with the most drawn meshes, played a
// few seconds into its run (the start pressed, the runner on its way, the HUD up). Without
// content, a synthetic level of the same kind stands in: a 400-unit track, 60 standing
// figures, 30 obstacles, three bosses, the castle with the King, a HUD and count badges.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/resources.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/gl.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/surface.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "flow/game_controller.h"
#include "foundation/register_types.h"

namespace {

using namespace engine;

constexpr float kStep = 1.0f / 60.0f;
constexpr float kSecondsBeforeStart = 1.5f;  // the level's transition overlay
constexpr float kSecondsIntoTheRun = 4.0f;

// Mesa reads these when the first display opens: the software rasteriser, two threads.
const bool kSoftwareOnTwoThreads = [] {
    // The last argument, 0, leaves a value already in the environment alone, so a caller can
    // choose another thread count. Both are set while the program's globals are initialised,
    // before a benchmark opens its surface.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("LP_NUM_THREADS", "2", 0);
    return true;
}();

void Steps(World& world, float seconds) {
    // The time is summed in floats, so the number of steps is only about seconds * 60: some 240
    // for four seconds.
    for (float t = 0.0f; t < seconds; t += kStep) world.Step(kStep);
}

// Counts each enabled renderer, whether or not the camera sees it, so this measures the size of a
// level and not what one frame draws.
int DrawnMeshes() {
    int n = 0;
    for (MeshRendererBase* r : FindObjectsOfType<MeshRendererBase>())
        if (r->enabled()) ++n;
    return n;
}

// A level of the content, or the synthetic one; the world stays as it is between frames.
struct Level {
    std::unique_ptr<World> world;
    std::string label;
    std::vector<std::unique_ptr<Material>> materials;
    int contentLevel = -1;  // the level of the content played, if any

    // Back to the moment the level was built at (the synthetic level stays where it is).
    void Restart() {
        if (contentLevel >= 0) PlayContentLevel(contentLevel);
    }

    // The level owns the materials, because the renderers are handed plain pointers. Holding them
    // by unique_ptr keeps those addresses valid when the vector grows.
    Material* Paint(const Color& c) {
        materials.push_back(std::make_unique<Material>());
        materials.back()->color = c;
        return materials.back().get();
    }

    // Each call makes a material of its own, even for a repeated colour, so no two synthetic
    // meshes share one. The casts give both branches the common base type that the conditional
    // needs.
    MeshRendererBase* Add(Scene& scene, const char* mesh, const Color& color, const Vector3& at,
                          const Vector3& scale, bool figure = false) {
        GameObject* o = GameObject::Create(mesh, scene);
        o->transform()->SetPosition(at);
        o->transform()->SetLocalScale(scale);
        MeshRendererBase* r = figure ? static_cast<MeshRendererBase*>(o->AddComponent<SkinnedMeshRenderer>())
                                     : static_cast<MeshRendererBase*>(o->AddComponent<MeshRenderer>());
        r->SetMesh(mesh);
        r->SetSharedMaterial(Paint(color));
        return r;
    }

    void Label(Transform& parent, const char* text, Vector2 at, float size) {
        GameObject* o = GameObject::Create(text, parent);
        auto* rt = o->AddComponent<RectTransform>();
        rt->SetSizeDelta({800.0f, size * 1.5f});
        rt->SetAnchoredPosition(at);
        // Qualified because inside this struct the plain name means the method.
        auto* label = o->AddComponent<engine::Label>();
        label->SetText(text);
        label->SetFontSize(size);
        label->SetColor(Color::White());
    }

    // Makes 158 mesh renderers in all: 60 track pieces, 30 obstacles, 60 standing figures, three
    // bosses, the King, three castle parts and the runner. The world is stepped only once
    // everything is in place, and the label is written last so that it holds the count as drawn.
    void BuildSynthetic() {
        world = std::make_unique<World>();
        Scene& scene = world->CreateScene("Synthetic");
        const Color ground{0.75f, 0.75f, 0.78f, 1.0f}, wall{0.35f, 0.35f, 0.4f, 1.0f};
        // Centres run from z = 10 to 390 in steps of 20, matching the scaled length, so the pieces
        // join up from 0 to 400.
        for (int i = 0; i < 20; ++i) {
            Add(scene, "box", ground, {0.0f, -0.5f, 10.0f + i * 20.0f}, {8.0f, 1.0f, 20.0f});
            Add(scene, "box", wall, {-4.5f, 0.5f, 10.0f + i * 20.0f}, {1.0f, 3.0f, 20.0f});
            Add(scene, "box", wall, {4.5f, 0.5f, 10.0f + i * 20.0f}, {1.0f, 3.0f, 20.0f});
        }
        const char* obstacles[] = {"barrel", "saw", "hammer", "gate", "ramp"};
        // The mesh repeats every five and the lane every three, so a pairing of the two comes back
        // only after 15 obstacles. The last one stands at z = 20 + 29 * 12 = 368.
        for (int i = 0; i < 30; ++i)
            Add(scene, obstacles[i % 5], {0.8f, 0.4f, 0.2f, 1.0f},
                {-2.0f + (i % 3) * 2.0f, 0.8f, 20.0f + i * 12.0f}, Vector3(1.0f));
        for (int i = 0; i < 60; ++i)
            Add(scene, "figure", i % 2 ? Color{0.9f, 0.2f, 0.2f, 1.0f} : Color{0.2f, 0.4f, 0.9f, 1.0f},
                {-2.5f + (i % 4) * 1.7f, 0.0f, 15.0f + i * 6.0f}, Vector3(0.8f), true);
        for (int i = 0; i < 3; ++i)
            Add(scene, "figure", {0.5f, 0.1f, 0.6f, 1.0f}, {-3.0f + i * 3.0f, 0.0f, 190.0f}, Vector3(1.2f),
                true);
        Add(scene, "figure", {0.95f, 0.8f, 0.2f, 1.0f}, {0.0f, 0.0f, 380.0f}, Vector3(1.3f), true);
        Add(scene, "arch", {0.8f, 0.8f, 0.75f, 1.0f}, {0.0f, 3.5f, 372.0f}, Vector3(1.0f));
        Add(scene, "castle_tower", {0.8f, 0.8f, 0.75f, 1.0f}, {-5.5f, 0.0f, 372.0f}, {2.0f, 5.0f, 2.0f});
        Add(scene, "castle_tower", {0.8f, 0.8f, 0.75f, 1.0f}, {5.5f, 0.0f, 372.0f}, {2.0f, 5.0f, 2.0f});
        MeshRendererBase* runner =
            Add(scene, "figure", {0.2f, 0.4f, 0.9f, 1.0f}, {0.0f, 0.0f, 8.0f}, Vector3(1.0f), true);
        // Only the runner gets an animator; the other figures are skinned meshes without one.
        runner->gameObject()->AddComponent<Animator>();
        GameObject* camera = GameObject::Create("Main Camera", scene);
        camera->SetTag("MainCamera");
        camera->AddComponent<Camera>();
        camera->transform()->SetPosition({0.0f, 5.0f, 0.0f});
        // Has to follow SetPosition, since the direction is taken from where the camera stands: 4
        // units down over 14 ahead.
        camera->transform()->LookAt({0.0f, 1.0f, 14.0f});
        GameObject* canvas = GameObject::Create("Canvas", scene);
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<CanvasScaler>()->SetUiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
        Label(*canvas->transform(), "LEVEL 5", {0.0f, 800.0f}, 90.0f);
        Label(*canvas->transform(), "00 : 04", {0.0f, 680.0f}, 60.0f);
        Label(*canvas->transform(), "60 FPS", {-350.0f, 900.0f}, 36.0f);
        Steps(*world, kSecondsIntoTheRun);
        label = "synthetic level, " + std::to_string(DrawnMeshes()) + " meshes";
    }

    // Loads the main scene with the level `index` (from 0) stored, and starts the run.
    void PlayContentLevel(int index) {
        world = std::make_unique<World>();
        // A fresh store in memory comes first: nothing carries over from the level tried before,
        // and the index written next does not reach a player's saved progress.
        PlayerPrefs::Install(CreateMemoryPrefsStore());
        PlayerPrefs::SetInt("LevelIndex", index);
        SceneManager::LoadScene("Main");
        Steps(*world, kSecondsBeforeStart);
        // Without a controller no run is started, but the world still advances by the same time.
        if (KORVEN::GameController* gc = KORVEN::GameController::Instance()) gc->StartGame();
        Steps(*world, kSecondsIntoTheRun);
    }

    bool BuildFromContent() {
        const std::string content = CROWNRUN_CONTENT_DIR;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(content + "/scenes/Main.json", ec)) return false;
        KORVEN::RegisterGameTypes();
        Resources::SetContentRoot(content);
        int levels = 0;
        while (std::filesystem::is_regular_file(
            content + "/scenes/Level_" + (levels < 9 ? "0" : "") + std::to_string(levels + 1) + ".json", ec))
            ++levels;
        if (levels == 0) return false;
        int heaviest = 0, most = -1;
        for (int i = 0; i < levels; ++i) {
            PlayContentLevel(i);
            const int meshes = DrawnMeshes();
            if (meshes > most) {
                most = meshes;
                heaviest = i;
            }
        }
        PlayContentLevel(heaviest);
        contentLevel = heaviest;
        label = "Level_" + std::string(heaviest < 9 ? "0" : "") + std::to_string(heaviest + 1) + ", " +
                std::to_string(most) + " meshes";
        return true;
    }

    Level() {
        if (!BuildFromContent()) BuildSynthetic();
    }
};

// Built on the first call and shared by both frame sizes, which therefore draw the same moment.
// The long search through the levels happens once and outside the timed loop.
Level& TheLevel() {
    static Level level;
    return level;
}

// An offscreen surface of the benchmark's size with a renderer on it; without one the
// benchmark is skipped, saying why.
struct Drawing {
    std::unique_ptr<Surface> surface;
    Renderer renderer;

    bool Open(benchmark::State& state, int width, int height) {
        std::string why;
        surface = OpenOffscreenSurface(width, height, 0, why);
        if (!surface) {
            state.SkipWithError(("no EGL surfaceless rendering: " + why).c_str());
            return false;
        }
        if (!renderer.Initialize()) {
            state.SkipWithError("the renderer does not start");
            return false;
        }
        return true;
    }
};

// Frames of the heaviest level, as it stands or (`inPlay`) stepped once before each.
void RenderFrames(benchmark::State& state, bool inPlay) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    Drawing drawing;
    if (!drawing.Open(state, width, height)) return;
    Renderer& renderer = drawing.renderer;
    Level& level = TheLevel();
    if (inPlay) level.Restart();
    drawing.surface->BindFramebuffer();
    renderer.Draw(*level.world, width, height);  // the first frame uploads the textures
    glFinish();
    for (auto _ : state) {
        if (inPlay) level.world->Step(kStep);
        renderer.Draw(*level.world, width, height);
        glFinish();
    }
    const char* gl = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* threads = std::getenv("LP_NUM_THREADS");
    state.SetLabel(level.label + ", " + std::to_string(renderer.stats().triangles) + " triangles, on " +
                   (gl ? gl : "an unnamed renderer") + ", LP_NUM_THREADS=" + (threads ? threads : "unset") +
                   (inPlay ? ", in play" : ""));
}

void BM_RenderFrame(benchmark::State& state) { RenderFrames(state, false); }
BENCHMARK(BM_RenderFrame)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond)->UseRealTime();

// The same level in play for two seconds from the same moment: a fixed step before each
// frame, so the runner, the camera and the sun's square move and the shadow map is drawn
// anew every frame, as on a phone. The step is timed too (a few microseconds).
void BM_RenderPlayingFrame(benchmark::State& state) { RenderFrames(state, true); }
BENCHMARK(BM_RenderPlayingFrame)
    ->Args({540, 960})
    ->Iterations(120)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
