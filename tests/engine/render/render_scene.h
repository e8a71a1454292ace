// A small world drawn through the EGL surfaceless renderer for the render tests: an
// offscreen surface of 270 x 480 pixels (a quarter of the 1080 x 1920 Screen), a world
// with one scene, helpers to add a camera, meshes and screen-space UI, and readers of
// the drawn pixels by Screen point. Without EGL surfaceless the tests skip, saying so.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/surface.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"

namespace test_support {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

class RenderScene {
public:
    static constexpr int kWidth = 270;
    static constexpr int kHeight = 480;

    RenderScene();
    ~RenderScene();

    /// True when the surface and renderer are there; otherwise `why` says what is missing.
    [[nodiscard]] bool ready() const { return _renderer != nullptr; }
    [[nodiscard]] const std::string& why() const { return _why; }

    engine::World world;
    engine::Scene& scene;

    /// A camera at `position` looking at `target`.
    engine::GameObject* Camera(const engine::Vector3& position, const engine::Vector3& target,
                               float fov = 60.0f);
    /// An object drawing `mesh` in `color`, placed and scaled.
    engine::MeshRendererBase* Mesh(const std::string& name, const std::string& mesh,
                                   const engine::Color& color, const engine::Vector3& position,
                                   const engine::Vector3& scale = engine::Vector3(1.0f),
                                   bool skinned = false);
    /// A screen-space overlay canvas laid out for 1080 x 1920.
    engine::GameObject* ScreenCanvas();
    /// A UI element under `parent` with its rectangle given in Screen pixels (x, y of the
    /// lower left corner, width, height), anchored at the parent's lower left corner.
    engine::RectTransform* Element(const std::string& name, engine::Transform& parent,
                                   const engine::Rect& screenRect);

    /// Steps one frame (so canvases lay out, animators play) and draws it.
    void Frame(float seconds = 1.0f / 60.0f);
    /// Draws the current state without stepping.
    void Draw();

    /// The drawn colour at a Screen point (origin bottom left, 1080 x 1920).
    [[nodiscard]] Rgb At(float screenX, float screenY) const;
    /// How many pixels inside a Screen rectangle are within `tolerance` of `color`.
    [[nodiscard]] int Count(const engine::Rect& screenRect, const Rgb& color, int tolerance) const;
    /// Pixels of the whole picture that are "mostly" this hue: the channel `channel`
    /// (0 red, 1 green, 2 blue) above 100 and both others below half of it.
    [[nodiscard]] std::vector<engine::Vector2> Dominant(int channel) const;
    /// Writes the picture to a PNG under the temporary folder and returns its path (for
    /// failure messages).
    [[nodiscard]] std::string Save(const std::string& name) const;

    [[nodiscard]] const engine::Renderer& renderer() const { return *_renderer; }

private:
    std::unique_ptr<engine::Surface> _surface;
    std::unique_ptr<engine::Renderer> _renderer;
    std::string _why;
    std::vector<std::uint8_t> _pixels;
    std::vector<std::unique_ptr<engine::Material>> _materials;
};

/// Colours within `tolerance` per channel.
inline bool Near(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
}

inline RenderScene::RenderScene() : scene(world.CreateScene("Render")) {
    engine::Screen::SetSize(engine::Screen::kDefaultWidth, engine::Screen::kDefaultHeight);
    _surface = engine::OpenOffscreenSurface(kWidth, kHeight, 0, _why);
    if (!_surface) return;
    auto renderer = std::make_unique<engine::Renderer>();
    if (!renderer->Initialize()) {
        _why = "the renderer does not initialise on this GPU";
        return;
    }
    _renderer = std::move(renderer);
}

inline RenderScene::~RenderScene() {
    if (_surface) _surface->MakeCurrent();
    _renderer.reset();
}

inline engine::GameObject* RenderScene::Camera(const engine::Vector3& position, const engine::Vector3& target,
                                               float fov) {
    engine::GameObject* o = engine::GameObject::Create("Main Camera", scene);
    o->SetTag("MainCamera");
    auto* camera = o->AddComponent<engine::Camera>();
    camera->fieldOfView = fov;
    o->transform()->SetPosition(position);
    o->transform()->LookAt(target);
    return o;
}

inline engine::MeshRendererBase* RenderScene::Mesh(const std::string& name, const std::string& mesh,
                                                   const engine::Color& color,
                                                   const engine::Vector3& position,
                                                   const engine::Vector3& scale, bool skinned) {
    engine::GameObject* o = engine::GameObject::Create(name, scene);
    o->transform()->SetPosition(position);
    o->transform()->SetLocalScale(scale);
    engine::MeshRendererBase* r =
        skinned ? static_cast<engine::MeshRendererBase*>(o->AddComponent<engine::SkinnedMeshRenderer>())
                : static_cast<engine::MeshRendererBase*>(o->AddComponent<engine::MeshRenderer>());
    r->SetMesh(mesh);
    auto material = std::make_unique<engine::Material>();
    material->color = color;
    r->SetSharedMaterial(material.get());
    _materials.push_back(std::move(material));
    return r;
}

inline engine::GameObject* RenderScene::ScreenCanvas() {
    engine::GameObject* o = engine::GameObject::Create("Canvas", scene);
    o->AddComponent<engine::RectTransform>();
    o->AddComponent<engine::Canvas>();
    auto* scaler = o->AddComponent<engine::CanvasScaler>();
    scaler->SetUiScaleMode(engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution({1080.0f, 1920.0f});
    return o;
}

inline engine::RectTransform* RenderScene::Element(const std::string& name, engine::Transform& parent,
                                                   const engine::Rect& r) {
    engine::GameObject* o = engine::GameObject::Create(name, parent);
    auto* rt = o->AddComponent<engine::RectTransform>();
    rt->SetAnchorMin({0.0f, 0.0f});
    rt->SetAnchorMax({0.0f, 0.0f});
    rt->SetPivot({0.0f, 0.0f});
    rt->SetSizeDelta({r.width, r.height});
    rt->SetAnchoredPosition({r.x, r.y});
    return rt;
}

inline void RenderScene::Frame(float seconds) {
    world.Step(seconds);
    Draw();
}

inline void RenderScene::Draw() {
    if (!_renderer) return;
    _surface->MakeCurrent();
    _surface->BindFramebuffer();
    _renderer->Draw(world, kWidth, kHeight);
    _pixels = _surface->ReadPixels();
    _surface->Present();
}

inline Rgb RenderScene::At(float screenX, float screenY) const {
    int x = std::clamp(static_cast<int>(screenX / engine::Screen::kDefaultWidth * kWidth), 0, kWidth - 1);
    int y = std::clamp(kHeight - 1 - static_cast<int>(screenY / engine::Screen::kDefaultHeight * kHeight), 0,
                       kHeight - 1);
    if (_pixels.empty()) return {};
    const std::uint8_t* p =
        &_pixels[(static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4];
    return {p[0], p[1], p[2]};
}

inline int RenderScene::Count(const engine::Rect& r, const Rgb& color, int tolerance) const {
    int n = 0;
    const float stepX = static_cast<float>(engine::Screen::kDefaultWidth) / kWidth;
    const float stepY = static_cast<float>(engine::Screen::kDefaultHeight) / kHeight;
    for (float y = r.yMin() + stepY * 0.5f; y < r.yMax(); y += stepY)
        for (float x = r.xMin() + stepX * 0.5f; x < r.xMax(); x += stepX)
            if (Near(At(x, y), color, tolerance)) ++n;
    return n;
}

inline std::vector<engine::Vector2> RenderScene::Dominant(int channel) const {
    std::vector<engine::Vector2> out;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::uint8_t* p =
                &_pixels[(static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4];
            int c = p[channel], o1 = p[(channel + 1) % 3], o2 = p[(channel + 2) % 3];
            if (c > 100 && o1 * 2 < c && o2 * 2 < c)
                out.push_back(
                    {(static_cast<float>(x) + 0.5f) / kWidth * engine::Screen::kDefaultWidth,
                     (static_cast<float>(kHeight - y) - 0.5f) / kHeight * engine::Screen::kDefaultHeight});
        }
    return out;
}

inline std::string RenderScene::Save(const std::string& name) const {
    std::string path =
        (std::filesystem::temp_directory_path() / ("crownrun-render-" + name + ".png")).string();
    if (!_pixels.empty()) stbi_write_png(path.c_str(), kWidth, kHeight, 4, _pixels.data(), kWidth * 4);
    return path;
}

}  // namespace test_support

/// Skips the test when the machine has no EGL surfaceless rendering.
#define REQUIRE_RENDERING(scene)                                                                      \
    do {                                                                                              \
        if (!(scene).ready()) GTEST_SKIP() << "no EGL surfaceless rendering here: " << (scene).why(); \
    } while (false)
