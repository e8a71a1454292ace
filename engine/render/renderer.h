// Renderer: draws a World's loaded scenes, on OpenGL ES 3.0 (WebGL 2 in the browser),
// from the components' own state; no game code knows it exists. The app calls Draw after
// the world's step, so headless runs never pay for it.
//
// What a frame shows, bottom to top: a sky gradient (a clear and one plain quad); the sea and islands of the
// scene's Surroundings (surroundings.h); the meshes of every live, enabled MeshRenderer and
// SkinnedMeshRenderer (mesh_library.h), coloured by their drawn material and lit per
// pixel by the sun (diffuse, a little specular, a sky-coloured rim) and a sky/ground
// ambient, fading into the horizon's colour far away; the sun's soft shadows from a
// shadow map over the stretch ahead of the camera, with a faint contact spot under each
// figure; see-through materials (alpha below 1); particles as small coloured quads
// facing the camera; world-space canvases (count badges), far to near over everything
// in the world; the screen-space canvases in their draw order (images with their
// sprites and fills, labels with their outlines, and through them sliders, buttons, the
// touch pad, the tap hint and the transition overlay); the house ads on top (the
// banner, and the interstitial with its close control).
//
// The view is Camera::main()'s transform with the scene's CameraShaker offsets added,
// seen in perspective with its field of view and clip planes. Figures ("figure" meshes)
// are posed from their animator's current state and normalised time, or from their bones
// once their animator is switched off (figure_pose.h). The picture keeps the Screen's
// proportions, letterboxed in the framebuffer with black bars; the screen-space UI maps
// Screen pixels onto it. A sprite's rectangle counts its y from the texture's top row, as
// the pixels are stored; a texture without pixels (a size only) draws as plain colour.
//
// Never changes a component or a transform. GPU copies of textures are made on first use
// and dropped once their texture is gone. Draw needs the context of the surface it
// draws to current, and Initialize needs it too.
#pragma once

#include <memory>
#include <vector>

#include "engine/math/math.h"
#include "engine/ui/rect.h"

namespace engine {

class World;

/// The part of a framebuffer the picture fills (GL's convention: origin bottom left).
struct Viewport {
    int x = 0, y = 0, width = 0, height = 0;
};

/// The largest rectangle of `reference`'s proportions centred in the framebuffer.
/// The vertical field of view a camera draws with: its own, widened on a screen narrower
/// than the reference phone's 9:16 so the picture keeps the reference's width of the
/// world and grows in height instead of losing its sides.
[[nodiscard]] float PortraitFieldOfView(float fieldOfView, float aspect);
[[nodiscard]] Viewport LetterboxViewport(int framebufferWidth, int framebufferHeight,
                                         const Vector2& reference);
/// A framebuffer pixel (origin top left, as windows report the pointer) as a Screen point
/// (origin bottom left, in `screenSize` units); false when it falls on a bar.
[[nodiscard]] bool FramebufferToScreen(const Viewport& viewport, int framebufferHeight,
                                       const Vector2& screenSize, const Vector2& pixel, Vector2& screenPoint);

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Compiles the shaders and bakes the font; false (with an error logged) when the
    /// context can't draw. Without the font the frame is drawn without labels.
    bool Initialize();

    /// Draws `world` into the bound framebuffer of `width` x `height` pixels.
    void Draw(const World& world, int width, int height);

    /// What the last frame held.
    struct Stats {
        int meshes = 0;  // mesh renderers drawn (after culling), figures included
        int figures = 0;
        int triangles = 0;  // lit triangles
        int quads = 0;      // sky, shadow, particle and UI quads
    };
    [[nodiscard]] const Stats& stats() const { return _stats; }

    /// From the ground towards the sun (a unit vector); shadows fall the other way.
    [[nodiscard]] static Vector3 TowardsSun();
    /// What distant things fade into: the sky's colour at the horizon.
    [[nodiscard]] static Color FogColor();

    /// Where a world point lands on the Screen (origin bottom left) as the last frame's
    /// camera saw it; false when it lay behind the camera or there was no camera.
    [[nodiscard]] bool WorldToScreenPoint(const Vector3& world, Vector2& screenPoint) const;
    /// The world-space badges (count plates) of the last frame as drawn on the Screen,
    /// after any was lifted clear of a nearer one (badge_layout.h).
    [[nodiscard]] const std::vector<Rect>& drawnBadges() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
    Stats _stats;
};

}  // namespace engine
