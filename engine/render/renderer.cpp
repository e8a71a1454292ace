#include "engine/render/renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/fx/particle_system.h"
#include "engine/physics/physics.h"
#include "engine/platform/ads.h"
#include "engine/platform/camera_shake.h"
#include "engine/render/badge_layout.h"
#include "engine/render/camera.h"
#include "engine/render/drawn_poses.h"
#include "engine/render/figure_pose.h"
#include "engine/render/font.h"
#include "engine/render/gpu.h"
#include "engine/render/house_ad_layout.h"
#include "engine/render/mesh_library.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/outline_atlas.h"
#include "engine/render/surroundings.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"

namespace engine {
namespace {

// The look of the world.
constexpr Color kSkyTop{0.30f, 0.58f, 0.92f, 1.0f};
constexpr Color kSkyHorizon{0.80f, 0.90f, 0.98f, 1.0f};
constexpr float kFogStart = 90.0f;  // world units from the camera
constexpr float kFogEnd = 320.0f;
constexpr float kSeaRings[] = {0.0f, 40.0f, 80.0f, 130.0f, 190.0f, 260.0f, 340.0f, 700.0f, 2000.0f};
constexpr int kSeaSegments = 24;
constexpr float kSceneryReach = 280.0f;  // scenery farther than this is lost in the fog anyway
// The sun: high, behind the camera on its left, so shadows fall ahead of what casts them
// and to the right, where the camera sees them.
constexpr Vector3 kTowardsSun{-0.35f, 0.85f, -0.4f};
constexpr Vector3 kSunColor{0.64f, 0.61f, 0.55f};
constexpr Vector3 kSkyAmbient{0.44f, 0.48f, 0.56f};
constexpr Vector3 kGroundAmbient{0.30f, 0.28f, 0.25f};
constexpr float kSpecular = 0.12f;
constexpr float kRim = 0.35f;
// The shadow map covers a square this many units across, centred this far ahead of the
// camera along its view: the stretch of track the player reads.
constexpr float kShadowSpan = 70.0f;
constexpr float kShadowCentreAhead = 24.0f;
constexpr float kSunDistance = 120.0f;  // how far back towards the sun the map is drawn from
// Things smaller than this (a radius, in units) cast shadows: figures, obstacles, gates,
// ramps. The track, its walls and the castle only take them, which keeps the map cheap.
constexpr float kLargestCaster = 10.0f;
// A faint contact spot under each figure keeps it on the ground where the sun's shadow
// falls behind it.
constexpr Color kShadowColor{0.0f, 0.0f, 0.0f, 0.22f};
constexpr float kShadowRadius = 0.45f;      // of a figure's scale
constexpr float kShadowReach = 30.0f;       // how far down the ground is looked for
constexpr float kShadowLift = 0.02f;        // above the ground, against flicker
constexpr float kParticleFadeShare = 0.3f;  // the last part of a particle's life fades out
// At or above this a colour goes into the opaque lists; below it, it is sorted and blended. The
// small margin keeps rounding in a colour sum from sending a solid object down the blended path.
constexpr float kOpaqueAlpha = 0.999f;
constexpr float kOutlineShare = 0.045f;  // a label outline's width, of the font size
constexpr int kOutlineCopies = 8;
constexpr float kFigureHeight = 1.9f;
constexpr float kFarFigurePixels = 110.0f;  // figures shorter than this on the screen are drawn coarser
constexpr long long kRigPruneFrames = 600;  // how often the rigs of figures that are gone are forgotten

// The house ads.
constexpr Color kAdBackground{0.12f, 0.13f, 0.17f, 1.0f};
constexpr Color kAdAccent{1.0f, 0.78f, 0.18f, 1.0f};
constexpr Color kAdText{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kInterstitialDim{0.0f, 0.0f, 0.0f, 0.82f};
constexpr const char* kAdTitle = "Crown Run";
constexpr const char* kAdLine = "House ad";

// The six planes that bound what a view-projection matrix shows, each facing inwards, for throwing
// out objects before their triangles are built.
struct Frustum {
    std::array<Vector4, 6> planes;

    explicit Frustum(const Matrix4& m) {
        // A point is inside when -w <= x, y, z <= w in clip space, and each of those tests is a
        // sum or difference of two matrix rows. glm stores columns, so the transpose makes the
        // rows reachable by index.
        const glm::mat4 t = glm::transpose(m);
        planes = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
        // Dividing by the length of the plane's normal turns the plane equation into a distance in
        // world units, which Sees compares with a radius.
        for (Vector4& p : planes) p /= glm::length(Vector3(p));
    }
    // A sphere is rejected only when it lies wholly behind one plane. One just outside a corner of
    // the frustum can still pass, which costs some triangles but never drops something visible.
    [[nodiscard]] bool Sees(const Vector3& center, float radius) const {
        for (const Vector4& p : planes)
            if (glm::dot(Vector3(p), center) + p.w < -radius) return false;
        return true;
    }
};

// The longest of the three transformed axes. A bounding radius times this still holds the mesh
// under uneven scaling: with scale (2, 1, 3) the radius is tripled.
float MaxScale(const Matrix4& m) {
    return std::max({glm::length(Vector3(m[0])), glm::length(Vector3(m[1])), glm::length(Vector3(m[2]))});
}

// Appends the mesh's triangles from index `first` to `last` (vertices: all of them).
void AppendMesh(std::vector<LitVertex>& vertices, std::vector<std::uint32_t>& indices, const Mesh& mesh,
                const Matrix4& world, const std::uint8_t color[4], std::size_t first, std::size_t last) {
    const glm::mat3 linear(world);
    // The inverse transpose keeps normals perpendicular to their surfaces under uneven scaling. It
    // needs an invertible matrix, and the normals come out with whatever length the scale gives
    // them.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(linear));
    // A negative determinant means an odd number of axes are flipped, which turns every triangle
    // inside out. Swapping two corners below restores the counter-clockwise order.
    const bool mirrored = glm::determinant(linear) < 0.0f;
    // The mesh's indices count from its own first vertex, so they are moved up by the number of
    // vertices already in the shared list. This must be read before the new ones are pushed.
    const auto base = static_cast<std::uint32_t>(vertices.size());
    for (const MeshVertex& v : mesh.vertices) {
        const Vector3 p = Vector3(world * Vector4(v.position, 1.0f));
        const Vector3 n = normalMatrix * v.normal;
        vertices.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}, {color[0], color[1], color[2], color[3]}});
    }
    last = std::min(last, mesh.indices.size());
    // Stops at the last complete triple, so an index count that is not a multiple of three loses
    // its remainder instead of reading past the end.
    for (std::size_t i = first; i + 2 < last; i += 3) {
        std::uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
        if (mirrored) std::swap(b, c);
        indices.insert(indices.end(), {base + a, base + b, base + c});
    }
}

void AppendOpaque(std::vector<LitVertex>& vertices, std::vector<std::uint32_t>& indices, const Mesh& mesh,
                  const Matrix4& world, const std::uint8_t color[4]) {
    AppendMesh(vertices, indices, mesh, world, color, 0, mesh.opaqueIndexCount());
}

// Darkens one colour byte by a part's shade. The clamp keeps the product within 0 to 255, so the
// cast cannot wrap: 200 at shade 0.5 gives 100, and at 1.4 it stays 200.
std::uint8_t Shade(std::uint8_t channel, float shade) {
    return static_cast<std::uint8_t>(
        std::lround(static_cast<float>(channel) * std::clamp(shade, 0.0f, 1.0f)));
}

// Scales first, then rotates, then moves, because the rightmost matrix acts first on a point.
Matrix4 PoseMatrix(const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
    return glm::translate(Matrix4(1.0f), position) * glm::mat4_cast(rotation) *
           glm::scale(Matrix4(1.0f), scale);
}

// World to the shadow map's clip space: the sun looking down its rays at `centre`, the
// square snapped to whole texels so the shadows' edges stay put as the camera glides.
Matrix4 SunMatrix(const Vector3& centre, const Vector3& towardsSun) {
    const Vector3 across = std::abs(towardsSun.z) < 0.99f ? kForward : kRight;
    const Matrix4 view = glm::lookAtLH(centre + towardsSun * kSunDistance, centre, across);
    const float half = kShadowSpan * 0.5f;
    const Matrix4 projection = glm::orthoLH_NO(-half, half, -half, half, 0.0f, kSunDistance * 2.0f);
    Matrix4 m = projection * view;
    const float texelsPerClipUnit = static_cast<float>(Gpu::kShadowMapTexels) * 0.5f;
    const Vector2 origin = Vector2(m[3]) * texelsPerClipUnit;
    const Vector2 snapped = glm::round(origin);
    m[3].x += (snapped.x - origin.x) / texelsPerClipUnit;
    m[3].y += (snapped.y - origin.y) / texelsPerClipUnit;
    return m;
}

// Takes a point of a flat element's own plane (z = 0) through its matrix. The result's w is
// dropped, so the matrix has to be affine, not a projection.
Vector3 Corner(const Matrix4& m, float x, float y) { return Vector3(m * Vector4(x, y, 0.0f, 1.0f)); }

// A figure's bone frames in world space, where its shadow falls from, and its root.
struct PlacedFigure {
    std::array<Matrix4, kFigureBoneCount> frames;
    Vector3 groundPoint{0.0f};
    // The contact spot's ray compares what it hits with this, so a figure does not take its own
    // colliders for the ground.
    Transform* root = nullptr;
};

// The objects that carry a ragdolled figure's parts, and where each was when the figure
// was first drawn (its rest, in the figure root's space): a part follows its carrier's
// motion away from that rest. A bone without an object of its own goes with its
// neighbour: a limb's two segments with each other, arms with the chest, legs with the
// hips, the head with the chest, the chest with the hips.
struct Rig {
    Ref<Transform> root;
    std::array<Ref<Transform>, kFigureBoneCount> carriers;
    std::array<Matrix4, kFigureBoneCount> carrierRest;
};

// Decides which object carries each bone and records where it stood. Carriers are found by name
// below the root; bones without one borrow a neighbour's, and if nothing matches they stay null
// and PlaceFigure lets them follow the root. Call it while the figure is still at rest, since the
// transforms of that moment become the reference.
Rig BuildRig(Transform& root, const Transform& body) {
    using B = FigureBone;
    std::array<Transform*, kFigureBoneCount> named{};
    root.gameObject()->VisitDepthFirst(
        [&](GameObject& o) {
            if (&o == root.gameObject() || &o == body.gameObject()) return;
            // The first object found for a bone keeps it; later ones that map to the same bone are
            // ignored.
            if (auto bone = FigureBoneForName(o.name()); bone && !named[static_cast<int>(*bone)])
                named[static_cast<int>(*bone)] = o.transform();
        },
        /*includeInactive=*/false);
    auto at = [&](B b) -> Transform*& { return named[static_cast<int>(b)]; };
    std::array<Transform*, kFigureBoneCount> carrier{};
    auto set = [&](B b, Transform* t) { carrier[static_cast<int>(b)] = t; };
    // The bones are settled from the hips outwards because each fallback reads a carrier chosen
    // earlier: spine from hips, head and arms from spine, legs from hips. Changing the order would
    // make a fallback read null.
    auto get = [&](B b) { return carrier[static_cast<int>(b)]; };
    set(B::Hips, at(B::Hips));
    set(B::Spine, at(B::Spine) ? at(B::Spine) : get(B::Hips));
    set(B::Head, at(B::Head) ? at(B::Head) : get(B::Spine));
    const std::pair<B, B> arms[] = {{B::LeftUpperArm, B::LeftLowerArm}, {B::RightUpperArm, B::RightLowerArm}};
    const std::pair<B, B> legs[] = {{B::LeftUpperLeg, B::LeftLowerLeg}, {B::RightUpperLeg, B::RightLowerLeg}};
    // With only a lower arm named, both segments follow it. With neither named, the upper one
    // takes the spine's carrier and the lower one copies that.
    for (auto [upper, lower] : arms) {
        set(upper, at(upper) ? at(upper) : at(lower) ? at(lower) : get(B::Spine));
        set(lower, at(lower) ? at(lower) : get(upper));
    }
    for (auto [upper, lower] : legs) {
        set(upper, at(upper) ? at(upper) : at(lower) ? at(lower) : get(B::Hips));
        set(lower, at(lower) ? at(lower) : get(upper));
    }
    Rig rig;
    rig.root = &root;
    const Matrix4 toRoot = root.worldToLocalMatrix();
    for (int i = 0; i < kFigureBoneCount; ++i) {
        rig.carriers[i] = carrier[i];
        // Stored relative to the root, so the figure may have moved through the world by the time
        // the rest is used. The identity for a missing carrier is a filler; PlaceFigure checks the
        // carrier before it reads the rest.
        rig.carrierRest[i] = carrier[i] ? toRoot * carrier[i]->localToWorldMatrix() : Matrix4(1.0f);
    }
    return rig;
}

// The motion of the animator's state: by its name, or by the methods its clip calls.
FigureMotion MotionOf(const Animator& animator) {
    // Without a controller, or when the controller does not know the state, the method list stays
    // empty and the name alone decides. The views point into the controller's event strings and
    // are used only within this call.
    const std::string& state = animator.currentStateName();
    std::vector<std::string_view> methods;
    if (const AnimatorController* controller = animator.controller()) {
        const int index = controller->FindState(state);
        if (index >= 0)
            for (const AnimationEvent& e : controller->states()[static_cast<std::size_t>(index)].events)
                methods.push_back(e.method);
    }
    return MotionForState(state, methods);
}

const std::array<Matrix4, kFigureBoneCount>& RestFrames() {
    // The rest pose is the same for every figure, so its frames are worked out once, on the first
    // call.
    static const std::array<Matrix4, kFigureBoneCount> frames = FigureJointFrames(RestFigurePose());
    return frames;
}

// Sprite pixels (rows from the top) as texture coordinates for the image's uv corners.
Vector2 SpriteUv(const Sprite* sprite, const Vector2& uv) {
    const Texture* texture = sprite ? sprite->texture.get() : nullptr;
    // Without a usable texture size the corner is passed on with only its vertical direction
    // turned, which also avoids dividing by zero.
    if (!texture || texture->width <= 0 || texture->height <= 0) return {uv.x, 1.0f - uv.y};
    const auto w = static_cast<float>(texture->width), h = static_cast<float>(texture->height);
    Vector4 r = sprite->rect;
    // An empty rectangle stands for the whole texture. For a 100 x 200 texture and rect (10, 20,
    // 50, 40), the top left corner uv (0, 1) gives (0.1, 0.1) and the bottom left (0, 0) gives
    // (0.1, 0.3).
    if (r.z <= 0.0f || r.w <= 0.0f) r = {0.0f, 0.0f, w, h};
    return {(r.x + uv.x * r.z) / w, (r.y + (1.0f - uv.y) * r.w) / h};
}

bool HasPixels(const Sprite* sprite) {
    const Texture* t = sprite ? sprite->texture.get() : nullptr;
    return t && t->width > 0 && t->height > 0 && t->HasPixels();
}

}  // namespace

float PortraitFieldOfView(float fieldOfView, float aspect) {
    const float reference = static_cast<float>(Screen::kDefaultWidth) / Screen::kDefaultHeight;
    const float fov = std::clamp(fieldOfView, 1.0f, 179.0f);
    if (!(aspect > 0.0f) || aspect >= reference) return fov;
    const float half = std::atan(std::tan(glm::radians(fov) * 0.5f) * reference / aspect);
    return std::min(glm::degrees(half * 2.0f), 179.0f);
}

// Fits the largest centred rectangle with the reference's proportions into the framebuffer. A 1920
// x 1080 window with a 1080 x 1920 reference gets a picture 608 wide starting at x = 656, with
// bars left and right. If any size is zero or negative the whole framebuffer is returned, with
// negative sizes raised to 0.
Viewport LetterboxViewport(int framebufferWidth, int framebufferHeight, const Vector2& reference) {
    Viewport v{0, 0, std::max(framebufferWidth, 0), std::max(framebufferHeight, 0)};
    if (framebufferWidth <= 0 || framebufferHeight <= 0 || reference.x <= 0.0f || reference.y <= 0.0f)
        return v;
    const double aspect = static_cast<double>(reference.x) / reference.y;
    if (static_cast<double>(framebufferWidth) / framebufferHeight > aspect) {
        // At least one pixel is kept, so an extreme aspect cannot round the picture away to
        // nothing.
        v.width = std::max(1, static_cast<int>(std::lround(framebufferHeight * aspect)));
        v.x = (framebufferWidth - v.width) / 2;
    } else {
        v.height = std::max(1, static_cast<int>(std::lround(framebufferWidth / aspect)));
        v.y = (framebufferHeight - v.height) / 2;
    }
    return v;
}

// Maps a framebuffer pixel to screen units and tells whether it lies in the picture. The point is
// also written for pixels on the bars, where the result is false; only an empty viewport leaves it
// untouched.
bool FramebufferToScreen(const Viewport& viewport, int framebufferHeight, const Vector2& screenSize,
                         const Vector2& pixel, Vector2& screenPoint) {
    if (viewport.width <= 0 || viewport.height <= 0) return false;
    const float fromLeft = pixel.x - static_cast<float>(viewport.x);
    // Pixels count down from the top while the viewport counts up from the bottom, so y is flipped
    // first. With a height of 1080 and a viewport at (656, 0) sized 608 x 1080, pixel (960, 270)
    // is 304 across and 810 up, or (540, 1440) on a 1080 x 1920 screen.
    const float fromBottom = static_cast<float>(framebufferHeight) - pixel.y - static_cast<float>(viewport.y);
    screenPoint = {fromLeft / static_cast<float>(viewport.width) * screenSize.x,
                   fromBottom / static_cast<float>(viewport.height) * screenSize.y};
    return fromLeft >= 0.0f && fromBottom >= 0.0f && fromLeft <= static_cast<float>(viewport.width) &&
           fromBottom <= static_cast<float>(viewport.height);
}

struct Renderer::Impl {
    Gpu gpu;
    Font font;
    OutlineAtlas outlines{kOutlineShare * Font::kBakedEmPixels};
    bool ready = false;

    // One frame's geometry, kept between frames so its storage is reused.
    std::vector<LitVertex> opaqueVertices, clearVertices;
    std::vector<std::uint32_t> opaqueIndices, clearIndices;
    std::vector<std::uint32_t> casterIndices;  // the opaque triangles that cast the sun's shadows
    std::size_t sceneryFrom = 0;               // the opaque indices from here on take no shadow
    // The casters' corners (one per index) and the sun's matrix of the shadow map as it was
    // last drawn: a frame that finds both unchanged keeps the map as it is.
    std::vector<Vector3> casterCorners, drawnCasterCorners;
    Matrix4 drawnLightMatrix{0.0f};
    bool shadowMapDrawn = false;
    Gpu::TexelRect shadowRect;  // where the map holds casters; elsewhere it reads lit
    bool ShadowCastersMoved(const Matrix4& lightMatrix, Gpu::TexelRect& rect);
    std::vector<std::uint32_t> unshadowed;
    std::size_t sceneryVertexFrom = 0;  // the opaque vertices from here on are the scenery's
    std::vector<Vector3> shadowAt;      // per vertex before them: where it lies in the shadow map
    std::vector<std::uint8_t> darkAt;   // and whether no shadow can reach it
    void SetAsideUnshadowed(const Lighting& lighting);
    // Each caster's vertices (one renderer's), and the large triangles that take shadows
    // (the track's, walls'), set first with the parts of the picture their shadows can fall on.
    struct VertexRange {
        std::uint32_t first, end;
    };
    std::vector<VertexRange> casterRanges;
    std::size_t receiversEnd = 0;  // opaque indices before this are the large receivers'
    std::vector<Gpu::TexelRect> receiverRects;
    void SetApartLargeReceivers(const Matrix4& viewProjection, const Viewport& viewport);
    QuadList sky, shadows, effects, worldUi, screenUi;
    float skyHorizon = -1.0f;  // the horizon's height on the screen, -1 (bottom) to 1

    std::vector<MeshRendererBase*> renderers;
    std::vector<ParticleSystem*> particleSystems;
    std::vector<CameraShaker*> shakers;
    std::vector<Surroundings*> surroundings;
    std::vector<std::pair<float, Canvas*>> worldCanvases;  // by distance from the camera
    std::vector<Rect> drawnBadges;                         // on the Screen, as drawn this frame
    Vector3 cameraUp{0.0f, 1.0f, 0.0f};

    // One stretch of a mesh's indices, from first up to but not including last, waiting to be
    // appended once the blending order is known.
    struct Piece {
        const Mesh* mesh;
        Matrix4 world;
        std::size_t first, last;  // the indices drawn
    };
    // Pieces that are sorted as one, by a single distance. A see-through figure is one item, so
    // its parts keep their order among themselves.
    struct SeeThrough {
        float distance;
        std::vector<Piece> pieces;
        Color color;
    };
    std::vector<SeeThrough> seeThrough;

    std::unordered_map<std::uint64_t, Rig> rigs;  // by the figure root's instance id
    long long frames = 0;

    // Where the frame shows a transform: between the last two fixed steps (drawn_poses.h).
    const World* drawing = nullptr;
    DrawnPoses* poses = nullptr;
    Matrix4 Drawn(const Transform& t) const {
        // Without interpolated poses the transform's current matrix is used as it is.
        return poses ? poses->WorldMatrix(*drawing, t) : t.localToWorldMatrix();
    }

    Stats stats;

    PlacedFigure PlaceFigure(const MeshRendererBase& renderer);
    // Appends an opaque mesh that also casts a shadow.
    void AppendCaster(const Mesh& mesh, const Matrix4& world, const std::uint8_t color[4]) {
        // Appending only adds at the end, so the indices from this position on are exactly this
        // mesh's, and copying them is enough to make it a caster.
        const std::size_t before = opaqueIndices.size();
        AppendOpaque(opaqueVertices, opaqueIndices, mesh, world, color);
        casterIndices.insert(casterIndices.end(), opaqueIndices.begin() + static_cast<std::ptrdiff_t>(before),
                             opaqueIndices.end());
    }

    void Gather(const World& world);
    void BuildSky();
    void BuildWorld(const Matrix4& viewProjection, const Vector3& eye);
    float pixelsPerUnitAtOne = 1.0f;        // screen pixels a unit spans one unit away, this frame
    float labelPixelsPerScreenUnit = 0.0f;  // of the canvas being built: 0 in the world
    bool sawWorld = false;                  // the last frame had a camera
    Matrix4 lastViewProjection{1.0f};
    void AddShadow(const Vector3& at, float radius, const Transform* figureRoot);
    void BuildParticles(const Quaternion& view);
    void DrawBadges(const Matrix4& viewProjection, const Vector2& screen);
    void BuildCanvas(Canvas& canvas, QuadList& out);
    void AddImage(const Image& image, QuadList& out);
    void AddLabel(const Label& label, QuadList& out);
    bool AddBakedOutline(const GlyphQuad& glyph, float width, const Color& rim, const Matrix4& m,
                         QuadList& out);
    void AddText(const std::string& text, float size, const Rect& rect, TextAlignment alignment,
                 const Color& color, const Matrix4& m, QuadList& out);
    void AddRect(const Rect& r, const Color& color, QuadList& out);
    void BuildAds(const Vector2& screen, QuadList& out);
};

// Finds the world frame of every bone in one of two ways. With a working animator, or none at all,
// the frames come from a computed pose placed at the body. With an animator that is switched off,
// the body counts as a ragdoll and each bone follows the object that carries it.
PlacedFigure Renderer::Impl::PlaceFigure(const MeshRendererBase& renderer) {
    PlacedFigure out;
    Transform* body = renderer.transform();
    const Matrix4 world = Drawn(*body);
    Animator* animator = renderer.gameObject()->GetComponentInParent<Animator>();
    // The animator may sit above the body, and the objects that carry bones are searched from
    // there. Rigs are keyed by this root, so it must come out the same each frame.
    out.root = animator ? animator->transform() : body;
    // The rig is taken the first time the figure is drawn, while its bones are at rest.
    auto found = rigs.find(out.root->instanceId());
    if (found == rigs.end()) found = rigs.emplace(out.root->instanceId(), BuildRig(*out.root, *body)).first;
    const Rig& rig = found->second;

    if (!animator || animator->enabled()) {
        const FigurePose pose =
            animator ? PoseFigure(MotionOf(*animator), animator->normalizedTime()) : RestFigurePose();
        const auto frames = FigureJointFrames(pose);
        for (int i = 0; i < kFigureBoneCount; ++i) out.frames[i] = world * frames[i];
        // A posed figure has its feet at the body's origin, so that is where its contact spot
        // belongs.
        out.groundPoint = Vector3(world[3]);
        return out;
    }
    const Matrix4 bodyInRoot = out.root->worldToLocalMatrix() * world;
    for (int i = 0; i < kFigureBoneCount; ++i) {
        // Where the bone would be, in the root's space, if the figure still stood in its rest
        // pose.
        const Matrix4 rest = bodyInRoot * RestFrames()[i];
        // Read from right to left: take the bone's rest, express it relative to the carrier's
        // rest, then place it by where the carrier is now. A carrier that has not moved relative
        // to the root cancels against its own rest and leaves root times rest, the standing pose.
        if (Transform* carrier = rig.carriers[i].get())
            out.frames[i] = Drawn(*carrier) * glm::inverse(rig.carrierRest[i]) * rest;
        else
            out.frames[i] = Drawn(*out.root) * rest;
    }
    // A fallen body can lie far from its root, so the spot goes under the hips instead.
    out.groundPoint = Vector3(out.frames[static_cast<int>(FigureBone::Hips)][3]);
    return out;
}

bool Renderer::Impl::ShadowCastersMoved(const Matrix4& lightMatrix, Gpu::TexelRect& rect) {
    casterCorners.clear();
    casterCorners.reserve(casterIndices.size());
    for (std::uint32_t i : casterIndices) {
        const float* p = opaqueVertices[i].position;
        casterCorners.emplace_back(p[0], p[1], p[2]);
    }
    if (shadowMapDrawn && lightMatrix == drawnLightMatrix && casterCorners == drawnCasterCorners)
        return false;
    // Where they fall in the map, with a margin for the rasteriser's rounding and the
    // depth offset's slope.
    constexpr int kMarginTexels = 2;
    const float texels = static_cast<float>(Gpu::kShadowMapTexels);
    Vector2 lo(texels), hi(0.0f);
    for (const Vector3& corner : casterCorners) {
        const Vector2 at = (Vector2(lightMatrix * Vector4(corner, 1.0f)) * 0.5f + Vector2(0.5f)) * texels;
        lo = glm::min(lo, at);
        hi = glm::max(hi, at);
    }
    rect = {};
    if (!casterCorners.empty() && lo.x < texels && lo.y < texels && hi.x > 0.0f && hi.y > 0.0f) {
        const int x0 = std::max(0, static_cast<int>(std::floor(lo.x)) - kMarginTexels);
        const int y0 = std::max(0, static_cast<int>(std::floor(lo.y)) - kMarginTexels);
        const int x1 = std::min(Gpu::kShadowMapTexels, static_cast<int>(std::ceil(hi.x)) + kMarginTexels);
        const int y1 = std::min(Gpu::kShadowMapTexels, static_cast<int>(std::ceil(hi.y)) + kMarginTexels);
        rect = {x0, y0, x1 - x0, y1 - y0};
    }
    std::swap(casterCorners, drawnCasterCorners);
    shadowRect = rect;
    drawnLightMatrix = lightMatrix;
    shadowMapDrawn = true;
    return true;
}

// Triangles that no shadow can reach (facing away from the sun at every corner, lost in
// the fog, wholly off the shadow map or off the part of it that holds casters) join the
// scenery's, drawn by the program that
// does not look into the map. The margins keep any triangle the lit shader could shade
// (its corners decide by the same tests) with the map's program.
void Renderer::Impl::SetAsideUnshadowed(const Lighting& lighting) {
    constexpr float kMargin = 1e-3f;
    const float texels = static_cast<float>(Gpu::kShadowMapTexels);
    const std::size_t end = std::min(sceneryFrom, opaqueIndices.size());
    unshadowed.clear();
    std::size_t kept = 0;
    const float fogSpan = lighting.fogEnd - lighting.fogStart;
    // Each vertex once, though the triangles about it ask for it in turn.
    const std::size_t vertices = std::min(sceneryVertexFrom, opaqueVertices.size());
    shadowAt.resize(vertices);
    darkAt.resize(vertices);
    for (std::size_t i = 0; i < vertices; ++i) {
        const LitVertex& v = opaqueVertices[i];
        const Vector3 p(v.position[0], v.position[1], v.position[2]);
        const Vector3 n(v.normal[0], v.normal[1], v.normal[2]);
        shadowAt[i] = Vector3(lighting.lightMatrix * Vector4(p, 1.0f)) * 0.5f + Vector3(0.5f);
        const float nLength = glm::length(n);
        const bool away = !(glm::dot(n, lighting.towardsLight) > -kMargin * nLength);
        const bool fogged =
            fogSpan > 0.0f &&
            (glm::distance(lighting.cameraPosition, p) - lighting.fogStart) / fogSpan > 1.0f + kMargin;
        darkAt[i] = away || fogged;
    }
    for (std::size_t t = 0; t + 2 < end; t += 3) {
        Vector3 s[3];
        bool dark = true;
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t i = opaqueIndices[t + k];
            s[k] = shadowAt[i];
            dark = dark && darkAt[i];
        }
        auto allBelow = [&](int axis, float limit) {
            return s[0][axis] < limit && s[1][axis] < limit && s[2][axis] < limit;
        };
        auto allAbove = [&](int axis, float limit) {
            return s[0][axis] > limit && s[1][axis] > limit && s[2][axis] > limit;
        };
        // The filter reaches a texel and a little more around each look, which lies 1.2
        // texels off the point: beyond the casters' rectangle by more, every look reads lit.
        const float reach = 3.0f / texels;
        const bool offCasters =
            shadowRect.width <= 0 || shadowRect.height <= 0 ||
            allBelow(0, static_cast<float>(shadowRect.x) / texels - reach) ||
            allAbove(0, static_cast<float>(shadowRect.x + shadowRect.width) / texels + reach) ||
            allBelow(1, static_cast<float>(shadowRect.y) / texels - reach) ||
            allAbove(1, static_cast<float>(shadowRect.y + shadowRect.height) / texels + reach);
        const bool offMap = offCasters || allBelow(0, -kMargin) || allAbove(0, 1.0f + kMargin) ||
                            allBelow(1, -kMargin) || allAbove(1, 1.0f + kMargin) ||
                            allAbove(2, 1.0f + kMargin);
        if (dark || offMap) {
            unshadowed.insert(unshadowed.end(), opaqueIndices.begin() + static_cast<std::ptrdiff_t>(t),
                              opaqueIndices.begin() + static_cast<std::ptrdiff_t>(t + 3));
        } else {
            for (int k = 0; k < 3; ++k) opaqueIndices[kept + k] = opaqueIndices[t + k];
            kept += 3;
        }
    }
    if (unshadowed.empty()) return;
    // The shadowed ones first, then these, then the scenery, each in its own order.
    std::vector<std::uint32_t> scenery(opaqueIndices.begin() + static_cast<std::ptrdiff_t>(end),
                                       opaqueIndices.end());
    opaqueIndices.resize(kept);
    opaqueIndices.insert(opaqueIndices.end(), unshadowed.begin(), unshadowed.end());
    opaqueIndices.insert(opaqueIndices.end(), scenery.begin(), scenery.end());
    sceneryFrom = kept;
}

// A software rasteriser pays for the shadow map's looks on every pixel of a triangle that
// takes shadows, and the track's triangles span most of the picture while the shadows on
// them cover little of it. Such large triangles come first, to be drawn without the looks
// and then with them only inside the rectangles of the picture where a caster's shadow
// can fall on them: the part of each that lies under a caster's rectangle in the map (with
// the filter's reach) and beyond the caster's nearest point from the sun, as the picture
// shows it, with a margin. Elsewhere every look reads lit, so both programs give the
// pixel the same colour.
void Renderer::Impl::SetApartLargeReceivers(const Matrix4& viewProjection, const Viewport& viewport) {
    constexpr float kLargeArea = 4.0f;  // square units
    constexpr int kMostRects = 8;
    constexpr float kMarginPixels = 2.0f;
    receiversEnd = 0;
    receiverRects.clear();
    const std::size_t end = std::min(sceneryFrom, opaqueIndices.size());
    const auto position = [&](std::uint32_t i) {
        const float* p = opaqueVertices[i].position;
        return Vector3(p[0], p[1], p[2]);
    };
    std::vector<std::uint32_t> small;
    small.reserve(end);
    std::size_t large = 0;
    for (std::size_t t = 0; t + 2 < end; t += 3) {
        const Vector3 a = position(opaqueIndices[t]), b = position(opaqueIndices[t + 1]),
                      c = position(opaqueIndices[t + 2]);
        if (glm::length(glm::cross(b - a, c - a)) * 0.5f >= kLargeArea) {
            for (int k = 0; k < 3; ++k) opaqueIndices[large + k] = opaqueIndices[t + k];
            large += 3;
        } else {
            small.insert(small.end(), opaqueIndices.begin() + static_cast<std::ptrdiff_t>(t),
                         opaqueIndices.begin() + static_cast<std::ptrdiff_t>(t + 3));
        }
    }
    if (large == 0) return;
    std::copy(small.begin(), small.end(), opaqueIndices.begin() + static_cast<std::ptrdiff_t>(large));
    receiversEnd = large;

    // The casters' rectangles in the map, grown by the filter's reach, and their nearest depth.
    struct Caster {
        Vector2 lo, hi;
        float nearest;
    };
    std::vector<Caster> casters;
    const float reach = 4.0f / static_cast<float>(Gpu::kShadowMapTexels);
    for (const VertexRange& range : casterRanges) {
        Caster c{Vector2(1e30f), Vector2(-1e30f), 1e30f};
        for (std::uint32_t v = range.first; v < range.end && v < shadowAt.size(); ++v) {
            c.lo = glm::min(c.lo, Vector2(shadowAt[v]));
            c.hi = glm::max(c.hi, Vector2(shadowAt[v]));
            c.nearest = std::min(c.nearest, shadowAt[v].z);
        }
        if (c.lo.x > c.hi.x) continue;
        c.lo -= Vector2(reach);
        c.hi += Vector2(reach);
        c.nearest -= 1e-4f;
        casters.push_back(c);
    }
    const Gpu::TexelRect whole{viewport.x, viewport.y, viewport.width, viewport.height};
    bool everywhere = false;
    struct Corner {
        Vector3 s, p;  // in the map, in the world
    };
    std::vector<Corner> polygon, clipped;
    for (std::size_t t = 0; t < large && !everywhere; t += 3) {
        Corner tri[3];
        Vector3 lo(1e30f), hi(-1e30f);
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t i = opaqueIndices[t + k];
            tri[k] = {shadowAt[i], position(i)};
            lo = glm::min(lo, tri[k].s);
            hi = glm::max(hi, tri[k].s);
        }
        for (const Caster& c : casters) {
            if (hi.x < c.lo.x || lo.x > c.hi.x || hi.y < c.lo.y || lo.y > c.hi.y || hi.z < c.nearest)
                continue;
            polygon.assign(tri, tri + 3);
            // Clipped by x >= lo.x, x <= hi.x, y >= lo.y, y <= hi.y and depth >= nearest.
            const auto clip = [&](int axis, float limit, bool keepAbove) {
                clipped.clear();
                for (std::size_t k = 0; k < polygon.size(); ++k) {
                    const Corner& u = polygon[k];
                    const Corner& w = polygon[(k + 1) % polygon.size()];
                    const float du = keepAbove ? u.s[axis] - limit : limit - u.s[axis];
                    const float dw = keepAbove ? w.s[axis] - limit : limit - w.s[axis];
                    if (du >= 0.0f) clipped.push_back(u);
                    if ((du >= 0.0f) != (dw >= 0.0f)) {
                        const float f = du / (du - dw);
                        clipped.push_back({u.s + (w.s - u.s) * f, u.p + (w.p - u.p) * f});
                    }
                }
                std::swap(polygon, clipped);
            };
            clip(0, c.lo.x, true);
            clip(0, c.hi.x, false);
            clip(1, c.lo.y, true);
            clip(1, c.hi.y, false);
            clip(2, c.nearest, true);
            if (polygon.empty()) continue;
            Vector2 plo(1e30f), phi(-1e30f);
            for (const Corner& k : polygon) {
                const Vector4 clipSpace = viewProjection * Vector4(k.p, 1.0f);
                if (clipSpace.w <= 1e-3f) {
                    everywhere = true;
                    break;
                }
                const Vector2 ndc = Vector2(clipSpace) / clipSpace.w;
                const Vector2 pixel{static_cast<float>(viewport.x) +
                                        (ndc.x * 0.5f + 0.5f) * static_cast<float>(viewport.width),
                                    static_cast<float>(viewport.y) +
                                        (ndc.y * 0.5f + 0.5f) * static_cast<float>(viewport.height)};
                plo = glm::min(plo, pixel);
                phi = glm::max(phi, pixel);
            }
            if (everywhere) break;
            const int x0 = std::max(whole.x, static_cast<int>(std::floor(plo.x - kMarginPixels)));
            const int y0 = std::max(whole.y, static_cast<int>(std::floor(plo.y - kMarginPixels)));
            const int x1 =
                std::min(whole.x + whole.width, static_cast<int>(std::ceil(phi.x + kMarginPixels)));
            const int y1 =
                std::min(whole.y + whole.height, static_cast<int>(std::ceil(phi.y + kMarginPixels)));
            if (x1 > x0 && y1 > y0) receiverRects.push_back({x0, y0, x1 - x0, y1 - y0});
        }
    }
    if (everywhere) {
        receiverRects.assign(1, whole);
        return;
    }
    // Overlapping rectangles become the one round both, so no pixel is drawn twice; too
    // many become one round all.
    const auto overlap = [](const Gpu::TexelRect& a, const Gpu::TexelRect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    const auto round = [](const Gpu::TexelRect& a, const Gpu::TexelRect& b) {
        const int x = std::min(a.x, b.x), y = std::min(a.y, b.y);
        return Gpu::TexelRect{x, y, std::max(a.x + a.width, b.x + b.width) - x,
                              std::max(a.y + a.height, b.y + b.height) - y};
    };
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < receiverRects.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < receiverRects.size() && !merged; ++j)
                if (overlap(receiverRects[i], receiverRects[j])) {
                    receiverRects[i] = round(receiverRects[i], receiverRects[j]);
                    receiverRects.erase(receiverRects.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                }
    }
    if (receiverRects.size() > kMostRects) {
        Gpu::TexelRect all = receiverRects.front();
        for (const Gpu::TexelRect& r : receiverRects) all = round(all, r);
        receiverRects.assign(1, all);
    }
}

void Renderer::Impl::Gather(const World& world) {
    renderers.clear();
    particleSystems.clear();
    shakers.clear();
    surroundings.clear();
    for (const auto& scene : world.scenes()) {
        if (!scene->isLoaded()) continue;
        for (const auto& root : scene->roots())
            root->VisitDepthFirst(
                [&](GameObject& o) {
                    for (const auto& c : o.components()) {
                        if (auto* r = detail::ComponentAs<MeshRendererBase>(c.get())) {
                            if (r->enabled()) renderers.push_back(r);
                        } else if (auto* p = detail::ComponentAs<ParticleSystem>(c.get())) {
                            if (p->particleCount() > 0) particleSystems.push_back(p);
                        } else if (auto* s = detail::ComponentAs<CameraShaker>(c.get())) {
                            if (s->enabled()) shakers.push_back(s);
                        } else if (auto* w = detail::ComponentAs<Surroundings>(c.get())) {
                            if (w->enabled()) surroundings.push_back(w);
                        }
                    }
                },
                /*includeInactive=*/false);
    }
}

// The horizon's colour (what the fog turns the far sea and land into) is the picture's
// clear colour; above the horizon's line one quad deepens it to the top colour, in colour
// alone, before the world. A software rasteriser fills a clear many times faster than a
// quad, and a quad without a texture or a depth test much faster than one with them; the
// world, drawn next, covers what it covered of the far-plane quads it replaces.
void Renderer::Impl::BuildSky() {
    const float horizon = std::clamp(skyHorizon, -1.0f, 0.95f);
    const Vector2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const Vector3 above[4] = {{-1, horizon, 1}, {1, horizon, 1}, {1, 1, 1}, {-1, 1, 1}};
    const Color colors[4] = {kSkyHorizon, kSkyHorizon, kSkyTop, kSkyTop};
    sky.Add({}, above, uvs, colors);
}

void Renderer::Impl::AddShadow(const Vector3& at, float radius, const Transform* figureRoot) {
    // If no ground is found within reach, the spot stays at the figure's own height.
    float groundY = at.y;
    RaycastHit hit;
    // The ray starts one radius higher, so a point resting exactly on the ground, or slightly sunk
    // into it, still has the surface below the start.
    const Vector3 from = at + Vector3(0.0f, radius, 0.0f);
    if (Physics::Raycast(from, -kUp, hit, kShadowReach, Physics::kDefaultRaycastLayers,
                         QueryTriggerInteraction::Ignore)) {
        const Transform* t = hit.transform();
        // When the first thing hit belongs to the figure itself the hit is not used, and the spot
        // stays at the figure's height.
        if (!(t && figureRoot && (t == figureRoot || t->IsChildOf(*figureRoot)))) groundY = hit.point.y;
    }
    const float height = std::max(0.0f, at.y - groundY);
    Color color = kShadowColor;
    // The spot fades as the figure rises, down to a fifth of its strength. With a radius of 0.45
    // the fade spans 3.6 units: at 1.8 up the alpha is 0.22 x 0.5 = 0.11, and from 2.88 up it
    // stays at 0.044.
    color.a *= std::clamp(1.0f - height / (radius * 8.0f), 0.2f, 1.0f);
    const float y = groundY + kShadowLift;
    const Vector3 corners[4] = {{at.x - radius, y, at.z - radius},
                                {at.x + radius, y, at.z - radius},
                                {at.x + radius, y, at.z + radius},
                                {at.x - radius, y, at.z + radius}};
    const Vector2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    shadows.Add({QuadTexture::Kind::Blob, nullptr}, corners, uvs, color);
}

void Renderer::Impl::BuildWorld(const Matrix4& viewProjection, const Vector3& eye) {
    const Frustum frustum(viewProjection);
    seeThrough.clear();
    casterRanges.clear();
    for (MeshRendererBase* r : renderers) {
        const auto before = static_cast<std::uint32_t>(opaqueVertices.size());
        const std::size_t castersBefore = casterIndices.size();
        struct NoteCaster {
            Impl& d;
            std::uint32_t before;
            std::size_t castersBefore;
            ~NoteCaster() {
                if (d.casterIndices.size() > castersBefore)
                    d.casterRanges.push_back({before, static_cast<std::uint32_t>(d.opaqueVertices.size())});
            }
        } note{*this, before, castersBefore};
        const Color color = r->color();
        if (color.a <= 0.0f) continue;
        const bool opaque = color.a >= kOpaqueAlpha;
        const std::uint8_t bytes[4] = {ColorByte(color.r), ColorByte(color.g), ColorByte(color.b),
                                       ColorByte(color.a)};
        if (r->mesh() == "figure") {
            PlacedFigure placed = PlaceFigure(*r);
            const Matrix4 body = Drawn(*r->transform());
            const float reach = 1.2f * kFigureScale * MaxScale(body);
            const Vector3 centre = Vector3(placed.frames[static_cast<int>(FigureBone::Hips)][3]);
            if (!frustum.Sees(centre, reach)) continue;
            ++stats.figures;
            ++stats.meshes;
            const float distance = glm::distance(centre, eye);
            const float pixelsTall =
                kFigureHeight * MaxScale(body) * pixelsPerUnitAtOne / std::max(distance, 0.01f);
            const FigureDetail detail =
                pixelsTall < kFarFigurePixels ? FigureDetail::Far : FigureDetail::Near;
            SeeThrough item{distance, {}, color};
            for (const FigurePart& part : FigureParts(detail)) {
                const Matrix4 m = placed.frames[static_cast<int>(part.bone)] * part.inBone;
                if (opaque) {
                    const std::uint8_t shaded[4] = {Shade(bytes[0], part.shade), Shade(bytes[1], part.shade),
                                                    Shade(bytes[2], part.shade), bytes[3]};
                    AppendCaster(*part.mesh, m, shaded);
                } else
                    item.pieces.push_back({part.mesh, m, 0, part.mesh->indices.size()});
            }
            if (!opaque) seeThrough.push_back(std::move(item));
            if (opaque)
                AddShadow(placed.groundPoint, kShadowRadius * kFigureScale * MaxScale(body), placed.root);
            continue;
        }
        const Mesh& mesh =
            MeshLibrary::Get(r->mesh().empty() ? std::string_view("box") : std::string_view(r->mesh()));
        const Matrix4 m = Drawn(*r->transform());
        const Vector3 centre = Vector3(m * Vector4(mesh.BoundsCenter(), 1.0f));
        if (!frustum.Sees(centre, mesh.BoundingRadius() * MaxScale(m))) continue;
        ++stats.meshes;
        const float distance = glm::distance(centre, eye);
        if (opaque) {
            if (mesh.BoundingRadius() * MaxScale(m) < kLargestCaster)
                AppendCaster(mesh, m, bytes);
            else
                AppendOpaque(opaqueVertices, opaqueIndices, mesh, m, bytes);
            if (mesh.opaqueIndexCount() < mesh.indices.size()) {
                Color clear = color;
                clear.a *= mesh.seeThroughOpacity;
                seeThrough.push_back(
                    {distance, {{&mesh, m, mesh.opaqueIndexCount(), mesh.indices.size()}}, clear});
            }
        } else {
            Color clear = color;
            SeeThrough item{distance, {{&mesh, m, 0, mesh.opaqueIndexCount()}}, clear};
            seeThrough.push_back(item);
            if (mesh.opaqueIndexCount() < mesh.indices.size()) {
                clear.a *= mesh.seeThroughOpacity;
                seeThrough.push_back(
                    {distance, {{&mesh, m, mesh.opaqueIndexCount(), mesh.indices.size()}}, clear});
            }
        }
    }
    sceneryFrom = opaqueIndices.size();
    sceneryVertexFrom = opaqueVertices.size();
    for (Surroundings* world : surroundings) {
        // Islands first: the sea behind them then fails the depth test instead of being shaded.
        for (const Surroundings::Piece& piece : world->pieces()) {
            const Mesh& mesh = *piece.mesh;
            const Vector3 centre = Vector3(piece.world * Vector4(mesh.BoundsCenter(), 1.0f));
            if (!frustum.Sees(centre, mesh.BoundingRadius() * MaxScale(piece.world))) continue;
            if (glm::distance(centre, eye) > kSceneryReach) continue;
            const std::uint8_t bytes[4] = {ColorByte(piece.color.r), ColorByte(piece.color.g),
                                           ColorByte(piece.color.b), kNoShadowAlpha};
            AppendOpaque(opaqueVertices, opaqueIndices, mesh, piece.world, bytes);
        }
        // The sea: rings about the camera, fine near it so the fog, worked out at the
        // corners, fades it smoothly, and out past where the fog hides everything.
        const std::uint8_t sea[4] = {ColorByte(world->seaColor.r), ColorByte(world->seaColor.g),
                                     ColorByte(world->seaColor.b), kNoShadowAlpha};
        const auto base = static_cast<std::uint32_t>(opaqueVertices.size());
        for (float radius : kSeaRings)
            for (int j = 0; j < kSeaSegments; ++j) {
                const float angle = 6.2831853f * static_cast<float>(j) / kSeaSegments;
                opaqueVertices.push_back(
                    {{eye.x + std::cos(angle) * radius, world->seaLevel, eye.z + std::sin(angle) * radius},
                     {0, 1, 0},
                     {sea[0], sea[1], sea[2], sea[3]}});
            }
        const auto ring = [&](std::size_t i, int j) {
            return base +
                   static_cast<std::uint32_t>(i * kSeaSegments + static_cast<std::size_t>(j % kSeaSegments));
        };
        for (std::size_t i = 0; i + 1 < std::size(kSeaRings); ++i)
            for (int j = 0; j < kSeaSegments; ++j)
                opaqueIndices.insert(opaqueIndices.end(), {ring(i, j), ring(i + 1, j + 1), ring(i + 1, j),
                                                           ring(i, j), ring(i, j + 1), ring(i + 1, j + 1)});
    }
    // See-through surfaces far to near, so nearer ones blend over farther ones.
    std::stable_sort(seeThrough.begin(), seeThrough.end(),
                     [](const SeeThrough& a, const SeeThrough& b) { return a.distance > b.distance; });
    for (const SeeThrough& item : seeThrough) {
        const std::uint8_t bytes[4] = {ColorByte(item.color.r), ColorByte(item.color.g),
                                       ColorByte(item.color.b), ColorByte(item.color.a)};
        for (const Piece& p : item.pieces)
            AppendMesh(clearVertices, clearIndices, *p.mesh, p.world, bytes, p.first, p.last);
    }
    stats.triangles = static_cast<int>((opaqueIndices.size() + clearIndices.size()) / 3);
}

// Builds one square per particle, turned to face the camera by spanning it along the camera's own
// right and up axes.
void Renderer::Impl::BuildParticles(const Quaternion& view) {
    const Vector3 right = view * kRight, up = view * kUp;
    const Vector2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (ParticleSystem* system : particleSystems)
        for (const Particle& p : system->particles()) {
            const float half = p.size * 0.5f;
            if (half <= 0.0f) continue;
            Color color = p.color;
            // The share of life left. With a lifetime of 2 and an age of 1.7 it is 0.15, half of
            // the fading share, so the alpha is halved. A lifetime of zero counts as used up and
            // makes the particle invisible.
            const float left = p.lifetime > 0.0f ? 1.0f - p.age / p.lifetime : 0.0f;
            color.a *= std::clamp(left / kParticleFadeShare, 0.0f, 1.0f);
            const Vector3 corners[4] = {
                p.position - right * half - up * half, p.position + right * half - up * half,
                p.position + right * half + up * half, p.position - right * half + up * half};
            effects.Add({}, corners, uvs, color);
        }
}

// Takes no matrix: the rectangle is already in the units of the list it goes to, which for the ads
// is the screen.
void Renderer::Impl::AddRect(const Rect& r, const Color& color, QuadList& out) {
    const Vector3 corners[4] = {
        {r.xMin(), r.yMin(), 0}, {r.xMax(), r.yMin(), 0}, {r.xMax(), r.yMax(), 0}, {r.xMin(), r.yMax(), 0}};
    const Vector2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    out.Add({}, corners, uvs, color);
}

void Renderer::Impl::AddImage(const Image& image, QuadList& out) {
    const Color color = image.drawnColor();
    if (color.a <= 0.0f) return;
    const Image::Geometry g = image.DrawnGeometry();
    // The drawn geometry can be smaller than the element, so an image with nothing left to show is
    // dropped here.
    if (g.rect.width <= 0.0f || g.rect.height <= 0.0f) return;
    const Matrix4 m = image.rectTransform()->localToWorldMatrix();
    const Rect& r = g.rect;
    const Vector3 corners[4] = {Corner(m, r.xMin(), r.yMin()), Corner(m, r.xMax(), r.yMin()),
                                Corner(m, r.xMax(), r.yMax()), Corner(m, r.xMin(), r.yMax())};
    const Sprite* sprite = image.sprite();
    const bool textured = HasPixels(sprite);
    // The corners run bottom left, bottom right, top right, top left, and the texture coordinates
    // must follow the same order. uv holds the low corner in x and y and the high one in z and w.
    const Vector2 uvs[4] = {SpriteUv(sprite, {g.uv.x, g.uv.y}), SpriteUv(sprite, {g.uv.z, g.uv.y}),
                            SpriteUv(sprite, {g.uv.z, g.uv.w}), SpriteUv(sprite, {g.uv.x, g.uv.w})};
    // A sprite whose texture has no pixels falls back to a plain quad in the image's colour.
    out.Add(textured ? QuadTexture{QuadTexture::Kind::Sprite, sprite->texture.get()} : QuadTexture{}, corners,
            uvs, color);
}

void Renderer::Impl::AddText(const std::string& text, float size, const Rect& rect, TextAlignment alignment,
                             const Color& color, const Matrix4& m, QuadList& out) {
    // If the font failed to load, text is left out and the rest of the interface is still drawn.
    if (!font.loaded() || color.a <= 0.0f) return;
    for (const GlyphQuad& q : font.Layout(text, size, rect, alignment, color)) {
        const Rect& r = q.rect;
        // The slant moves only the top corners sideways, which leans the letter while its foot
        // stays in place.
        const Vector3 corners[4] = {Corner(m, r.xMin(), r.yMin()), Corner(m, r.xMax(), r.yMin()),
                                    Corner(m, r.xMax() + q.slant, r.yMax()),
                                    Corner(m, r.xMin() + q.slant, r.yMax())};
        // The quad is built from the bottom up while the atlas coordinates run downwards, so the
        // bottom corners take w and the top ones y.
        const Vector2 uvs[4] = {{q.uv.x, q.uv.w}, {q.uv.z, q.uv.w}, {q.uv.z, q.uv.y}, {q.uv.x, q.uv.y}};
        out.Add({QuadTexture::Kind::Font, nullptr}, corners, uvs, q.color);
    }
}

bool Renderer::Impl::AddBakedOutline(const GlyphQuad& q, float width, const Color& rim, const Matrix4& m,
                                     QuadList& out) {
    const auto size = static_cast<float>(font.atlasSize());
    const int x0 = static_cast<int>(std::lround(q.uv.x * size)),
              y0 = static_cast<int>(std::lround(q.uv.y * size));
    const int x1 = static_cast<int>(std::lround(q.uv.z * size)),
              y1 = static_cast<int>(std::lround(q.uv.w * size));
    if (q.slant != 0.0f || x1 <= x0 || y1 <= y0 || !(q.rect.width > 0.0f) || !(q.rect.height > 0.0f))
        return false;
    const float texelsPerUnit = static_cast<float>(x1 - x0) / q.rect.width;
    if (std::abs(static_cast<float>(y1 - y0) / q.rect.height - texelsPerUnit) > 1e-3f * texelsPerUnit ||
        std::abs(width * texelsPerUnit - outlines.widthTexels()) > 1e-3f)
        return false;
    Vector4 uv;
    // Drawn smaller than the last baked level, the filter would read a level the copies'
    // look is not baked for; in the world, the size on the screen is the camera's.
    const float pixelsPerUnit = labelPixelsPerScreenUnit * glm::length(Vector3(m[0]));
    if (!(pixelsPerUnit > 0.0f) ||
        texelsPerUnit / pixelsPerUnit > 0.9f * static_cast<float>(1 << (OutlineAtlas::kLevels - 1)))
        return false;
    if (!outlines.Find(font.atlas(), font.atlasSize(), x0, y0, x1, y1, ColorByte(rim.a), uv)) return false;
    const float room = static_cast<float>(OutlineAtlas::kRoom) / texelsPerUnit;
    const Rect r{q.rect.x - room, q.rect.y - room, q.rect.width + 2.0f * room, q.rect.height + 2.0f * room};
    const Vector3 corners[4] = {Corner(m, r.xMin(), r.yMin()), Corner(m, r.xMax(), r.yMin()),
                                Corner(m, r.xMax(), r.yMax()), Corner(m, r.xMin(), r.yMax())};
    const Vector2 uvs[4] = {{uv.x, uv.w}, {uv.z, uv.w}, {uv.z, uv.y}, {uv.x, uv.y}};
    out.Add({QuadTexture::Kind::Outline, nullptr}, corners, uvs, rim);
    return true;
}

void Renderer::Impl::AddLabel(const Label& label, QuadList& out) {
    if (label.text().empty()) return;
    RectTransform* rt = label.rectTransform();
    const Matrix4 m = rt->localToWorldMatrix();
    const Color color = label.drawnColor();
    Color rim = label.outlineColor();
    rim.a *= color.a;
    if (rim.a > 0.0f && font.loaded()) {
        // The letters in the rim's colour, shifted round a circle, under the letters themselves:
        // baked a letter at a time where one quad shows what the copies would (upright
        // letters of the label's own size, a label not fading, so the bakes are few), else
        // as copies.
        const float width = label.fontSize() * kOutlineShare;
        std::vector<GlyphQuad> glyphs;
        for (const GlyphQuad& q :
             font.Layout(label.text(), label.fontSize(), rt->rect(), label.alignment(), rim))
            if (ColorByte(color.a) < 255 || !AddBakedOutline(q, width, rim, m, out)) glyphs.push_back(q);
        for (int i = 0; glyphs.size() > 0 && i < kOutlineCopies; ++i) {
            const float angle = 6.2831853f * static_cast<float>(i) / kOutlineCopies;
            const Vector2 shift{std::cos(angle) * width, std::sin(angle) * width};
            for (const GlyphQuad& q : glyphs) {
                const Rect r{q.rect.x + shift.x, q.rect.y + shift.y, q.rect.width, q.rect.height};
                const Vector3 corners[4] = {Corner(m, r.xMin(), r.yMin()), Corner(m, r.xMax(), r.yMin()),
                                            Corner(m, r.xMax() + q.slant, r.yMax()),
                                            Corner(m, r.xMin() + q.slant, r.yMax())};
                const Vector2 uvs[4] = {
                    {q.uv.x, q.uv.w}, {q.uv.z, q.uv.w}, {q.uv.z, q.uv.y}, {q.uv.x, q.uv.y}};
                out.Add({QuadTexture::Kind::FontRim, nullptr}, corners, uvs, rim);
            }
        }
    }
    AddText(label.text(), label.fontSize(), rt->rect(), label.alignment(), color, m, out);
}

void Renderer::Impl::DrawBadges(const Matrix4& viewProjection, const Vector2& screen) {
    constexpr float kBadgeGap = 6.0f;  // Screen units between stacked badges
    drawnBadges.clear();
    auto toScreen = [&](const Vector3& p, Vector2& out) {
        const Vector4 clip = viewProjection * Vector4(p, 1.0f);
        if (clip.w <= 1e-4f) return false;
        out = (Vector2(clip) / clip.w * 0.5f + Vector2(0.5f)) * screen;
        return true;
    };
    // Nearest first for the layout; each badge's rectangle and its Screen units a world unit up.
    std::vector<Rect> rects;
    std::vector<float> unitsUp;
    std::vector<std::size_t> laidOut;  // index into worldCanvases, nearest first
    for (std::size_t i = worldCanvases.size(); i-- > 0;) {
        auto* rect = dynamic_cast<RectTransform*>(worldCanvases[i].second->transform());
        if (!rect) continue;
        Vector2 lo{1e30f}, hi{-1e30f}, at;
        bool seen = true;
        for (const Vector3& corner : rect->GetWorldCorners()) {
            if (!toScreen(corner, at)) seen = false;
            lo = glm::min(lo, at);
            hi = glm::max(hi, at);
        }
        Vector2 centre, above;
        const Vector3 middle = rect->transform()->position();
        if (!seen || !toScreen(middle, centre) || !toScreen(middle + cameraUp, above)) continue;
        rects.push_back({lo.x, lo.y, hi.x - lo.x, hi.y - lo.y});
        unitsUp.push_back(above.y - centre.y);
        laidOut.push_back(i);
    }
    const std::vector<float> shifts = StackBadges(rects, kBadgeGap);
    std::vector<Vector3> lift(worldCanvases.size(), Vector3(0.0f));
    for (std::size_t k = 0; k < laidOut.size(); ++k) {
        if (shifts[k] > 0.0f && unitsUp[k] > 1e-3f) lift[laidOut[k]] = cameraUp * (shifts[k] / unitsUp[k]);
        Rect r = rects[k];
        r.y += shifts[k];
        drawnBadges.push_back(r);
    }
    // Far to near, so nearer badges lie on top.
    for (std::size_t i = 0; i < worldCanvases.size(); ++i) {
        const std::size_t first = worldUi.vertices.size();
        BuildCanvas(*worldCanvases[i].second, worldUi);
        if (lift[i] == Vector3(0.0f)) continue;
        for (std::size_t v = first; v < worldUi.vertices.size(); ++v)
            for (int axis = 0; axis < 3; ++axis) worldUi.vertices[v].position[axis] += lift[i][axis];
    }
}

void Renderer::Impl::BuildCanvas(Canvas& canvas, QuadList& out) {
    canvas.gameObject()->VisitDepthFirst(
        [&](GameObject& o) {
            for (const auto& c : o.components()) {
                auto* graphic = detail::ComponentAs<Graphic>(c.get());
                if (!graphic || !graphic->IsDrawn()) continue;
                if (auto* image = detail::ComponentAs<Image>(graphic))
                    AddImage(*image, out);
                else if (auto* label = detail::ComponentAs<Label>(graphic))
                    AddLabel(*label, out);
            }
        },
        /*includeInactive=*/false);
}

// Draws the visible house ads in screen units. Each ad puts its background down first and its text
// after it, as there is no depth test to sort them.
void Renderer::Impl::BuildAds(const Vector2& screen, QuadList& out) {
    const Matrix4 identity(1.0f);
    for (const HouseAd& ad : HouseAds::Live()) {
        if (!ad.visible) continue;
        if (ad.kind == AdKind::Banner) {
            const Rect r = HouseAdLayout::Banner(ad, screen);
            AddRect(r, kAdBackground, out);
            // The badge is sized from the banner's height, so it keeps its shape on any screen: a
            // banner 100 high gets a badge 80 x 50, set in 15 from the left and 25 from the
            // bottom.
            const Rect badge{r.x + r.height * 0.15f, r.y + r.height * 0.25f, r.height * 0.8f,
                             r.height * 0.5f};
            AddRect(badge, kAdAccent, out);
            AddText("AD", badge.height * 0.7f, badge, TextAlignment::Midline, kAdBackground, identity, out);
            // The text is centred in what remains to the right of the badge, not in the whole
            // banner.
            const Rect line{badge.xMax(), r.y, r.xMax() - badge.xMax(), r.height};
            AddText(std::string(kAdTitle) + " \xE2\x80\x94 " + kAdLine, r.height * 0.36f, line,
                    TextAlignment::Midline, kAdText, identity, out);
        } else {
            AddRect({0, 0, screen.x, screen.y}, kInterstitialDim, out);
            // The card is centred, covering 80% of the width and 40% of the height. On a 1000 x
            // 2000 screen it is 800 x 800 at (100, 600), with the title between y = 1000 and 1320
            // and the line below it between 680 and 1000.
            const Rect card{screen.x * 0.1f, screen.y * 0.3f, screen.x * 0.8f, screen.y * 0.4f};
            AddRect(card, kAdBackground, out);
            AddText(kAdTitle, card.width * 0.12f, {card.x, card.center().y, card.width, card.height * 0.4f},
                    TextAlignment::Midline, kAdAccent, identity, out);
            AddText(kAdLine, card.width * 0.07f,
                    {card.x, card.y + card.height * 0.1f, card.width, card.height * 0.4f},
                    TextAlignment::Midline, kAdText, identity, out);
            // Added after the card so that it lies on top wherever the two overlap.
            const Rect close = HouseAdLayout::InterstitialClose(screen);
            AddRect(close, kAdBackground, out);
            AddText("\xE2\x9C\x95", close.height * 0.7f, close, TextAlignment::Midline, kAdText, identity,
                    out);
        }
    }
}

Renderer::Renderer() : _impl(std::make_unique<Impl>()) {}

const std::vector<Rect>& Renderer::drawnBadges() const { return _impl->drawnBadges; }

bool Renderer::WorldToScreenPoint(const Vector3& world, Vector2& screenPoint) const {
    // Without a camera in the last frame the stored matrix would belong to an older one, so no
    // answer is given.
    if (!_impl->sawWorld) return false;
    const Vector4 clip = _impl->lastViewProjection * Vector4(world, 1.0f);
    // Points behind the camera have w at or below zero, and dividing by it would mirror them onto
    // the screen. Points beyond the sides still return true, with coordinates outside the screen.
    if (clip.w <= 0.0f) return false;
    const Vector2 ndc = Vector2(clip) / clip.w;
    // Clip coordinates from -1 to 1 become 0 to 1 and then screen units: (0, 0.5) on a 1080 x 1920
    // screen is (540, 1440).
    screenPoint = (ndc * 0.5f + Vector2(0.5f)) * Screen::size();
    return true;
}
Renderer::~Renderer() = default;

// Unit length matters: SunMatrix multiplies this by a distance and compares its z with 0.99.
Vector3 Renderer::TowardsSun() { return glm::normalize(kTowardsSun); }

// The fog and the sky's horizon share one colour, so distant geometry melts into the sky without
// an edge.
Color Renderer::FogColor() { return kSkyHorizon; }

bool Renderer::Initialize() {
    std::string error;
    // A GPU failure leaves ready unset, and every later Draw then returns at once.
    if (!_impl->gpu.Initialize(error)) {
        Log::Error("Renderer: " + error);
        return false;
    }
    // A missing font is not fatal. The atlas is uploaded only when there is one.
    if (_impl->font.Load(kDefaultFontPath))
        _impl->gpu.SetFontAtlas(_impl->font.atlas(), _impl->font.atlasSize());
    _impl->ready = true;
    return true;
}

void Renderer::Draw(const World& world, int width, int height) {
    Impl& d = *_impl;
    if (!d.ready || width <= 0 || height <= 0) return;
    d.stats = {};
    d.opaqueVertices.clear();
    d.opaqueIndices.clear();
    d.casterIndices.clear();
    d.sceneryFrom = SIZE_MAX;
    d.sceneryVertexFrom = SIZE_MAX;
    d.clearVertices.clear();
    d.clearIndices.clear();
    d.sky.Clear();
    d.shadows.Clear();
    d.effects.Clear();
    d.worldUi.Clear();
    d.screenUi.Clear();
    d.gpu.PruneTextures();
    if (++d.frames % kRigPruneFrames == 0)
        for (auto it = d.rigs.begin(); it != d.rigs.end();)
            it = it->second.root ? std::next(it) : d.rigs.erase(it);

    const Vector2 screen = Screen::size();
    const Viewport viewport = LetterboxViewport(width, height, screen);
    d.drawing = &world;
    d.poses = DrawnPoses::Of(world);
    d.Gather(world);

    Matrix4 viewProjection(1.0f);
    Lighting lighting;
    Camera* camera = Camera::main();
    d.sawWorld = camera != nullptr;
    d.skyHorizon = -1.0f;
    if (camera) {
        const Matrix4 pose = d.Drawn(*camera->transform());
        Vector3 eye = Vector3(pose[3]);
        Quaternion turn = glm::normalize(glm::quat_cast(glm::mat3(pose)));
        CameraShaker* shaker = camera->GetComponent<CameraShaker>();
        if (!shaker && !d.shakers.empty()) shaker = d.shakers.front();
        if (shaker) {
            eye += turn * shaker->positionOffset();
            turn = turn * EulerToQuaternion(shaker->rotationOffset());
        }
        const Matrix4 view = glm::inverse(PoseMatrix(eye, turn, Vector3(1.0f)));
        const float aspect =
            static_cast<float>(viewport.width) / static_cast<float>(std::max(viewport.height, 1));
        const float nearPlane = std::max(camera->nearClipPlane, 0.001f);
        const float farPlane = std::max(camera->farClipPlane, nearPlane * 2.0f);
        const Matrix4 projection = glm::perspectiveLH_NO(
            glm::radians(PortraitFieldOfView(camera->fieldOfView, aspect)), aspect, nearPlane, farPlane);
        viewProjection = projection * view;
        d.pixelsPerUnitAtOne = static_cast<float>(viewport.height) * 0.5f * projection[1][1];
        d.cameraUp = turn * kUp;
        d.lastViewProjection = viewProjection;
        lighting.towardsLight = TowardsSun();
        lighting.lightColor = kSunColor;
        lighting.skyAmbient = kSkyAmbient;
        lighting.groundAmbient = kGroundAmbient;
        lighting.specular = kSpecular;
        lighting.rim = kRim;
        lighting.lightMatrix = SunMatrix(eye + turn * kForward * kShadowCentreAhead, lighting.towardsLight);
        lighting.cameraPosition = eye;
        lighting.fogColor = {kSkyHorizon.r, kSkyHorizon.g, kSkyHorizon.b};
        lighting.fogStart = std::min(kFogStart, farPlane * 0.5f);
        lighting.fogEnd = std::min(kFogEnd, farPlane);
        // The horizon: where a point far ahead at the eye's height lands.
        Vector3 ahead = turn * kForward;
        ahead.y = 0.0f;
        const Vector4 far =
            viewProjection *
            Vector4(eye + (glm::length(ahead) > 0.01f ? glm::normalize(ahead) : kForward) * farPlane * 0.9f,
                    1.0f);
        d.skyHorizon = far.w > 0.0f ? far.y / far.w : -1.0f;
        d.BuildWorld(viewProjection, eye);
        d.BuildParticles(turn);
    }
    // Badges in the world read over whatever stands in front of them (a gate's lintel),
    // so they are drawn without the depth test, far to near.
    d.worldCanvases.clear();
    for (Canvas* canvas : Canvas::RootCanvasesInDrawOrder()) {
        const bool inWorld = canvas->renderMode() == Canvas::RenderMode::WorldSpace;
        if (!inWorld) {
            d.labelPixelsPerScreenUnit = static_cast<float>(viewport.width) / std::max(screen.x, 1.0f);
            d.BuildCanvas(*canvas, d.screenUi);
            d.labelPixelsPerScreenUnit = 0.0f;
        } else if (camera) {
            const float distance = glm::distance(canvas->transform()->position(), lighting.cameraPosition);
            d.worldCanvases.push_back({distance, canvas});
        }
    }
    std::stable_sort(d.worldCanvases.begin(), d.worldCanvases.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    d.DrawBadges(viewProjection, screen);
    d.BuildAds(screen, d.screenUi);
    if (const OutlineAtlas::Area baked = d.outlines.TakeChanged(); baked.width > 0)
        d.gpu.SetOutlineAtlas(d.outlines, baked.x, baked.y, baked.width, baked.height);

    // The bars first (black), then everything inside the picture, on the horizon's colour:
    // the sky's below its line.
    const bool bars = viewport.x > 0 || viewport.y > 0 || viewport.width < width || viewport.height < height;
    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    glDepthMask(GL_TRUE);
    if (bars)
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    else
        glClearColor(kSkyHorizon.r, kSkyHorizon.g, kSkyHorizon.b, 1.0f);
    glClearDepthf(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    glEnable(GL_SCISSOR_TEST);
    glScissor(viewport.x, viewport.y, viewport.width, viewport.height);
    if (bars) {
        glClearColor(kSkyHorizon.r, kSkyHorizon.g, kSkyHorizon.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // Which triangles a shadow can reach depends on where the map holds casters.
    Gpu::TexelRect casters;
    const bool castersMoved = d.ShadowCastersMoved(lighting.lightMatrix, casters);
    d.receiversEnd = 0;
    d.receiverRects.clear();
    if (camera) {
        d.SetAsideUnshadowed(lighting);
        d.SetApartLargeReceivers(viewProjection, viewport);
    }
    d.gpu.UploadLit(d.opaqueVertices, d.opaqueIndices, &d.casterIndices, d.sceneryFrom, d.receiversEnd,
                    &d.receiverRects);
    if (castersMoved) d.gpu.DrawShadowMap(lighting.lightMatrix, casters);
    d.BuildSky();
    d.gpu.DrawSky(d.sky);
    d.gpu.DrawLit(viewProjection, lighting, false);
    d.gpu.DrawQuads(d.shadows, viewProjection, Gpu::Depth::Test, /*offsetTowardsViewer=*/true);
    d.gpu.UploadLit(d.clearVertices, d.clearIndices);
    d.gpu.DrawLit(viewProjection, lighting, true);
    d.gpu.DrawQuads(d.effects, viewProjection, Gpu::Depth::Test);
    d.gpu.DrawQuads(d.worldUi, viewProjection, Gpu::Depth::Off);
    const Matrix4 screenMatrix =
        glm::ortho(0.0f, std::max(screen.x, 1.0f), 0.0f, std::max(screen.y, 1.0f), -1.0e4f, 1.0e4f);
    d.gpu.DrawQuads(d.screenUi, screenMatrix, Gpu::Depth::Off);
    glDisable(GL_SCISSOR_TEST);

    d.stats.quads = d.sky.quadCount() + d.shadows.quadCount() + d.effects.quadCount() +
                    d.worldUi.quadCount() + d.screenUi.quadCount();
    _stats = d.stats;
}

}  // namespace engine
