#include "engine/render/gpu.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace engine {
namespace {

constexpr int kBlobSize = 64;

// Lighting per vertex: a software rasteriser then shades a pixel with one varying.
const char* const kLitVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
uniform mat4 u_viewProjection;
uniform vec3 u_towardsLight;
uniform vec3 u_lightColor;
uniform vec3 u_skyAmbient;
uniform vec3 u_groundAmbient;
uniform vec3 u_camera;
uniform vec3 u_fogColor;
uniform vec2 u_fog;
out vec4 v_color;
void main() {
    gl_Position = u_viewProjection * vec4(a_position, 1.0);
    vec3 n = normalize(a_normal);
    vec3 ambient = mix(u_groundAmbient, u_skyAmbient, n.y * 0.5 + 0.5);
    vec3 lit = a_color.rgb * (ambient + u_lightColor * max(dot(n, u_towardsLight), 0.0));
    float fog = clamp((distance(a_position, u_camera) - u_fog.x) / (u_fog.y - u_fog.x), 0.0, 1.0);
    v_color = vec4(mix(min(lit, vec3(1.0)), u_fogColor, fog), a_color.a);
}
)";

const char* const kLitFragment = R"(#version 300 es
precision mediump float;
in vec4 v_color;
out vec4 o_color;
void main() { o_color = v_color; }
)";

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

const char* const kQuadFragment = R"(#version 300 es
precision mediump float;
uniform sampler2D u_texture;
uniform bool u_alphaOnly;
in vec2 v_uv;
in vec4 v_color;
out vec4 o_color;
void main() {
    vec4 t = texture(u_texture, v_uv);
    o_color = u_alphaOnly ? vec4(v_color.rgb, v_color.a * t.r) : v_color * t;
}
)";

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

GLuint MakeTexture(GLenum format, int width, int height, const void* pixels, bool mipmaps) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLenum internal = format == GL_RED ? GL_R8 : GL_RGBA8;
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), width, height, 0, format, GL_UNSIGNED_BYTE,
                 pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    return id;
}

void Attribute(GLuint index, GLint size, GLenum type, bool normalized, GLsizei stride, std::size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, type, normalized ? GL_TRUE : GL_FALSE, stride,
                          reinterpret_cast<const void*>(offset));
}

}  // namespace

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

void QuadList::Add(const QuadTexture& texture, const Vector3 corners[4], const Vector2 uvs[4],
                   const Color colors[4]) {
    if (runs.empty() || !(runs.back().texture == texture))
        runs.push_back({texture, static_cast<int>(vertices.size()), 0});
    for (int i : {0, 1, 2, 0, 2, 3}) {
        const Color& c = colors[i];
        vertices.push_back({{corners[i].x, corners[i].y, corners[i].z},
                            {uvs[i].x, uvs[i].y},
                            {ColorByte(c.r), ColorByte(c.g), ColorByte(c.b), ColorByte(c.a)}});
    }
    runs.back().count += 6;
}

Gpu::~Gpu() {
    for (auto& [id, t] : _textures) glDeleteTextures(1, &t.id);
    GLuint textures[] = {_white, _blob, _font};
    glDeleteTextures(3, textures);
    GLuint buffers[] = {_litVertices, _litIndices, _quadVertices};
    glDeleteBuffers(3, buffers);
    GLuint arrays[] = {_litArray, _quadArray};
    glDeleteVertexArrays(2, arrays);
    if (_litProgram) glDeleteProgram(_litProgram);
    if (_quadProgram) glDeleteProgram(_quadProgram);
}

bool Gpu::Initialize(std::string& error) {
    _litProgram = Link(kLitVertex, kLitFragment, error);
    if (!_litProgram) return false;
    _quadProgram = Link(kQuadVertex, kQuadFragment, error);
    if (!_quadProgram) return false;

    _litViewProjection = glGetUniformLocation(_litProgram, "u_viewProjection");
    _litTowardsLight = glGetUniformLocation(_litProgram, "u_towardsLight");
    _litLightColor = glGetUniformLocation(_litProgram, "u_lightColor");
    _litSkyAmbient = glGetUniformLocation(_litProgram, "u_skyAmbient");
    _litGroundAmbient = glGetUniformLocation(_litProgram, "u_groundAmbient");
    _litCamera = glGetUniformLocation(_litProgram, "u_camera");
    _litFogColor = glGetUniformLocation(_litProgram, "u_fogColor");
    _litFog = glGetUniformLocation(_litProgram, "u_fog");
    _quadMatrix = glGetUniformLocation(_quadProgram, "u_matrix");
    _quadTexture = glGetUniformLocation(_quadProgram, "u_texture");
    _quadAlphaOnly = glGetUniformLocation(_quadProgram, "u_alphaOnly");

    glGenVertexArrays(1, &_litArray);
    glBindVertexArray(_litArray);
    glGenBuffers(1, &_litVertices);
    glGenBuffers(1, &_litIndices);
    glBindBuffer(GL_ARRAY_BUFFER, _litVertices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _litIndices);
    Attribute(0, 3, GL_FLOAT, false, sizeof(LitVertex), offsetof(LitVertex, position));
    Attribute(1, 3, GL_FLOAT, false, sizeof(LitVertex), offsetof(LitVertex, normal));
    Attribute(2, 4, GL_UNSIGNED_BYTE, true, sizeof(LitVertex), offsetof(LitVertex, color));

    glGenVertexArrays(1, &_quadArray);
    glBindVertexArray(_quadArray);
    glGenBuffers(1, &_quadVertices);
    glBindBuffer(GL_ARRAY_BUFFER, _quadVertices);
    Attribute(0, 3, GL_FLOAT, false, sizeof(QuadVertex), offsetof(QuadVertex, position));
    Attribute(1, 2, GL_FLOAT, false, sizeof(QuadVertex), offsetof(QuadVertex, uv));
    Attribute(2, 4, GL_UNSIGNED_BYTE, true, sizeof(QuadVertex), offsetof(QuadVertex, color));
    glBindVertexArray(0);

    const std::uint8_t white[4] = {255, 255, 255, 255};
    _white = MakeTexture(GL_RGBA, 1, 1, white, false);
    // A soft round spot: opaque in the middle, fading to nothing at the rim.
    std::vector<std::uint8_t> blob(static_cast<std::size_t>(kBlobSize) * kBlobSize * 4, 255);
    for (int y = 0; y < kBlobSize; ++y)
        for (int x = 0; x < kBlobSize; ++x) {
            float dx = (static_cast<float>(x) + 0.5f) / kBlobSize * 2.0f - 1.0f;
            float dy = (static_cast<float>(y) + 0.5f) / kBlobSize * 2.0f - 1.0f;
            float fade = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            blob[(static_cast<std::size_t>(y) * kBlobSize + static_cast<std::size_t>(x)) * 4 + 3] =
                ColorByte(std::pow(fade, 0.7f));
        }
    _blob = MakeTexture(GL_RGBA, kBlobSize, kBlobSize, blob.data(), false);
    const std::uint8_t nothing = 0;
    _font = MakeTexture(GL_RED, 1, 1, &nothing, false);
    if (glGetError() != GL_NO_ERROR) {
        error = "the GPU refuses the renderer's buffers or textures";
        return false;
    }
    return true;
}

void Gpu::SetFontAtlas(const std::vector<std::uint8_t>& coverage, int size) {
    if (size <= 0 || coverage.size() < static_cast<std::size_t>(size) * static_cast<std::size_t>(size))
        return;
    glDeleteTextures(1, &_font);
    _font = MakeTexture(GL_RED, size, size, coverage.data(), true);
}

void Gpu::DrawLit(const std::vector<LitVertex>& vertices, const std::vector<std::uint32_t>& indices,
                  const Matrix4& viewProjection, const Lighting& l, bool blend) {
    if (indices.empty()) return;
    glUseProgram(_litProgram);
    glUniformMatrix4fv(_litViewProjection, 1, GL_FALSE, &viewProjection[0][0]);
    glUniform3fv(_litTowardsLight, 1, &l.towardsLight[0]);
    glUniform3fv(_litLightColor, 1, &l.lightColor[0]);
    glUniform3fv(_litSkyAmbient, 1, &l.skyAmbient[0]);
    glUniform3fv(_litGroundAmbient, 1, &l.groundAmbient[0]);
    glUniform3fv(_litCamera, 1, &l.cameraPosition[0]);
    glUniform3fv(_litFogColor, 1, &l.fogColor[0]);
    glUniform2f(_litFog, l.fogStart, l.fogEnd);

    glBindVertexArray(_litArray);
    glBindBuffer(GL_ARRAY_BUFFER, _litVertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(LitVertex)),
                 vertices.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STREAM_DRAW);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(blend ? GL_FALSE : GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Meshes turn counter-clockwise about their outward normals in a left-handed world,
    // which the projection keeps: seen from outside they turn clockwise on the screen.
    glFrontFace(GL_CW);
    if (blend) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
}

GLuint Gpu::TextureFor(const QuadTexture& t) {
    switch (t.kind) {
        case QuadTexture::Kind::White: return _white;
        case QuadTexture::Kind::Font: return _font;
        case QuadTexture::Kind::Blob: return _blob;
        case QuadTexture::Kind::Sprite: break;
    }
    const Texture* texture = t.texture;
    if (!texture || texture->width <= 0 || texture->height <= 0) return _white;
    auto it = _textures.find(texture->instanceId());
    if (it != _textures.end()) return it->second.id;
    const std::vector<std::uint8_t>& pixels = texture->Pixels();
    if (pixels.size() < static_cast<std::size_t>(texture->width) * static_cast<std::size_t>(texture->height) * 4)
        return _white;
    Uploaded u;
    u.texture = const_cast<Texture*>(texture);
    u.id = MakeTexture(GL_RGBA, texture->width, texture->height, pixels.data(), true);
    _textures.emplace(texture->instanceId(), u);
    return u.id;
}

void Gpu::DrawQuads(const QuadList& quads, const Matrix4& matrix, Depth depth, bool offsetTowardsViewer,
                    bool opaque) {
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
        glPolygonOffset(-1.0f, -4.0f);
    }
    if (opaque) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    for (const QuadList::Run& run : quads.runs) {
        glBindTexture(GL_TEXTURE_2D, TextureFor(run.texture));
        glUniform1i(_quadAlphaOnly, run.texture.kind == QuadTexture::Kind::Font ? 1 : 0);
        glDrawArrays(GL_TRIANGLES, run.first, run.count);
    }
    if (offsetTowardsViewer) glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(0);
}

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
