/*
 * Builds meshes in code and caches them by kind name. Small builders append vertices and indices
 * to a mesh, the functions for the kinds combine them, and a table maps names to those functions.
 * MeshLibrary::Get searches the cache first, then the table, and keeps what it builds, so later
 * calls return the same mesh. The cache is shared by all callers and is used only under the
 * library's lock. Flat faces get vertices of their own for hard edges, while lathed sides share
 * theirs for smooth shading.
 */
#include "engine/render/mesh_library.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/log.h"
#include "engine/render/figure_pose.h"

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kRoundSegments = 16;
constexpr int kSphereRings = 8;

// ---- building blocks (every triangle turns counter-clockwise about its outward normal)

void AddTriangle(Mesh& m, const MeshVertex& a, const MeshVertex& b, const MeshVertex& c) {
    // Taken before the vertices go in, so the indices are right in a mesh that already holds other
    // parts.
    auto base = static_cast<std::uint32_t>(m.vertices.size());
    m.vertices.push_back(a);
    m.vertices.push_back(b);
    m.vertices.push_back(c);
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
}

// A flat polygon (convex, its corners in order either way round) facing `outward`.
void AddFlat(Mesh& m, std::vector<Vector3> corners, const Vector3& outward) {
    if (corners.size() < 3) return;
    // The first two edges show which way the corners turn; if their cross product points against
    // `outward`, the order is reversed. The first three corners must not lie on one line, or the
    // test has nothing to go by.
    Vector3 n = glm::cross(corners[1] - corners[0], corners[2] - corners[0]);
    if (glm::dot(n, outward) < 0.0f) std::reverse(corners.begin(), corners.end());
    // Callers may pass a direction of any length but zero; the ramp's slope passes (0, 1, -1).
    Vector3 normal = glm::normalize(outward);
    auto base = static_cast<std::uint32_t>(m.vertices.size());
    for (const Vector3& p : corners) m.vertices.push_back({p, normal});
    // A fan from the first corner, which is why the polygon must be convex: four corners give (0,
    // 1, 2) and (0, 2, 3).
    for (std::uint32_t i = 1; i + 1 < corners.size(); ++i)
        m.indices.insert(m.indices.end(), {base, base + i, base + i + 1});
}

void AddBox(Mesh& m, const Vector3& center, const Vector3& size) {
    const Vector3 h = size * 0.5f;
    struct Face {
        Vector3 n, u, v;
    };
    // In each row u cross v equals n, which makes the corners below turn counter-clockwise seen
    // from outside. Swapping u and v in a row would turn that face inside out.
    const Face faces[] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                          {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                          {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
    for (const Face& f : faces) {
        // The products go component by component, so each unit axis picks out the half size along
        // itself.
        Vector3 c = center + f.n * h;
        Vector3 u = f.u * h, v = f.v * h;
        auto base = static_cast<std::uint32_t>(m.vertices.size());
        for (Vector3 p : {c - u - v, c + u - v, c + u + v, c - u + v}) m.vertices.push_back({p, f.n});
        m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
}

// A surface of revolution about y: `profile` holds (radius, y) from the bottom up;
// normals follow the profile, so curved shapes shade smoothly.
void AddLathe(Mesh& m, const std::vector<Vector2>& profile, int segments, float ringTurn = 0.0f) {
    const int rings = static_cast<int>(profile.size());
    if (rings < 2) return;
    auto base = static_cast<std::uint32_t>(m.vertices.size());
    for (int i = 0; i < rings; ++i) {
        // The slope at a ring comes from its neighbours on both sides; the first and last rings
        // use their single neighbour.
        Vector2 before = profile[i > 0 ? i - 1 : i];
        Vector2 after = profile[i + 1 < rings ? i + 1 : i];
        Vector2 tangent = after - before;
        // The tangent turned a quarter clockwise: straight up (0, 1) gives (1, 0), away from the
        // axis. A profile listed from the top down would get inward normals. Coinciding neighbours
        // have no slope and fall back to straight out.
        Vector2 n2 =
            glm::length(tangent) > 0.0f ? glm::normalize(Vector2(tangent.y, -tangent.x)) : Vector2(1, 0);
        // The last column lies where the first does, so the quads below need no wrap-around. With
        // 16 segments a ring holds 17 vertices, and `stride` must count them all.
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
            // Here a and b are on the lower ring, d and c above them. Where a ring has radius
            // zero, one triangle of each quad has no area, which does no harm.
            std::uint32_t a = base + static_cast<std::uint32_t>(i) * stride + static_cast<std::uint32_t>(j);
            std::uint32_t b = a + 1, d = a + stride, c = d + 1;
            m.indices.insert(m.indices.end(), {a, d, c, a, c, b});
        }
}

void AddDisc(Mesh& m, float y, float radius, bool facingUp, int segments) {
    std::vector<Vector3> ring;
    // Stops before the full turn, unlike the lathe, since a polygon must not repeat its first
    // corner.
    for (int j = 0; j < segments; ++j) {
        float a = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(segments);
        ring.push_back({radius * std::cos(a), y, radius * std::sin(a)});
    }
    AddFlat(m, ring, {0.0f, facingUp ? 1.0f : -1.0f, 0.0f});
}

// The caps share no vertices with the side, so the rim keeps a hard edge.
void AddCylinder(Mesh& m, float radius, float y0, float y1, int segments = kRoundSegments) {
    AddLathe(m, {{radius, y0}, {radius, y1}}, segments);
    AddDisc(m, y0, radius, false, segments);
    AddDisc(m, y1, radius, true, segments);
}

// A sphere or capsule: two hemispheres of `radius` about y0 and y1.
void AddRounded(Mesh& m, float radius, float y0, float y1, int segments = kRoundSegments,
                int rings = kSphereRings) {
    // The middle ring goes in twice, once about y0 and once about y1. With 8 rings each half gives
    // 5 points; the strip between the halves is a capsule's straight side, and in a sphere it has
    // no height.
    std::vector<Vector2> profile;
    for (int i = 0; i <= rings / 2; ++i) {
        float phi = -kPi * 0.5f + kPi * static_cast<float>(i) / static_cast<float>(rings);
        profile.push_back({radius * std::cos(phi), y0 + radius * std::sin(phi)});
    }
    for (int i = rings / 2; i <= rings; ++i) {
        float phi = -kPi * 0.5f + kPi * static_cast<float>(i) / static_cast<float>(rings);
        profile.push_back({radius * std::cos(phi), y1 + radius * std::sin(phi)});
    }
    // Rounding leaves the cosine at the poles slightly off zero; this puts both ends exactly on
    // the axis.
    profile.front().x = 0.0f;
    profile.back().x = 0.0f;
    AddLathe(m, profile, segments);
}

// The middle ring lies on the straight side and leaves the outline unchanged. Every ring has the
// same slope, and at the tip each column keeps its own normal.
void AddCone(Mesh& m, float radius, float y0, float y1, int segments = kRoundSegments) {
    AddLathe(m, {{radius, y0}, {radius * 0.5f, (y0 + y1) * 0.5f}, {0.0f, y1}}, segments);
    AddDisc(m, y0, radius, false, segments);
}

Matrix4 Placed(const Vector3& at, const Quaternion& turn = Quaternion(1, 0, 0, 0),
               const Vector3& scale = Vector3(1)) {
    // Read from the right: scale, then turn, then move, so `at` is neither scaled nor turned.
    return glm::translate(Matrix4(1.0f), at) * glm::mat4_cast(turn) * glm::scale(Matrix4(1.0f), scale);
}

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

Mesh Capsule() {
    Mesh m;
    // Centres at -0.5 and 0.5 with a radius of 0.5 make it 2 high, from -1 to 1.
    AddRounded(m, 0.5f, -0.5f, 0.5f);
    return m;
}

Mesh Cylinder() {
    Mesh m;
    AddCylinder(m, 0.5f, -1.0f, 1.0f);
    return m;
}

Mesh Barrel() {
    Mesh m;
    std::vector<Vector2> profile;
    constexpr int kSteps = 8;
    for (int i = 0; i <= kSteps; ++i) {
        float y = -1.0f + 2.0f * static_cast<float>(i) / kSteps;
        // The cosine is 0 at both ends and 1 in the middle, so the radius swells from 0.44, which
        // the caps must match, to 0.5.
        profile.push_back({0.44f + 0.06f * std::cos(y * kPi * 0.5f), y});
    }
    AddLathe(m, profile, kRoundSegments);
    AddDisc(m, -1.0f, 0.44f, false, kRoundSegments);
    AddDisc(m, 1.0f, 0.44f, true, kRoundSegments);
    // Two hoops, open strips without caps. Their radius of 0.505 clears the side, which is about
    // 0.475 at y = 0.6.
    for (float y : {-0.6f, 0.6f}) AddLathe(m, {{0.505f, y - 0.06f}, {0.505f, y + 0.06f}}, kRoundSegments);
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
    // The slope climbs from the bottom edge at z = -0.5 to the top edge at z = 0.5.
    AddFlat(m, {{-h, -h, -h}, {h, -h, -h}, {h, h, h}, {-h, h, h}}, Vector3(0, 1, -1));
    AddFlat(m, {{h, -h, -h}, {h, -h, h}, {h, h, h}}, kRight);
    AddFlat(m, {{-h, -h, -h}, {-h, -h, h}, {-h, h, h}}, -kRight);
    return m;
}

Mesh Saw() {
    Mesh m;
    constexpr int kTeeth = 24;
    constexpr float kTip = 1.0f, kRoot = 0.86f, kHalfThickness = 0.05f;
    std::vector<Vector2> outline;
    for (int k = 0; k < kTeeth; ++k) {
        // A tooth takes 15 degrees: it rises from root to tip over the first 12 and drops back
        // over the last 3, which gives the teeth their slant.
        float step = 2.0f * kPi / kTeeth;
        float a = step * static_cast<float>(k);
        outline.push_back({kRoot * std::cos(a), kRoot * std::sin(a)});
        outline.push_back({kTip * std::cos(a + step * 0.8f), kTip * std::sin(a + step * 0.8f)});
    }
    const auto n = outline.size();
    // The toothed outline is not convex, so the sides are fans from the centre instead of one
    // AddFlat polygon. The two sides list p and q in opposite order to face opposite ways.
    for (std::size_t k = 0; k < n; ++k) {
        Vector2 p = outline[k], q = outline[(k + 1) % n];
        Vector3 back{0, 0, kHalfThickness}, front{0, 0, -kHalfThickness};
        AddTriangle(m, {back, kForward}, {Vector3(p, kHalfThickness), kForward},
                    {Vector3(q, kHalfThickness), kForward});
        AddTriangle(m, {front, -kForward}, {Vector3(q, -kHalfThickness), -kForward},
                    {Vector3(p, -kHalfThickness), -kForward});
        Vector2 e = q - p;
        // The outline runs counter-clockwise, so an edge turned a quarter clockwise points
        // outward.
        Vector3 out = glm::normalize(Vector3(e.y, -e.x, 0.0f));
        AddFlat(m,
                {Vector3(p, -kHalfThickness), Vector3(q, -kHalfThickness), Vector3(q, kHalfThickness),
                 Vector3(p, kHalfThickness)},
                out);
    }
    Mesh hub;
    AddCylinder(hub, 0.18f, -0.09f, 0.09f);
    // Cylinders are built along y; the quarter turn lays the hub along z, where it stands 0.04 out
    // of the disc on either side.
    m.Append(hub, Placed(Vector3(0.0f), AngleAxis(90.0f, kRight)));
    return m;
}

Mesh Hammer() {
    Mesh m;
    // The handle hangs down from the origin, so turning the mesh about its origin swings the head
    // at y = -1.
    AddCylinder(m, 0.04f, -1.0f, 0.0f);
    AddRounded(m, 0.07f, 0.0f, 0.0f);
    Mesh head;
    AddCylinder(head, 0.2f, -0.35f, 0.35f);
    m.Append(head, Placed({0.0f, -1.0f, 0.0f}, AngleAxis(90.0f, kRight)));
    return m;
}

void AddBattlements(Mesh& m, float width, float top, float depth) {
    constexpr int kMerlons = 3;
    // Merlons and the gaps between them are equally wide: 3 and 2 make 5 parts, so a width of 1
    // gives 0.2 each, with centres at -0.4, 0 and 0.4.
    const float merlon = width / (2.0f * kMerlons - 1.0f);
    for (int i = 0; i < kMerlons; ++i) {
        float x = -width * 0.5f + merlon * (2.0f * static_cast<float>(i) + 0.5f);
        AddBox(m, {x, top + 0.075f, 0.0f}, {merlon, 0.15f, depth});
    }
}

Mesh CastleWall() {
    Mesh m;
    // Stands on y = 0; the body's 0.85 and the battlements' 0.15 make a height of 1.
    AddBox(m, {0.0f, 0.425f, 0.0f}, {1.0f, 0.85f, 0.3f});
    AddBattlements(m, 1.0f, 0.85f, 0.3f);
    return m;
}

Mesh CastleTower() {
    Mesh m;
    AddCylinder(m, 0.5f, 0.0f, 1.55f);
    constexpr int kMerlons = 8;
    for (int i = 0; i < kMerlons; ++i) {
        float a = 2.0f * kPi * static_cast<float>(i) / kMerlons;
        // The boxes stand on the body's top at 1.55 and stay aligned with the axes instead of
        // turning with the ring.
        AddBox(m, {0.43f * std::cos(a), 1.625f, 0.43f * std::sin(a)}, {0.16f, 0.15f, 0.16f});
    }
    AddCone(m, 0.42f, 1.55f, 2.0f);
    return m;
}

Mesh CastleGate() {
    Mesh m;
    AddBox(m, {-0.375f, 0.425f, 0.0f}, {0.25f, 0.85f, 0.3f});
    AddBox(m, {0.375f, 0.425f, 0.0f}, {0.25f, 0.85f, 0.3f});
    // The lintel spans y from 0.6 to 0.85, leaving an opening 0.5 wide and 0.6 high.
    AddBox(m, {0.0f, 0.725f, 0.0f}, {0.5f, 0.25f, 0.3f});
    AddBattlements(m, 1.0f, 0.85f, 0.3f);
    return m;
}

Mesh Crown() {
    Mesh m;
    AddCylinder(m, 0.25f, 0.0f, 0.15f);
    constexpr int kSpikes = 5;
    for (int i = 0; i < kSpikes; ++i) {
        float a = 2.0f * kPi * static_cast<float>(i) / kSpikes + kPi * 0.5f;
        Mesh spike;
        AddCone(spike, 0.065f, 0.0f, 0.17f, 8);
        AddRounded(spike, 0.03f, 0.18f, 0.18f, 8, 4);
        // Each spike starts at 0.14, sunk 0.01 into the band so that no gap shows.
        m.Append(spike, Placed({0.21f * std::cos(a), 0.14f, 0.21f * std::sin(a)}));
    }
    return m;
}

Mesh Gate() {
    Mesh m;
    constexpr float kPost = 0.12f, kHeight = 3.0f, kDepth = 0.4f, kLintel = 0.25f;
    AddBox(m, {-0.5f + kPost * 0.5f, kHeight * 0.5f, 0.0f}, {kPost, kHeight, kDepth});
    AddBox(m, {0.5f - kPost * 0.5f, kHeight * 0.5f, 0.0f}, {kPost, kHeight, kDepth});
    AddBox(m, {0.0f, kHeight - kLintel * 0.5f, 0.0f}, {1.0f, kLintel, kDepth});
    // Everything from this index on is see-through, so the solid posts and lintel must be added
    // before it and the panel after.
    m.seeThroughFrom = m.indices.size();
    m.seeThroughOpacity = 0.45f;
    AddBox(m, {0.0f, (kHeight - kLintel) * 0.5f, 0.0f}, {1.0f - 2.0f * kPost, kHeight - kLintel, 0.04f});
    return m;
}

Mesh Arch() {
    Mesh m;
    constexpr float kWidth = 9.0f, kHeight = 7.0f, kDepth = 1.0f, kOpening = 6.0f, kOpeningHeight = 5.0f;
    // Centred on the origin, unlike the castle parts: y runs from -3.5 to 3.5 below the merlons.
    // Each pier is (9 - 6) / 2 = 1.5 wide.
    const float pier = (kWidth - kOpening) * 0.5f, bottom = -kHeight * 0.5f;
    AddBox(m, {-(kOpening + pier) * 0.5f, 0.0f, 0.0f}, {pier, kHeight, kDepth});
    AddBox(m, {(kOpening + pier) * 0.5f, 0.0f, 0.0f}, {pier, kHeight, kDepth});
    const float lintel = kHeight - kOpeningHeight;
    AddBox(m, {0.0f, bottom + kOpeningHeight + lintel * 0.5f, 0.0f}, {kOpening, lintel, kDepth});
    constexpr int kMerlons = 7;
    const float merlon = kWidth / (2.0f * kMerlons - 1.0f);
    for (int i = 0; i < kMerlons; ++i) {
        float x = -kWidth * 0.5f + merlon * (2.0f * static_cast<float>(i) + 0.5f);
        AddBox(m, {x, kHeight * 0.5f + 0.3f, 0.0f}, {merlon, 0.6f, kDepth});
    }
    return m;
}

Mesh Arrow() {
    Mesh m;
    // Shaft and head are built along y and laid along z, with the tip at 0.5; the two crossed
    // blades at z = -0.42 then sit at the tail.
    const Quaternion alongZ = AngleAxis(90.0f, kRight);
    Mesh shaft;
    AddCylinder(shaft, 0.015f, -0.5f, 0.3f, 6);
    m.Append(shaft, Placed(Vector3(0.0f), alongZ));
    Mesh head;
    AddCone(head, 0.045f, 0.3f, 0.5f, 8);
    m.Append(head, Placed(Vector3(0.0f), alongZ));
    AddBox(m, {0.0f, 0.0f, -0.42f}, {0.004f, 0.08f, 0.14f});
    AddBox(m, {0.0f, 0.0f, -0.42f}, {0.08f, 0.004f, 0.14f});
    return m;
}

struct Entry {
    const char* kind;
    Mesh (*build)();
};

// Names match exactly, case included. Two names may share a function, as "box" and "cube" do, but
// each gets its own cached mesh.
const Entry kEntries[] = {
    {"box", Box},
    {"cube", Box},
    {"sphere", Sphere},
    {"capsule", Capsule},
    {"cylinder", Cylinder},
    {"barrel", Barrel},
    {"cone", Cone},
    {"plane", Plane},
    {"quad", Quad},
    {"ramp", Ramp},
    {"saw", Saw},
    {"disc", Saw},
    {"hammer", Hammer},
    {"gate", Gate},
    {"arch", Arch},
    {"castle_wall", CastleWall},
    {"castle_tower", CastleTower},
    {"castle_gate", CastleGate},
    {"crown", Crown},
    {"arrow", Arrow},
    {"figure", [] { return BuildFigureMesh(RestFigurePose()); }},
};

// Recursive: the figure is made of the library's own capsules and spheres.
std::recursive_mutex& LibraryLock() {
    static std::recursive_mutex lock;
    return lock;
}

}  // namespace

Mesh BuildRoundedMesh(float halfHeight, int segments, int rings) {
    Mesh m;
    // Too small counts are raised to 3 segments and 2 rings, the least that enclose a volume. The
    // height is 2 * halfHeight + 1, so a half height of 0 gives a sphere. The result is not
    // cached.
    AddRounded(m, 0.5f, -halfHeight, halfHeight, std::max(segments, 3), std::max(rings, 2));
    m.ComputeBounds();
    return m;
}

void Mesh::Append(const Mesh& part, const Matrix4& transform) {
    // The inverse transpose keeps normals at right angles to their surface under uneven scaling.
    // It needs a transform that can be inverted, so no scale may be zero.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform)));
    // A mirroring transform reverses the way triangles turn; swapping two corners below turns them
    // back.
    const bool mirrored = glm::determinant(glm::mat3(transform)) < 0.0f;
    auto base = static_cast<std::uint32_t>(vertices.size());
    // `part` must be another mesh, since growing `vertices` may move the elements being read.
    for (const MeshVertex& v : part.vertices) {
        Vector3 n = normalMatrix * v.normal;
        float length = glm::length(n);
        vertices.push_back({Vector3(transform * Vector4(v.position, 1.0f)), length > 0.0f ? n / length : n});
    }
    // Indices left over after the last whole triangle are dropped.
    for (std::size_t i = 0; i + 2 < part.indices.size(); i += 3) {
        std::uint32_t a = part.indices[i], b = part.indices[i + 1], c = part.indices[i + 2];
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
    // Starting from a real vertex, not from zero, keeps the origin out of the box of a mesh that
    // lies away from it.
    boundsMin = boundsMax = vertices.front().position;
    for (const MeshVertex& v : vertices) {
        boundsMin = glm::min(boundsMin, v.position);
        boundsMax = glm::max(boundsMax, v.position);
    }
}

// Half the box's diagonal, measured about the box's centre and not the origin. It relies on
// current bounds; a unit box gives about 0.87.
float Mesh::BoundingRadius() const { return glm::length(boundsMax - boundsMin) * 0.5f; }

const Mesh& MeshLibrary::Get(std::string_view kind) {
    // The meshes are held by pointer, so returned references stay valid as the map grows. The
    // transparent comparison lets a string_view be looked up without making a string.
    static std::map<std::string, std::unique_ptr<Mesh>, std::less<>> built;
    static std::set<std::string, std::less<>> warned;
    // Held while building too, so two threads asking for the same new kind don't both build it.
    std::lock_guard<std::recursive_mutex> guard(LibraryLock());
    auto it = built.find(kind);
    if (it != built.end()) return *it->second;
    for (const Entry& e : kEntries) {
        if (kind != e.kind) continue;
        auto mesh = std::make_unique<Mesh>(e.build());
        mesh->ComputeBounds();
        return *built.emplace(std::string(kind), std::move(mesh)).first->second;
    }
    if (warned.insert(std::string(kind)).second)
        Log::Warning("Renderer: no mesh of the kind '" + std::string(kind) + "'; drawing a box");
    // The box is stored under the unknown name, so later requests find it in the cache.
    auto box = std::make_unique<Mesh>(Box());
    box->ComputeBounds();
    return *built.emplace(std::string(kind), std::move(box)).first->second;
}

bool MeshLibrary::Knows(std::string_view kind) {
    for (const Entry& e : kEntries)
        if (kind == e.kind) return true;
    return false;
}

const std::vector<std::string>& MeshLibrary::Kinds() {
    // Filled once, on the first call, in the table's order and with the second names included.
    static const std::vector<std::string> kinds = [] {
        std::vector<std::string> all;
        for (const Entry& e : kEntries) all.emplace_back(e.kind);
        return all;
    }();
    return kinds;
}

}  // namespace engine
