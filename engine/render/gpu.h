// The renderer's GPU side: its shader programs (lit, quads, the sun's depth), the sun's
// shadow map, streaming vertex buffers and the textures it samples. Every GPU object is
// made in Initialize. Only the renderer uses it. Everything a frame draws is built on
// the CPU first (world-space vertices, quads), then handed over here in a few draws, so
// a software rasteriser pays per pixel, not per object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/render/gl.h"
#include "engine/render/texture.h"

namespace engine {

class OutlineAtlas;

/// A lit vertex in world space.
struct LitVertex {
    float position[3];
    float normal[3];
    std::uint8_t color[4];
};

/// A textured, coloured vertex (UI, sky, shadows, particles).
struct QuadVertex {
    float position[3];
    float uv[2];
    std::uint8_t color[4];
};

/// What a run of quads samples.
struct QuadTexture {
    // FontRim: the font's letters with their soft edge cut, for outlines drawn from
    // several overlapping copies; Outline: the outlines baked a letter at a time
    // (outline_atlas.h), their edge cut alike.
    enum class Kind { White, Font, FontRim, Outline, Blob, Sprite } kind = Kind::White;
    const Texture* texture = nullptr;  // for Sprite

    [[nodiscard]] bool operator==(const QuadTexture& o) const {
        return kind == o.kind && texture == o.texture;
    }
};

/// Quads to draw in order, as runs that share a texture.
struct QuadList {
    struct Run {
        QuadTexture texture;
        int first = 0;  // vertex index
        int count = 0;  // vertices (6 a quad)
        // Plain quads opaque at every corner: blending would leave their colour as it is,
        // so they are drawn without it (a software rasteriser then need not read what is there).
        bool opaque = false;
    };
    std::vector<QuadVertex> vertices;
    std::vector<Run> runs;

    void Clear() {
        vertices.clear();
        runs.clear();
    }
    /// Adds a quad with corners a, b, c, d (in turn) and their texture coordinates.
    void Add(const QuadTexture& texture, const Vector3 corners[4], const Vector2 uvs[4], const Color& color);
    /// The same with a colour for each corner (gradients).
    void Add(const QuadTexture& texture, const Vector3 corners[4], const Vector2 uvs[4],
             const Color colors[4]);
    [[nodiscard]] int quadCount() const { return static_cast<int>(vertices.size() / 6); }
};

struct Lighting {
    Vector3 towardsLight{0.0f, 1.0f, 0.0f};
    Vector3 lightColor{0.55f};
    Vector3 skyAmbient{0.5f};
    Vector3 groundAmbient{0.3f};
    Vector3 cameraPosition{0.0f};
    Vector3 fogColor{1.0f};
    float fogStart = 1e9f;
    float fogEnd = 2e9f;
    Matrix4 lightMatrix{1.0f};  // world to the shadow map's clip space
    float specular = 0.0f;
    float rim = 0.0f;
};

[[nodiscard]] std::uint8_t ColorByte(float channel);

/// The alpha byte of an opaque lit vertex that takes no shadow (scenery far off the track).
inline constexpr std::uint8_t kNoShadowAlpha = 254;

class Gpu {
public:
    Gpu() = default;
    ~Gpu();
    Gpu(const Gpu&) = delete;
    Gpu& operator=(const Gpu&) = delete;

    /// Compiles the programs and makes the built-in textures; false with `error` set.
    bool Initialize(std::string& error);
    /// Uploads the font atlas (size x size coverage bytes).
    void SetFontAtlas(const std::vector<std::uint8_t>& coverage, int size);
    /// Uploads the baked outlines with their levels: all of them the first time, then the
    /// part `changed` (OutlineAtlas::TakeChanged).
    void SetOutlineAtlas(const OutlineAtlas& outlines, int changedX, int changedY, int changedWidth,
                         int changedHeight);

    enum class Depth { Off, Test, TestAndWrite };
    /// Texels of the shadow map, or pixels of a framebuffer (x, y from its bottom left
    /// corner; empty: none).
    struct TexelRect {
        int x = 0, y = 0, width = 0, height = 0;
    };
    /// Hands triangles over for the draws that follow, until the next upload; `casters`
    /// (indices into the same vertices) are the ones the shadow map is drawn from.
    /// Indices from `sceneryFrom` on belong to triangles no shadow can reach (the scenery's,
    /// whose vertices carry kNoShadowAlpha, and any the caller found out of the shadows'
    /// reach): they are drawn by a program that does not look into the shadow map.
    /// Indices before `receiversEnd` belong to large triangles that take shadows: they are
    /// drawn first by that program, then by the map's program only inside `receiverRects`
    /// (framebuffer pixels, bottom left), where the caller found their shadows can fall.
    void UploadLit(const std::vector<LitVertex>& vertices, const std::vector<std::uint32_t>& indices,
                   const std::vector<std::uint32_t>* casters = nullptr, std::size_t sceneryFrom = SIZE_MAX,
                   std::size_t receiversEnd = 0, const std::vector<TexelRect>* receiverRects = nullptr);
    static constexpr int kShadowMapTexels = 2048;
    /// Draws the uploaded casters' depth into the sun's shadow map (no casters: a map
    /// without shade); `casters` holds all of them as the map sees them. Only that
    /// rectangle and the last one drawn are cleared and drawn: the rest of the map has
    /// held nothing since it was last cleared. The bound framebuffer and viewport are kept.
    void DrawShadowMap(const Matrix4& lightMatrix, const TexelRect& casters);
    /// Draws the uploaded triangles lit, in the order uploaded (`blend`: over what is there,
    /// without depth writes).
    void DrawLit(const Matrix4& viewProjection, const Lighting& lighting, bool blend);
    /// Draws quads in screen coordinates (-1 to 1) in their vertices' colours over what is
    /// there, before anything else: no texture, depth or blending, which is what the sky needs.
    void DrawSky(const QuadList& quads);
    /// Draws quads blended over what is there.
    void DrawQuads(const QuadList& quads, const Matrix4& matrix, Depth depth,
                   bool offsetTowardsViewer = false);

    /// Drops the GPU copies of textures that are gone.
    void PruneTextures();

private:
    GLuint TextureFor(const QuadTexture& texture);

    bool _started = false;  // Initialize ran, on a surface's context: there may be objects to delete
    GLuint _litProgram = 0, _sceneryProgram = 0, _quadProgram = 0, _depthProgram = 0, _skyProgram = 0;
    GLint _skyMatrix = -1;
    GLuint _shadowFramebuffer = 0, _shadowMap = 0;
    TexelRect _shadowDrawn{0, 0, kShadowMapTexels,
                           kShadowMapTexels};  // what the map may hold: all of it at first
    GLsizei _litIndexCount = 0, _casterIndexCount = 0, _sceneryFirst = 0, _receiversEnd = 0;
    std::vector<TexelRect> _receiverRects;
    GLuint _casterIndices = 0;
    GLuint _litArray = 0, _litVertices = 0, _litIndices = 0;
    GLuint _quadArray = 0, _quadVertices = 0, _farArray = 0, _farVertices = 0;
    GLuint _white = 0, _blob = 0, _font = 0, _outline = 0;
    bool _outlineSized = false;  // _outline holds the outline atlas's levels, not a placeholder
    struct Uploaded {
        Ref<Texture> texture;
        GLuint id = 0;
    };
    std::map<std::uint64_t, Uploaded> _textures;  // by instance id, never reused

    // Uniform places.
    struct LitUniforms {
        GLint viewProjection = -1, towardsLight = -1, lightColor = -1, skyAmbient = -1, groundAmbient = -1,
              camera = -1, fogColor = -1, fog = -1, lightMatrix = -1, look = -1, shadowMap = -1, lit = -1;
    };
    LitUniforms _lit, _scenery;
    void UseLit(GLuint program, const LitUniforms& u, const Matrix4& viewProjection,
                const Lighting& lighting);
    GLint _depthLightMatrix = -1;
    GLint _quadMatrix = -1, _quadTexture = -1, _quadAlphaOnly = -1;
};

}  // namespace engine
