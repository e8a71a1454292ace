/*
 * Builds meshes out of a few shape helpers and hands them out by kind name. The helpers append to
 * a mesh and leave its bounds alone; these are worked out when a mesh is finished or appended to.
 * MeshLibrary finds a builder among the engine's kinds, then the registered ones, runs it on the
 * first Get and keeps the result. One recursive lock guards the registered kinds and the built
 * meshes.
 */
#include "engine/render/mesh_library.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/log.h"
#include "engine/render/figure_pose.h"

namespace engine {
namespace mesh_parts {

// Shares no vertices with its neighbours, so each corner keeps its own normal. The winding is
// taken as given, unlike in AddFlat.
void AddTriangle(Mesh& m, const MeshVertex& a, const MeshVertex& b, const MeshVertex& c) {
    auto base = static_cast<std::uint32_t>(m.vertices.size());
    m.vertices.push_back(a);
    m.vertices.push_back(b);
    m.vertices.push_back(c);
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
}

// A flat polygon (convex, its corners in order either way round) facing `outward`.
void AddFlat(Mesh& m, std::vector<Vector3> corners, const Vector3& outward) {
    if (corners.size() < 3) return;
    // The first three corners decide the winding, so they must not lie on one line. If their cross
    // product points away from `outward`, the order is reversed.
    Vector3 n = glm::cross(corners[1] - corners[0], corners[2] - corners[0]);
    if (glm::dot(n, outward) < 0.0f) std::reverse(corners.begin(), corners.end());
    // `outward` may have any length except zero; Ramp passes (0, 1, -1) for its slope.
    Vector3 normal = glm::normalize(outward);
    auto base = static_cast<std::uint32_t>(m.vertices.size());
    for (const Vector3& p : corners) m.vertices.push_back({p, normal});
    // A fan from corner 0, which is why the polygon must be convex: four corners give (0, 1, 2)
    // and (0, 2, 3).
    for (std::uint32_t i = 1; i + 1 < corners.size(); ++i)
        m.indices.insert(m.indices.end(), {base, base + i, base + i + 1});
}

void AddBox(Mesh& m, const Vector3& center, const Vector3& size) {
    const Vector3 h = size * 0.5f;
    struct Face {
        Vector3 n, u, v;
    };
    // In each face u x v = n, so the corner order below winds them all outwards. Swapping u and v
    // in a row would turn that face inside out.
    const Face faces[] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                          {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                          {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
    for (const Face& f : faces) {
        Vector3 c = center + f.n * h;
        Vector3 u = f.u * h, v = f.v * h;
        auto base = static_cast<std::uint32_t>(m.vertices.size());
        // Every face gets four vertices of its own, 24 a box, because a corner shared between
        // faces could carry only one normal and the edges would shade round.
        for (Vector3 p : {c - u - v, c + u - v, c + u + v, c - u + v}) m.vertices.push_back({p, f.n});
        m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
}

// A surface of revolution about y: `profile` holds (radius, y) from the bottom up;
// normals follow the profile, so curved shapes shade smoothly.
void AddLathe(Mesh& m, const std::vector<Vector2>& profile, int segments, float ringTurn) {
    const int rings = static_cast<int>(profile.size());
    if (rings < 2) return;
    auto base = static_cast<std::uint32_t>(m.vertices.size());
    for (int i = 0; i < rings; ++i) {
        // The end rings have one neighbour, so their slope is taken from that side alone.
        Vector2 before = profile[i > 0 ? i - 1 : i];
        Vector2 after = profile[i + 1 < rings ? i + 1 : i];
        Vector2 tangent = after - before;
        // Turning the tangent (dr, dy) into (dy, -dr) points it away from the axis when the
        // profile runs upwards: a straight wall's (0, 2) becomes (1, 0). A profile given from the
        // top down would get normals and triangles facing inwards. Where the neighbours coincide,
        // the normal is simply radial.
        Vector2 n2 =
            glm::length(tangent) > 0.0f ? glm::normalize(Vector2(tangent.y, -tangent.x)) : Vector2(1, 0);
        // The last column repeats the first at the same place, so the index loop needs no
        // wrap-around: 12 segments make 13 vertices a ring, which is the stride below.
        for (int j = 0; j <= segments; ++j) {
            float a = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(segments) + ringTurn;
            float c = std::cos(a), s = std::sin(a);
            m.vertices.push_back(
                {{profile[i].x * c, profile[i].y, profile[i].x * s}, {n2.x * c, n2.y, n2.x * s}});
        }
    }
    const auto stride = static_cast<std::uint32_t>(segments + 1);
    for (int i = 0; i + 1 < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            std::uint32_t a = base + static_cast<std::uint32_t>(i) * stride + static_cast<std::uint32_t>(j);
            std::uint32_t b = a + 1, d = a + stride, c = d + 1;
            m.indices.insert(m.indices.end(), {a, d, c, a, c, b});
        }
}

void AddDisc(Mesh& m, float y, float radius, bool facingUp, int segments) {
    std::vector<Vector3> ring;
    for (int j = 0; j < segments; ++j) {
        float a = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(segments);
        ring.push_back({radius * std::cos(a), y, radius * std::sin(a)});
    }
    // AddFlat turns the ring round to suit the facing. Fewer than three segments add nothing.
    AddFlat(m, ring, {0.0f, facingUp ? 1.0f : -1.0f, 0.0f});
}

// `y0` must be the lower end, as AddLathe needs. The discs have their own vertices, so the rims
// stay sharp.
void AddCylinder(Mesh& m, float radius, float y0, float y1, int segments) {
    AddLathe(m, {{radius, y0}, {radius, y1}}, segments);
    AddDisc(m, y0, radius, false, segments);
    AddDisc(m, y1, radius, true, segments);
}

// A sphere or capsule: two hemispheres of `radius` about y0 and y1.
void AddRounded(Mesh& m, float radius, float y0, float y1, int segments, int rings) {
    std::vector<Vector2> profile;
    // Both loops include the ring at rings / 2, once about y0 and once about y1; the band between
    // the two is a capsule's straight wall, and has no height in a sphere. An even `rings` puts
    // this join on the equator: 8 gives ten profile points.
    for (int i = 0; i <= rings / 2; ++i) {
        float phi = -kPi * 0.5f + kPi * static_cast<float>(i) / static_cast<float>(rings);
        profile.push_back({radius * std::cos(phi), y0 + radius * std::sin(phi)});
    }
    for (int i = rings / 2; i <= rings; ++i) {
        float phi = -kPi * 0.5f + kPi * static_cast<float>(i) / static_cast<float>(rings);
        profile.push_back({radius * std::cos(phi), y1 + radius * std::sin(phi)});
    }
    // The cosine of a rounded quarter turn is not exactly zero, so the poles are set onto the axis
    // by hand.
    profile.front().x = 0.0f;
    profile.back().x = 0.0f;
    AddLathe(m, profile, segments);
}

void AddCone(Mesh& m, float radius, float y0, float y1, int segments) {
    // The three points lie on one line, so all rings share one slope: radius 0.5 and height 1 give
    // a normal of about (0.89, 0.45). The tip is a whole ring of radius zero, whose vertices each
    // keep the normal of their own side.
    AddLathe(m, {{radius, y0}, {radius * 0.5f, (y0 + y1) * 0.5f}, {0.0f, y1}}, segments);
    AddDisc(m, y0, radius, false, segments);
}

// Applied from right to left: scale along the part's own axes, then turn, then move.
Matrix4 Placed(const Vector3& at, const Quaternion& turn, const Vector3& scale) {
    return glm::translate(Matrix4(1.0f), at) * glm::mat4_cast(turn) * glm::scale(Matrix4(1.0f), scale);
}

}  // namespace mesh_parts

namespace {

using namespace mesh_parts;

// ---- the kinds
Mesh Box() {
    Mesh m;
    AddBox(m, Vector3(0.0f), Vector3(1.0f));
    return m;
}

Mesh Sphere() {
    Mesh m;
    AddRounded(m, 0.5f, 0.0f, 0.0f);
    return m;
}

// The hemispheres' centres are 1 apart and each cap adds 0.5, so the capsule is 2 high, as the
// cylinder is.
Mesh Capsule() {
    Mesh m;
    AddRounded(m, 0.5f, -0.5f, 0.5f);
    return m;
}

Mesh Cylinder() {
    Mesh m;
    AddCylinder(m, 0.5f, -1.0f, 1.0f);
    return m;
}

Mesh Cone() {
    Mesh m;
    AddCone(m, 0.5f, -0.5f, 0.5f);
    return m;
}

Mesh Plane() {
    Mesh m;
    AddFlat(m, {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}, kUp);
    return m;
}

Mesh Quad() {
    Mesh m;
    AddFlat(m, {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}}, -kForward);
    return m;
}

Mesh Ramp() {
    Mesh m;
    const float h = 0.5f;
    AddFlat(m, {{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}}, -kUp);
    AddFlat(m, {{-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}}, kForward);
    // The slope rises from the bottom edge at -z to the top edge at +z.
    AddFlat(m, {{-h, -h, -h}, {h, -h, -h}, {h, h, h}, {-h, h, h}}, Vector3(0, 1, -1));
    AddFlat(m, {{h, -h, -h}, {h, -h, h}, {h, h, h}}, kRight);
    AddFlat(m, {{-h, -h, -h}, {-h, -h, h}, {-h, h, h}}, -kRight);
    return m;
}

struct Entry {
    const char* kind;
    std::function<Mesh()> build;
};

const Entry kEntries[] = {
    {"box", Box},           {"cube", Box},
    {"sphere", Sphere},     {"capsule", Capsule},
    {"cylinder", Cylinder}, {"cone", Cone},
    {"plane", Plane},       {"quad", Quad},
    {"ramp", Ramp},         {"figure", [] { return BuildFigureMesh(RestFigurePose()); }},
};

// Recursive: the figure is made of the library's own capsules and spheres.
std::recursive_mutex& LibraryLock() {
    static std::recursive_mutex lock;
    return lock;
}

// Kinds the game or its content defines, in the order defined.
std::vector<std::pair<std::string, std::function<Mesh()>>>& Registered() {
    // Never deleted, so the list stays usable while other statics are destroyed at exit.
    static auto* kinds = new std::vector<std::pair<std::string, std::function<Mesh()>>>();
    return *kinds;
}

// The builder of a kind, the engine's own first; call under the lock.
const std::function<Mesh()>* BuilderOf(std::string_view kind) {
    static const std::vector<std::pair<std::string, std::function<Mesh()>>> own = [] {
        std::vector<std::pair<std::string, std::function<Mesh()>>> all;
        for (const Entry& e : kEntries) all.emplace_back(e.kind, e.build);
        return all;
    }();
    for (const auto& e : own)
        if (e.first == kind) return &e.second;
    for (const auto& e : Registered())
        if (e.first == kind) return &e.second;
    return nullptr;
}

}  // namespace

Mesh BuildRoundedMesh(float halfHeight, int segments, int rings) {
    Mesh m;
    // Fewer than 3 segments enclose no volume, and 2 rings are the least that give both poles and
    // an equator. The whole is 2 * halfHeight + 1 high.
    AddRounded(m, 0.5f, -halfHeight, halfHeight, std::max(segments, 3), std::max(rings, 2));
    m.ComputeBounds();
    return m;
}

void Mesh::Append(const Mesh& part, const Matrix4& transform) {
    // Normals need the inverse transpose to stay at right angles to a stretched surface: a scale
    // of (2, 1, 1) takes (1, 1, 0) to (0.5, 1, 0) before normalising. The transform must therefore
    // be invertible, with no scale of zero.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform)));
    const bool mirrored = glm::determinant(glm::mat3(transform)) < 0.0f;
    auto base = static_cast<std::uint32_t>(vertices.size());
    for (const MeshVertex& v : part.vertices) {
        Vector3 n = normalMatrix * v.normal;
        float length = glm::length(n);
        vertices.push_back({Vector3(transform * Vector4(v.position, 1.0f)), length > 0.0f ? n / length : n});
    }
    for (std::size_t i = 0; i + 2 < part.indices.size(); i += 3) {
        std::uint32_t a = part.indices[i], b = part.indices[i + 1], c = part.indices[i + 2];
        // A mirroring transform, such as a scale of (-1, 1, 1), reverses the winding; swapping two
        // corners turns the triangle outwards again.
        if (mirrored) std::swap(b, c);
        indices.insert(indices.end(), {base + a, base + b, base + c});
    }
    ComputeBounds();
}

void Mesh::ComputeBounds() {
    if (vertices.empty()) {
        boundsMin = boundsMax = Vector3(0.0f);
        return;
    }
    // Starts from a real vertex, not from zero, or a mesh away from the origin would have bounds
    // stretched to reach it.
    boundsMin = boundsMax = vertices.front().position;
    for (const MeshVertex& v : vertices) {
        boundsMin = glm::min(boundsMin, v.position);
        boundsMax = glm::max(boundsMax, v.position);
    }
}

// Half the diagonal of the bounds, so it holds about their centre, not about the mesh's origin.
// The unit box gives about 0.87.
float Mesh::BoundingRadius() const { return glm::length(boundsMax - boundsMin) * 0.5f; }

// The returned reference stays valid because entries are never removed or replaced. A builder may
// call Get for other kinds, but not for its own, which is stored only once its builder has
// returned.
const Mesh& MeshLibrary::Get(std::string_view kind) {
    static std::map<std::string, std::unique_ptr<Mesh>, std::less<>> built;
    static std::set<std::string, std::less<>> warned;
    std::lock_guard<std::recursive_mutex> guard(LibraryLock());
    auto it = built.find(kind);
    if (it != built.end()) return *it->second;
    if (const std::function<Mesh()>* build = BuilderOf(kind)) {
        auto mesh = std::make_unique<Mesh>((*build)());
        mesh->ComputeBounds();
        return *built.emplace(std::string(kind), std::move(mesh)).first->second;
    }
    if (warned.insert(std::string(kind)).second)
        Log::Warning("Renderer: no mesh of the kind '" + std::string(kind) + "'; drawing a box");
    auto box = std::make_unique<Mesh>(Box());
    box->ComputeBounds();
    // The box is kept under the unknown name, so a kind has to be registered before its first Get;
    // later calls go on returning the box.
    return *built.emplace(std::string(kind), std::move(box)).first->second;
}

bool MeshLibrary::Register(std::string kind, std::function<Mesh()> build) {
    std::lock_guard<std::recursive_mutex> guard(LibraryLock());
    // BuilderOf also searches the engine's kinds, so those cannot be replaced either. Check and
    // insertion share one lock, so two threads cannot both add a name.
    if (kind.empty() || !build || BuilderOf(kind)) {
        Log::Error("MeshLibrary: the mesh kind '" + kind + "' is empty or defined already; the first stays");
        return false;
    }
    Registered().emplace_back(std::move(kind), std::move(build));
    return true;
}

// Tells whether a builder exists, not whether the mesh is built; a name that Get answered with a
// box stays unknown.
bool MeshLibrary::Knows(std::string_view kind) {
    std::lock_guard<std::recursive_mutex> guard(LibraryLock());
    return BuilderOf(kind) != nullptr;
}

std::vector<std::string> MeshLibrary::Kinds() {
    std::lock_guard<std::recursive_mutex> guard(LibraryLock());
    std::vector<std::string> all;
    for (const Entry& e : kEntries) all.emplace_back(e.kind);
    for (const auto& r : Registered()) all.push_back(r.first);
    return all;
}

}  // namespace engine
