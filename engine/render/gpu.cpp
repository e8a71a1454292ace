/*
 * Draws a frame's vertex lists through OpenGL ES: lit meshes with a shadow map, and batches of
 * flat quads for text, sprites, panels and the sky. Initialize builds the shader programs, vertex
 * arrays and textures once, in the current context, and the other calls depend on it. For meshes,
 * UploadLit stores the vertices and index ranges, DrawShadowMap renders the casters into the depth
 * map, and DrawLit then samples that map, so they run in this order. Quads collect on the CPU in a
 * QuadList, which merges neighbours into runs, and DrawQuads issues one draw per run. The draw
 * methods set the depth, blend and cull state they need instead of relying on what the last one
 * left.
 */
#include "engine/render/gpu.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "engine/render/outline_atlas.h"

namespace engine {
namespace {

constexpr int kBlobSize = 64;
constexpr int kShadowMapSize = Gpu::kShadowMapTexels;  // the lit shader's filter steps by one texel of it
constexpr int kMostQueuedErrors = 16;                  // a GL implementation queues one error of each kind

// Light per vertex, shadow per pixel: a software rasteriser pays for every instruction
// and every interpolated value of the pixel shader, so the vertex works out the lit
// colour and how much of it is left in shade, and a pixel only looks up the shadow map
// (one fetch, filtered 2 x 2 by the hardware's comparison: soft edges) where it can be in
// shade. Opaque vertices whose alpha is kNoShadowAlpha take no shadow (the far scenery).
const char* const kLitVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
uniform mat4 u_viewProjection;
uniform mat4 u_lightMatrix;
uniform vec3 u_towardsLight;
uniform vec3 u_lightColor;
uniform vec3 u_skyAmbient;
uniform vec3 u_groundAmbient;
uniform vec3 u_camera;
uniform vec3 u_fogColor;
uniform vec2 u_fog;
uniform vec2 u_look;  // x: specular strength, y: rim strength
out vec4 v_color;
out float v_shade;  // what is left of the colour in shade
out vec3 v_shadow;
void main() {
    gl_Position = u_viewProjection * vec4(a_position, 1.0);
    vec3 n = normalize(a_normal);
    vec3 toEye = u_camera - a_position;
    float distanceToEye = length(toEye);
    vec3 v = toEye / max(distanceToEye, 0.001);
    float facing = max(dot(n, u_towardsLight), 0.0);
    vec3 ambient = mix(u_groundAmbient, u_skyAmbient, n.y * 0.5 + 0.5);
    float shine = facing > 0.0 ? pow(max(dot(n, normalize(u_towardsLight + v)), 0.0), 24.0) : 0.0;
    vec3 sun = a_color.rgb * u_lightColor * facing + u_lightColor * (u_look.x * shine);
    float rim = 1.0 - max(dot(n, v), 0.0);
    vec3 lit = a_color.rgb * ambient + u_skyAmbient * (u_look.y * rim * rim * rim) + sun;
    float fog = clamp((distanceToEye - u_fog.x) / (u_fog.y - u_fog.x), 0.0, 1.0);
    vec3 shown = min(lit, vec3(1.0));
    vec3 shaded = min(lit - sun, vec3(1.0));
    float brightness = dot(shown, vec3(1.0));
    float left = brightness > 0.001 ? dot(shaded, vec3(1.0)) / brightness : 1.0;
    bool takesShadow = facing > 0.0 && fog < 1.0 && abs(a_color.a - 254.0 / 255.0) > 0.001;
    v_color = vec4(mix(shown, u_fogColor, fog), a_color.a);
    v_shade = mix(left, 1.0, fog);
    v_shadow = takesShadow ? (u_lightMatrix * vec4(a_position, 1.0)).xyz * 0.5 + 0.5 : vec3(-1.0);
}
)";

// A vertex that takes no shadow carries (-1, -1, -1), which fails the range test, so its pixels
// skip the four lookups and stay fully lit. Otherwise lit is the average of the looks and slides
// the colour between its shaded and full strength: with v_shade 0.4 and half the samples lit, the
// factor is 0.7. The texel size is a literal, so a change of Gpu::kShadowMapTexels has to be
// carried over here by hand.
const char* const kLitFragment = R"(#version 300 es
precision mediump float;
precision highp sampler2DShadow;
uniform highp sampler2DShadow u_shadowMap;
in vec4 v_color;
in float v_shade;
in highp vec3 v_shadow;
out vec4 o_color;
void main() {
    highp vec3 s = v_shadow;
    float lit = 1.0;
    // Four filtered looks a texel apart on a turned grid: the map's texels would show as
    // stair steps along the edges of large shadows (a castle's wall across the floor).
    if (s.x > 0.0 && s.x < 1.0 && s.y > 0.0 && s.y < 1.0 && s.z < 1.0) {
        const highp float t = 1.0 / 2048.0;  // one texel of the map
        lit = 0.25 * (texture(u_shadowMap, s + vec3(-0.4 * t, -1.2 * t, 0.0)) +
                      texture(u_shadowMap, s + vec3(1.2 * t, -0.4 * t, 0.0)) +
                      texture(u_shadowMap, s + vec3(0.4 * t, 1.2 * t, 0.0)) +
                      texture(u_shadowMap, s + vec3(-1.2 * t, 0.4 * t, 0.0)));
    }
    o_color = vec4(v_color.rgb * mix(v_shade, 1.0, lit), v_color.a);
}
)";

// The far scenery (the sea, the islands) takes no shadow: the same colour without a look
// into the map, which a software rasteriser would pay for on every pixel of the sea.
const char* const kSceneryFragment = R"(#version 300 es
precision mediump float;
in vec4 v_color;
in float v_shade;
in highp vec3 v_shadow;
uniform vec2 u_lit;  // (1, 1): worked out as the shadowed program does for a lit pixel, to the bit
out vec4 o_color;
void main() { o_color = vec4(v_color.rgb * mix(v_shade, 1.0, u_lit.x), v_color.a); }
)";

// Depth from the sun, for the shadow map; the colour is not kept.
const char* const kDepthVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
uniform mat4 u_lightMatrix;
void main() { gl_Position = u_lightMatrix * vec4(a_position, 1.0); }
)";

// The shadow framebuffer has no colour buffer, so this output goes nowhere; only the depth the
// rasteriser writes counts.
const char* const kDepthFragment = R"(#version 300 es
precision mediump float;
out vec4 o_color;
void main() { o_color = vec4(1.0); }
)";

// Serves both the textured quad program and the plain colour one, whose fragment shader simply
// leaves v_uv unread. The attribute locations must match the Attribute calls made for _quadArray
// and _farArray in Initialize.
const char* const kQuadVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_matrix;
out vec2 v_uv;
out vec4 v_color;
void main() {
    gl_Position = u_matrix * vec4(a_position, 1.0);
    v_uv = a_uv;
    v_color = a_color;
}
)";

// The modes match the numbers DrawQuads sends in u_alphaOnly. The smoothstep turns soft coverage
// into a steeper edge: 0.25 and below vanish, 0.4 gives 0.5, and 0.55 and above are solid. In mode
// 3 the red channel is treated this way and scaled by the vertex alpha, while the green channel is
// added without that scaling and the sum is capped at 1.
const char* const kQuadFragment = R"(#version 300 es
precision mediump float;
uniform sampler2D u_texture;
// u_alphaOnly 0: colour times texture; 1: coverage as alpha; 2: coverage, hard-edged;
// 3: a baked outline (outline_atlas.h)
uniform int u_alphaOnly;
in vec2 v_uv;
in vec4 v_color;
out vec4 o_color;
void main() {
    vec4 t = texture(u_texture, v_uv);
    if (u_alphaOnly == 0) o_color = v_color * t;
    else if (u_alphaOnly == 1) o_color = vec4(v_color.rgb, v_color.a * t.r);
    else if (u_alphaOnly == 2) o_color = vec4(v_color.rgb, v_color.a * smoothstep(0.25, 0.55, t.r));
    else o_color = vec4(v_color.rgb, min(v_color.a * smoothstep(0.25, 0.55, t.r) + t.g, 1.0));
}
)";

// Colour alone, no texture to sample: the sky's gradient and the plain quads of the UI.
const char* const kSkyFragment = R"(#version 300 es
precision mediump float;
in vec4 v_color;
out vec4 o_color;
void main() { o_color = v_color; }
)";

// Returns a shader the caller owns, or 0 with the driver's log in `error`; a failed shader is
// deleted here, so there is nothing to release on 0. `error` is left alone on success.
GLuint Compile(GLenum kind, const char* source, std::string& error) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = std::string("a shader does not compile: ") + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Returns a program the caller owns, or 0 with the reason in `error`. Each failure path releases
// what was made before it, the vertex shader included when only the fragment shader fails.
GLuint Link(const char* vertexSource, const char* fragmentSource, std::string& error) {
    GLuint vertex = Compile(GL_VERTEX_SHADER, vertexSource, error);
    if (!vertex) return 0;
    GLuint fragment = Compile(GL_FRAGMENT_SHADER, fragmentSource, error);
    if (!fragment) {
        glDeleteShader(vertex);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // Deleting a shader that is still attached only marks it; GL frees it together with the
    // program. Doing it before the status check lets the success and failure paths share the
    // clean-up.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        error = std::string("a shader program does not link: ") + log;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Uploads tightly packed rows into a new texture owned by the caller, and leaves it bound on the
// active texture unit.
GLuint MakeTexture(GLenum format, int width, int height, const void* pixels, bool mipmaps) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // GL assumes by default that rows start on 4-byte boundaries. A one-channel row of 5 texels is
    // 5 bytes, but GL would step 8 and skew the picture, so the alignment is set to 1.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL_RED is stored as one byte per texel and any other format as RGBA8, so GL_RGBA is the only
    // other format to pass.
    GLenum internal = format == GL_RED ? GL_R8 : GL_RGBA8;
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), width, height, 0, format, GL_UNSIGNED_BYTE,
                 pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The mipmapped filter and the generated levels go together: with that filter and no full
    // chain the texture would be incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    return id;
}

// The vertex array bound now records this layout along with the buffer currently on
// GL_ARRAY_BUFFER, so both must be bound before the call. `normalized` maps bytes 0 to 255 onto 0
// to 1 for the shader, as the colours need.
void Attribute(GLuint index, GLint size, GLenum type, bool normalized, GLsizei stride, std::size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, type, normalized ? GL_TRUE : GL_FALSE, stride,
                          reinterpret_cast<const void*>(offset));
}

}  // namespace

// The negated comparison sends NaN to 0 along with zero and negative values, and the second test
// caps bright values, so the rounded number always fits a byte. For example 0.5 becomes 127.5 and
// rounds to 128.
std::uint8_t ColorByte(float channel) {
    if (!(channel > 0.0f)) return 0;
    if (channel >= 1.0f) return 255;
    return static_cast<std::uint8_t>(std::lround(channel * 255.0f));
}

void QuadList::Add(const QuadTexture& texture, const Vector3 corners[4], const Vector2 uvs[4],
                   const Color& color) {
    const Color colors[4] = {color, color, color, color};
    Add(texture, corners, uvs, colors);
}

// The corners go round the quad, since it is split along the diagonal from corner 0 to corner 2.
// Only the last run can grow, which keeps the drawing order: two opaque white quads, a font quad
// and another white one make three runs, with first and count of (0, 12), (12, 6) and (18, 6).
void QuadList::Add(const QuadTexture& texture, const Vector3 corners[4], const Vector2 uvs[4],
                   const Color colors[4]) {
    // Only White qualifies, because the alpha of other kinds also depends on their texture. The
    // test uses the rounded byte that GL will receive, so an alpha of 0.999 (254.7, rounded to
    // 255) counts as opaque.
    const bool opaque = texture.kind == QuadTexture::Kind::White &&
                        std::all_of(colors, colors + 4, [](const Color& c) { return ColorByte(c.a) == 255; });
    // A new run starts at the present vertex count, so this has to happen before the six vertices
    // are appended. Opacity splits runs too, because DrawQuads switches blending per run.
    if (runs.empty() || !(runs.back().texture == texture) || runs.back().opaque != opaque)
        runs.push_back({texture, static_cast<int>(vertices.size()), 0, opaque});
    for (int i : {0, 1, 2, 0, 2, 3}) {
        const Color& c = colors[i];
        vertices.push_back({{corners[i].x, corners[i].y, corners[i].z},
                            {uvs[i].x, uvs[i].y},
                            {ColorByte(c.r), ColorByte(c.g), ColorByte(c.b), ColorByte(c.a)}});
    }
    runs.back().count += 6;
}

// The context Initialize ran in must still be current here, as GL deletes names from whichever
// context is current. The glDelete calls for textures, buffers and vertex arrays ignore the name
// 0, so those need no test of their own.
Gpu::~Gpu() {
    // Without a surface there is no context to delete from (natively, GL isn't even loaded).
    if (!_started) return;
    for (auto& [id, t] : _textures) glDeleteTextures(1, &t.id);
    GLuint textures[] = {_white, _blob, _font, _outline, _shadowMap};
    glDeleteTextures(5, textures);
    if (_shadowFramebuffer) glDeleteFramebuffers(1, &_shadowFramebuffer);
    GLuint buffers[] = {_litVertices, _litIndices, _casterIndices, _quadVertices, _farVertices};
    glDeleteBuffers(5, buffers);
    GLuint arrays[] = {_litArray, _quadArray, _farArray};
    glDeleteVertexArrays(3, arrays);
    if (_litProgram) glDeleteProgram(_litProgram);
    if (_sceneryProgram) glDeleteProgram(_sceneryProgram);
    if (_quadProgram) glDeleteProgram(_quadProgram);
    if (_skyProgram) glDeleteProgram(_skyProgram);
    if (_depthProgram) glDeleteProgram(_depthProgram);
}

bool Gpu::Initialize(std::string& error) {
    if (!LoadGles(error)) return false;  // a surface has loaded it already, unless there is none
    // Set before the first GL object is made, so that when a later step fails the destructor still
    // deletes what exists by then.
    _started = true;
    // Errors still queued belong to what came before, such as a lost context reporting its
    // loss once it is back: only what this set-up does may fail it.
    for (int i = 0; i < kMostQueuedErrors && glGetError() != GL_NO_ERROR; ++i) {
    }
    _litProgram = Link(kLitVertex, kLitFragment, error);
    if (!_litProgram) return false;
    // Uses the same vertex source as _litProgram: DrawLit draws the same triangles with one and
    // then the other, and the second pass shows only where its depths are not behind the first's.
    // An edit that changes the position in one program alone would break that.
    _sceneryProgram = Link(kLitVertex, kSceneryFragment, error);
    if (!_sceneryProgram) return false;
    _quadProgram = Link(kQuadVertex, kQuadFragment, error);
    if (!_quadProgram) return false;
    _skyProgram = Link(kQuadVertex, kSkyFragment, error);
    if (!_skyProgram) return false;
    _depthProgram = Link(kDepthVertex, kDepthFragment, error);
    if (!_depthProgram) return false;

    // One list of names serves both programs. A name a program lacks gives location -1: the
    // scenery program has no u_shadowMap and the lit one no u_lit, and UseLit tests for both.
    for (auto [program, u] : {std::pair{_litProgram, &_lit}, std::pair{_sceneryProgram, &_scenery}}) {
        u->viewProjection = glGetUniformLocation(program, "u_viewProjection");
        u->towardsLight = glGetUniformLocation(program, "u_towardsLight");
        u->lightColor = glGetUniformLocation(program, "u_lightColor");
        u->skyAmbient = glGetUniformLocation(program, "u_skyAmbient");
        u->groundAmbient = glGetUniformLocation(program, "u_groundAmbient");
        u->camera = glGetUniformLocation(program, "u_camera");
        u->fogColor = glGetUniformLocation(program, "u_fogColor");
        u->fog = glGetUniformLocation(program, "u_fog");
        u->lightMatrix = glGetUniformLocation(program, "u_lightMatrix");
        u->look = glGetUniformLocation(program, "u_look");
        u->shadowMap = glGetUniformLocation(program, "u_shadowMap");
        u->lit = glGetUniformLocation(program, "u_lit");
    }
    _depthLightMatrix = glGetUniformLocation(_depthProgram, "u_lightMatrix");
    _quadMatrix = glGetUniformLocation(_quadProgram, "u_matrix");
    _quadTexture = glGetUniformLocation(_quadProgram, "u_texture");
    _quadAlphaOnly = glGetUniformLocation(_quadProgram, "u_alphaOnly");
    _skyMatrix = glGetUniformLocation(_skyProgram, "u_matrix");

    glGenVertexArrays(1, &_litArray);
    glBindVertexArray(_litArray);
    glGenBuffers(1, &_litVertices);
    glGenBuffers(1, &_litIndices);
    glGenBuffers(1, &_casterIndices);
    glBindBuffer(GL_ARRAY_BUFFER, _litVertices);
    // The element buffer binding belongs to the vertex array, so _litArray remembers _litIndices
    // from here on. UploadLit and DrawLit rely on that and don't bind it again. _casterIndices is
    // swapped in only while the shadow map is drawn.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _litIndices);
    Attribute(0, 3, GL_FLOAT, false, sizeof(LitVertex), offsetof(LitVertex, position));
    Attribute(1, 3, GL_FLOAT, false, sizeof(LitVertex), offsetof(LitVertex, normal));
    Attribute(2, 4, GL_UNSIGNED_BYTE, true, sizeof(LitVertex), offsetof(LitVertex, color));

    // The whole of a viewport at the far depth, for clearing part of the shadow map.
    glGenVertexArrays(1, &_farArray);
    glBindVertexArray(_farArray);
    glGenBuffers(1, &_farVertices);
    glBindBuffer(GL_ARRAY_BUFFER, _farVertices);
    {
        QuadList far;
        // With the identity matrix these are clip coordinates: x and y from -1 to 1 fill the
        // viewport, and z = 1 lands on depth 1.0, the farthest value the map can hold.
        const Vector3 corners[4] = {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
        const Vector2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        far.Add({}, corners, uvs, Color::White());
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(far.vertices.size() * sizeof(QuadVertex)),
                     far.vertices.data(), GL_STATIC_DRAW);
    }
    Attribute(0, 3, GL_FLOAT, false, sizeof(QuadVertex), offsetof(QuadVertex, position));
    Attribute(1, 2, GL_FLOAT, false, sizeof(QuadVertex), offsetof(QuadVertex, uv));
    Attribute(2, 4, GL_UNSIGNED_BYTE, true, sizeof(QuadVertex), offsetof(QuadVertex, color));

    glGenVertexArrays(1, &_quadArray);
    glBindVertexArray(_quadArray);
    glGenBuffers(1, &_quadVertices);
    // The array keeps the buffer's name, not its contents, so DrawQuads and DrawSky can refill
    // this one buffer for each list without setting the attributes again.
    glBindBuffer(GL_ARRAY_BUFFER, _quadVertices);
    Attribute(0, 3, GL_FLOAT, false, sizeof(QuadVertex), offsetof(QuadVertex, position));
    Attribute(1, 2, GL_FLOAT, false, sizeof(QuadVertex), offsetof(QuadVertex, uv));
    Attribute(2, 4, GL_UNSIGNED_BYTE, true, sizeof(QuadVertex), offsetof(QuadVertex, color));
    glBindVertexArray(0);

    const std::uint8_t white[4] = {255, 255, 255, 255};
    // Besides plain quads, this stands in for a sprite that has no usable pixels: multiplied by
    // white, the vertex colour comes out unchanged.
    _white = MakeTexture(GL_RGBA, 1, 1, white, false);
    // A soft round spot: opaque in the middle, fading to nothing at the rim.
    std::vector<std::uint8_t> blob(static_cast<std::size_t>(kBlobSize) * kBlobSize * 4, 255);
    for (int y = 0; y < kBlobSize; ++y)
        for (int x = 0; x < kBlobSize; ++x) {
            // Texel centres are mapped to -1..1, so x = 0 gives about -0.98 and x = 63 about 0.98,
            // symmetric about the middle. Corners lie farther than 1 from the centre and the clamp
            // makes them fully transparent.
            float dx = (static_cast<float>(x) + 0.5f) / kBlobSize * 2.0f - 1.0f;
            float dy = (static_cast<float>(y) + 0.5f) / kBlobSize * 2.0f - 1.0f;
            float fade = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            // Only the fourth byte, alpha, is written; the colour stays at the 255 it was filled
            // with, so the vertex colour tints the spot. The power below 1 keeps the middle
            // fuller: halfway to the rim, 0.5 becomes about 0.62, stored as 157.
            blob[(static_cast<std::size_t>(y) * kBlobSize + static_cast<std::size_t>(x)) * 4 + 3] =
                ColorByte(std::pow(fade, 0.7f));
        }
    _blob = MakeTexture(GL_RGBA, kBlobSize, kBlobSize, blob.data(), false);
    const std::uint8_t nothing = 0;
    // One texel of zero coverage stands in until the real atlases arrive, so text or outlines
    // drawn before SetFontAtlas and SetOutlineAtlas come out invisible instead of as solid boxes.
    _font = MakeTexture(GL_RED, 1, 1, &nothing, false);
    _outline = MakeTexture(GL_RED, 1, 1, &nothing, false);

    // The sun's depth map, compared in the sampler: 1 where a point is nearer the sun
    // than what the map holds. Beyond its edges everything reads as lit.
    glGenTextures(1, &_shadowMap);
    glBindTexture(GL_TEXTURE_2D, _shadowMap);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamping matters for the filter's offsets that reach just past the border. Points outside
    // the map are skipped by the range test in kLitFragment, and that is what leaves them lit.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    // The caller's framebuffer is put back afterwards, even when the check fails; it need not be
    // framebuffer 0.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &_shadowFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, _shadowFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, _shadowMap, 0);
    const GLenum none = GL_NONE;
    // With a depth attachment alone, colour writes and reads are turned off. Both settings are
    // stored in the framebuffer object, so DrawShadowMap doesn't repeat them.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (!complete) {
        error = "the GPU cannot draw the shadow map";
        return false;
    }
    // GL keeps an error queued until it is asked for, so this one check covers the calls since the
    // queue was emptied at the top.
    if (glGetError() != GL_NO_ERROR) {
        error = "the GPU refuses the renderer's buffers or textures";
        return false;
    }
    return true;
}

void Gpu::SetFontAtlas(const std::vector<std::uint8_t>& coverage, int size) {
    // Too little data, or a size of zero or less, leaves the present atlas in use. The factors are
    // widened before they are multiplied, so a large size doesn't overflow int.
    if (size <= 0 || coverage.size() < static_cast<std::size_t>(size) * static_cast<std::size_t>(size))
        return;
    // Quads name the font by kind and TextureFor looks up the id at drawing time, so replacing the
    // texture doesn't invalidate lists already built.
    glDeleteTextures(1, &_font);
    _font = MakeTexture(GL_RED, size, size, coverage.data(), true);
}

// The first call allocates and fills the levels whole and ignores the rectangle; later ones send
// only the changed part of each level. The levels come from OutlineAtlas instead of being
// generated by GL.
void Gpu::SetOutlineAtlas(const OutlineAtlas& outlines, int changedX, int changedY, int changedWidth,
                          int changedHeight) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (_outlineSized) {
        glBindTexture(GL_TEXTURE_2D, _outline);
        for (int level = 0; level < OutlineAtlas::kLevels; ++level) {
            glPixelStorei(GL_UNPACK_ROW_LENGTH, OutlineAtlas::kSize >> level);
            // The row length and skips let GL pick the rectangle out of the full level without a
            // copy. At level 2, x = 128 and width 64 become 32 and 16. The shifts round down, so
            // the rectangle stays exact on the coarsest level only if its position and size are
            // multiples of 1 << (kLevels - 1).
            glPixelStorei(GL_UNPACK_SKIP_PIXELS, changedX >> level);
            glPixelStorei(GL_UNPACK_SKIP_ROWS, changedY >> level);
            glTexSubImage2D(GL_TEXTURE_2D, level, changedX >> level, changedY >> level, changedWidth >> level,
                            changedHeight >> level, GL_RG, GL_UNSIGNED_BYTE, outlines.texels(level).data());
        }
        // These settings belong to the context, not the texture. Left as they are, they would make
        // the next MakeTexture read its rows from the wrong places.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        return;
    }
    glDeleteTextures(1, &_outline);
    glGenTextures(1, &_outline);
    glBindTexture(GL_TEXTURE_2D, _outline);
    for (int level = 0; level < OutlineAtlas::kLevels; ++level) {
        const int size = OutlineAtlas::kSize >> level;
        glTexImage2D(GL_TEXTURE_2D, level, GL_RG8, size, size, 0, GL_RG, GL_UNSIGNED_BYTE,
                     outlines.texels(level).data());
    }
    // Tells GL where the chain ends. Otherwise a chain that stops before 1 x 1 counts as
    // incomplete and samples as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, OutlineAtlas::kLevels - 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    _outlineSized = true;
}

// The indices form three stretches: large receivers up to receiversEnd, other shadowed meshes up
// to sceneryFrom, then scenery without shadow. `casters` is a separate list into the same
// vertices, and null means nothing casts.
void Gpu::UploadLit(const std::vector<LitVertex>& vertices, const std::vector<std::uint32_t>& indices,
                    const std::vector<std::uint32_t>* casters, std::size_t sceneryFrom,
                    std::size_t receiversEnd, const std::vector<TexelRect>* receiverRects) {
    _litIndexCount = static_cast<GLsizei>(indices.size());
    _sceneryFirst = static_cast<GLsizei>(std::min(sceneryFrom, indices.size()));
    // The ends are clamped so the stretches can't cross: with 900 indices, sceneryFrom 600 and
    // receiversEnd 700, the receivers end at 600 and the middle stretch is empty.
    _receiversEnd = static_cast<GLsizei>(std::min(receiversEnd, static_cast<std::size_t>(_sceneryFirst)));
    if (receiverRects)
        _receiverRects = *receiverRects;
    else
        _receiverRects.clear();
    _casterIndexCount = casters ? static_cast<GLsizei>(casters->size()) : 0;
    if (_casterIndexCount > 0) {
        // With a vertex array bound, the next line would replace the index buffer that array
        // remembers.
        glBindVertexArray(0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _casterIndices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(casters->size() * sizeof(std::uint32_t)), casters->data(),
                     GL_STREAM_DRAW);
    }
    // The counts are already stored, so an empty upload makes the next DrawLit return at once
    // instead of drawing the previous meshes.
    if (indices.empty()) return;
    glBindVertexArray(_litArray);
    glBindBuffer(GL_ARRAY_BUFFER, _litVertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(LitVertex)),
                 vertices.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STREAM_DRAW);
    glBindVertexArray(0);
}

// Redraws only part of the map: the texels last drawn, which must be erased, and those the casters
// cover now. `casters` has to enclose the casters' whole footprint in map texels, because the
// scissor cuts off the rest.
void Gpu::DrawShadowMap(const Matrix4& lightMatrix, const TexelRect& casters) {
    GLint previous = 0, viewport[4] = {}, box[4] = {};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, box);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, _shadowFramebuffer);
    glViewport(0, 0, kShadowMapSize, kShadowMapSize);
    // A software rasteriser writes every texel a clear covers: clearing the whole map
    // cost more than drawing every caster into it.
    const auto empty = [](const TexelRect& r) { return r.width <= 0 || r.height <= 0; };
    // The union of the old and new rectangles. Last time {100, 100, 50, 50} and now {120, 90, 60,
    // 40} (x, y, width, height) give right 180 and top 150, so {100, 90, 80, 60}. If either is
    // empty the other is used alone, since an empty one's position would stretch the result.
    TexelRect both = casters;
    if (empty(both)) {
        both = _shadowDrawn;
    } else if (!empty(_shadowDrawn)) {
        const int right = std::max(both.x + both.width, _shadowDrawn.x + _shadowDrawn.width);
        const int top = std::max(both.y + both.height, _shadowDrawn.y + _shadowDrawn.height);
        both.x = std::min(both.x, _shadowDrawn.x);
        both.y = std::min(both.y, _shadowDrawn.y);
        both.width = right - both.x;
        both.height = top - both.y;
    }
    glEnable(GL_SCISSOR_TEST);
    glScissor(both.x, both.y, std::max(both.width, 0), std::max(both.height, 0));
    glDepthMask(GL_TRUE);
    if (!empty(both)) {
        // The far depth drawn over the rectangle, as a clear would leave it: a software
        // rasteriser clears part of a buffer on the drawing thread, texel by texel, while a
        // quad is shared out among its threads.
        glUseProgram(_skyProgram);
        const Matrix4 identity(1.0f);
        glUniformMatrix4fv(_skyMatrix, 1, GL_FALSE, &identity[0][0]);
        glEnable(GL_DEPTH_TEST);
        // The far depth has to replace nearer values already in the map, which a LEQUAL test would
        // refuse.
        glDepthFunc(GL_ALWAYS);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glBindVertexArray(_farArray);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        glBindVertexArray(0);
    }
    // Remembers what the next call must erase. Without casters that is nothing, since the old
    // rectangle has just been reset to the far depth.
    _shadowDrawn = _casterIndexCount > 0 ? casters : TexelRect{};
    if (_casterIndexCount > 0 && !empty(casters)) {
        glUseProgram(_depthProgram);
        glUniformMatrix4fv(_depthLightMatrix, 1, GL_FALSE, &lightMatrix[0][0]);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_BLEND);
        // The far sides of closed shapes go into the map, so a lit face never shades
        // itself; the offset keeps thin shapes' near sides off their own far sides.
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glCullFace(GL_FRONT);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.0f, 2.0f);
        glBindVertexArray(_litArray);
        // This swaps the index buffer inside _litArray, so _litIndices must go back before the
        // array is unbound; otherwise DrawLit would read the caster list.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _casterIndices);
        glDrawElements(GL_TRIANGLES, _casterIndexCount, GL_UNSIGNED_INT, nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _litIndices);
        glBindVertexArray(0);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glCullFace(GL_BACK);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glScissor(box[0], box[1], box[2], box[3]);
    if (!scissor) glDisable(GL_SCISSOR_TEST);
}

// Uniform values belong to a program, so the whole set is sent at each switch between the lit and
// scenery programs.
void Gpu::UseLit(GLuint program, const LitUniforms& u, const Matrix4& viewProjection, const Lighting& l) {
    glUseProgram(program);
    glUniformMatrix4fv(u.viewProjection, 1, GL_FALSE, &viewProjection[0][0]);
    glUniformMatrix4fv(u.lightMatrix, 1, GL_FALSE, &l.lightMatrix[0][0]);
    glUniform3fv(u.towardsLight, 1, &l.towardsLight[0]);
    glUniform3fv(u.lightColor, 1, &l.lightColor[0]);
    glUniform3fv(u.skyAmbient, 1, &l.skyAmbient[0]);
    glUniform3fv(u.groundAmbient, 1, &l.groundAmbient[0]);
    glUniform3fv(u.camera, 1, &l.cameraPosition[0]);
    glUniform3fv(u.fogColor, 1, &l.fogColor[0]);
    glUniform2f(u.fog, l.fogStart, l.fogEnd);
    glUniform2f(u.look, l.specular, l.rim);
    // Texture unit 1 is where DrawLit binds the shadow map, leaving unit 0 to the quads' textures.
    if (u.shadowMap >= 0) glUniform1i(u.shadowMap, 1);
    if (u.lit >= 0) glUniform2f(u.lit, 1.0f, 1.0f);
}

void Gpu::DrawLit(const Matrix4& viewProjection, const Lighting& l, bool blend) {
    if (_litIndexCount <= 0) return;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, _shadowMap);
    glActiveTexture(GL_TEXTURE0);

    glBindVertexArray(_litArray);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Blended meshes are tested against the depth buffer but don't write to it, so they can't hide
    // what is drawn behind them later.
    glDepthMask(blend ? GL_FALSE : GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Meshes turn counter-clockwise about their outward normals in a left-handed world,
    // which the projection keeps: seen from outside they turn clockwise on the screen.
    glFrontFace(GL_CW);
    if (blend) {
        glEnable(GL_BLEND);
        // Alpha has its own factors so the target's coverage isn't weakened: 0.5 over an opaque
        // pixel gives 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    const auto range = [](GLsizei first, GLsizei end) {
        glDrawElements(
            GL_TRIANGLES, end - first, GL_UNSIGNED_INT,
            reinterpret_cast<const void*>(static_cast<std::size_t>(first) * sizeof(std::uint32_t)));
    };
    // The large receivers without the map's looks, then with them where shadows can fall:
    // the same triangles in the same order at the same depths, so each such pixel ends with
    // the colour of the fragment one draw would have left.
    if (_receiversEnd > 0) {
        // This pass leaves the receivers fully lit and their depth in the buffer. The lit pass
        // over the rectangles then overwrites it, because LEQUAL accepts equal depths.
        UseLit(_sceneryProgram, _scenery, viewProjection, l);
        range(0, _receiversEnd);
        if (!_receiverRects.empty()) {
            GLint box[4] = {};
            glGetIntegerv(GL_SCISSOR_BOX, box);
            const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
            glEnable(GL_SCISSOR_TEST);
            UseLit(_litProgram, _lit, viewProjection, l);
            for (const TexelRect& r : _receiverRects) {
                // Within what the scissor kept already (the picture inside its bars).
                const int x0 = scissor ? std::max(r.x, box[0]) : r.x,
                          y0 = scissor ? std::max(r.y, box[1]) : r.y;
                // The rectangles are in framebuffer pixels, like the scissor box. A receiver at x
                // = 50 with width 100 inside a box at x = 80 with width 200 becomes 80 to 150.
                // Pairs with nothing in common are skipped below, as glScissor rejects a negative
                // size.
                const int x1 = scissor ? std::min(r.x + r.width, box[0] + box[2]) : r.x + r.width;
                const int y1 = scissor ? std::min(r.y + r.height, box[1] + box[3]) : r.y + r.height;
                if (x1 <= x0 || y1 <= y0) continue;
                glScissor(x0, y0, x1 - x0, y1 - y0);
                range(0, _receiversEnd);
            }
            glScissor(box[0], box[1], box[2], box[3]);
            if (!scissor) glDisable(GL_SCISSOR_TEST);
        }
    }
    // In the order uploaded, so the depth test settles every pixel as one draw would.
    if (_sceneryFirst > _receiversEnd) {
        UseLit(_litProgram, _lit, viewProjection, l);
        range(_receiversEnd, _sceneryFirst);
    }
    if (_sceneryFirst < _litIndexCount) {
        UseLit(_sceneryProgram, _scenery, viewProjection, l);
        glDrawElements(
            GL_TRIANGLES, _litIndexCount - _sceneryFirst, GL_UNSIGNED_INT,
            reinterpret_cast<const void*>(static_cast<std::size_t>(_sceneryFirst) * sizeof(std::uint32_t)));
    }
    glBindVertexArray(0);
}

// The returned id stays owned by this object and must not be deleted by the caller. Only sprites
// go past the switch.
GLuint Gpu::TextureFor(const QuadTexture& t) {
    switch (t.kind) {
        case QuadTexture::Kind::White: return _white;
        case QuadTexture::Kind::Font:
        case QuadTexture::Kind::FontRim: return _font;
        case QuadTexture::Kind::Outline: return _outline;
        case QuadTexture::Kind::Blob: return _blob;
        case QuadTexture::Kind::Sprite: break;
    }
    const Texture* texture = t.texture;
    if (!texture || texture->width <= 0 || texture->height <= 0) return _white;
    // Pixels are uploaded at the first use and found by instance id afterwards, so later changes
    // to the same texture's pixels are not picked up here.
    auto it = _textures.find(texture->instanceId());
    if (it != _textures.end()) return it->second.id;
    const std::vector<std::uint8_t>& pixels = texture->Pixels();
    if (pixels.size() <
        static_cast<std::size_t>(texture->width) * static_cast<std::size_t>(texture->height) * 4)
        return _white;
    Uploaded u;
    u.texture = const_cast<Texture*>(texture);
    u.id = MakeTexture(GL_RGBA, texture->width, texture->height, pixels.data(), true);
    _textures.emplace(texture->instanceId(), u);
    return u.id;
}

// Draws the runs strictly in the order they were added, so later quads blend over earlier ones.
// The list is uploaded whole, once, and each run draws its own stretch of it.
void Gpu::DrawQuads(const QuadList& quads, const Matrix4& matrix, Depth depth, bool offsetTowardsViewer) {
    if (quads.vertices.empty()) return;
    glUseProgram(_quadProgram);
    glUniformMatrix4fv(_quadMatrix, 1, GL_FALSE, &matrix[0][0]);
    glUniform1i(_quadTexture, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(_quadArray);
    glBindBuffer(GL_ARRAY_BUFFER, _quadVertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.vertices.size() * sizeof(QuadVertex)),
                 quads.vertices.data(), GL_STREAM_DRAW);
    glDisable(GL_CULL_FACE);
    if (depth == Depth::Off) {
        glDisable(GL_DEPTH_TEST);
    } else {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    }
    glDepthMask(depth == Depth::TestAndWrite ? GL_TRUE : GL_FALSE);
    if (offsetTowardsViewer) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Negative values pull the quads nearer in depth, so ones lying flat on a surface pass the
        // depth test instead of flickering against it.
        glPolygonOffset(-1.0f, -4.0f);
    }
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Plain quads (panels, bars, dimming) take their colour alone: a software rasteriser
    // pays for a texture look on every pixel, even of a texture of one white texel.
    GLuint current = _quadProgram;
    for (const QuadList::Run& run : quads.runs) {
        const QuadTexture::Kind kind = run.texture.kind;
        const GLuint program = kind == QuadTexture::Kind::White ? _skyProgram : _quadProgram;
        if (program != current) {
            glUseProgram(program);
            current = program;
        }
        if (program == _skyProgram) {
            // The two programs hold their own copies of the matrix; the quad program received its
            // copy at the top.
            glUniformMatrix4fv(_skyMatrix, 1, GL_FALSE, &matrix[0][0]);
        } else {
            glBindTexture(GL_TEXTURE_2D, TextureFor(run.texture));
            glUniform1i(_quadAlphaOnly, kind == QuadTexture::Kind::Font      ? 1
                                        : kind == QuadTexture::Kind::FontRim ? 2
                                        : kind == QuadTexture::Kind::Outline ? 3
                                                                             : 0);
        }
        // At alpha 1 the blend would give exactly the source colour, so turning it off changes
        // nothing visible and spares reading the target. It goes straight back on for the next
        // run.
        if (run.opaque) glDisable(GL_BLEND);
        glDrawArrays(GL_TRIANGLES, run.first, run.count);
        if (run.opaque) glEnable(GL_BLEND);
    }
    if (offsetTowardsViewer) glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(0);
}

// Takes positions already in clip space, and ignores runs and textures: the whole list is one draw
// in vertex colours. It neither tests nor writes depth, so it must come before the scene, which it
// would otherwise paint over.
void Gpu::DrawSky(const QuadList& quads) {
    if (quads.vertices.empty()) return;
    glUseProgram(_skyProgram);
    const Matrix4 identity(1.0f);
    glUniformMatrix4fv(_skyMatrix, 1, GL_FALSE, &identity[0][0]);
    glBindVertexArray(_quadArray);
    glBindBuffer(GL_ARRAY_BUFFER, _quadVertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.vertices.size() * sizeof(QuadVertex)),
                 quads.vertices.data(), GL_STREAM_DRAW);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(quads.vertices.size()));
    glBindVertexArray(0);
}

// Frees uploads whose texture handle has become empty; needs the context current. erase returns
// the following entry, so the loop steps forward itself only when it keeps one.
void Gpu::PruneTextures() {
    for (auto it = _textures.begin(); it != _textures.end();) {
        if (!it->second.texture) {
            glDeleteTextures(1, &it->second.id);
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine
