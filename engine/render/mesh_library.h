// The meshes the renderer draws, all made by the program: a MeshRenderer's mesh kind
// names one of them. The engine holds the primitives below; the game registers its own
// kinds (track pieces, the castle) with Register, built from the parts in mesh_parts.
// Every mesh is built once, on first use, and lives for the process.
//
// The engine's kinds (object space, +y up, +z forward; the transform scales them):
//   box (cube)       1 x 1 x 1, centred
//   sphere           diameter 1, centred
//   capsule          diameter 1, height 2 along y, centred
//   cylinder         diameter 1, height 2 along y, centred
//   cone             base diameter 1 at y = -0.5, tip at y = 0.5
//   plane            10 x 10 on the x-z plane, facing up; quad: 1 x 1 on x-y, facing -z
//   ramp             a wedge in the unit box, rising from y = -0.5 at z = -0.5 to y = 0.5
//                    at z = 0.5
//   figure           a stylised body of head, torso and limbs, 1.9 tall with its feet at
//                    the origin, facing +z (figure_pose.h poses it; it is not one mesh)
// A kind that is not listed draws as a box, with one warning naming it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/math.h"

namespace engine {

struct MeshVertex {
    Vector3 position{0.0f};
    Vector3 normal{0.0f, 1.0f, 0.0f};
};

/// Triangles of a mesh; each triangle's vertices turn counter-clockwise (right-hand rule)
/// about its outward normal. The indices from `seeThroughFrom` on are drawn see-through,
/// at `seeThroughOpacity` times the material's opacity (a gate's panel).
struct Mesh {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::size_t seeThroughFrom = static_cast<std::size_t>(-1);
    float seeThroughOpacity = 1.0f;
    Vector3 boundsMin{0.0f};
    Vector3 boundsMax{0.0f};

    /// Indices drawn opaque (those before seeThroughFrom).
    [[nodiscard]] std::size_t opaqueIndexCount() const { return std::min(indices.size(), seeThroughFrom); }
    /// Appends `part` transformed by `transform` (normals too).
    void Append(const Mesh& part, const Matrix4& transform);
    /// Recomputes the bounds from the vertices.
    void ComputeBounds();
    /// Radius of the sphere about the bounds' centre that holds the whole mesh.
    [[nodiscard]] float BoundingRadius() const;
    [[nodiscard]] Vector3 BoundsCenter() const { return (boundsMin + boundsMax) * 0.5f; }
};

/// A rounded shape of diameter 1: two hemispheres `halfHeight` above and below the
/// centre joined by a tube (0: a sphere), with `segments` around and `rings` pole to pole.
/// Figures draw their limbs with coarse ones far away.
[[nodiscard]] Mesh BuildRoundedMesh(float halfHeight, int segments, int rings);

/// What meshes are built from: every triangle turns counter-clockwise about its outward
/// normal.
namespace mesh_parts {
inline constexpr float kPi = 3.14159265358979f;
inline constexpr int kRoundSegments = 16;
inline constexpr int kSphereRings = 8;

void AddTriangle(Mesh& m, const MeshVertex& a, const MeshVertex& b, const MeshVertex& c);
/// A flat polygon (convex, its corners in order either way round) facing `outward`.
void AddFlat(Mesh& m, std::vector<Vector3> corners, const Vector3& outward);
void AddBox(Mesh& m, const Vector3& center, const Vector3& size);
/// A surface of revolution about y: `profile` holds (radius, y) from the bottom up;
/// normals follow the profile, so curved shapes shade smoothly.
void AddLathe(Mesh& m, const std::vector<Vector2>& profile, int segments, float ringTurn = 0.0f);
void AddDisc(Mesh& m, float y, float radius, bool facingUp, int segments);
void AddCylinder(Mesh& m, float radius, float y0, float y1, int segments = kRoundSegments);
/// A sphere or capsule: two hemispheres of `radius` about y0 and y1.
void AddRounded(Mesh& m, float radius, float y0, float y1, int segments = kRoundSegments,
                int rings = kSphereRings);
void AddCone(Mesh& m, float radius, float y0, float y1, int segments = kRoundSegments);
[[nodiscard]] Matrix4 Placed(const Vector3& at, const Quaternion& turn = Quaternion(1, 0, 0, 0),
                             const Vector3& scale = Vector3(1));
}  // namespace mesh_parts

class MeshLibrary {
public:
    /// The mesh of a kind; the box for a kind that is not known (warned once per kind).
    /// "figure" gives the body in its standing pose.
    [[nodiscard]] static const Mesh& Get(std::string_view kind);
    /// True for the kinds listed above and those registered.
    [[nodiscard]] static bool Knows(std::string_view kind);
    /// Every kind, the engine's in the order listed above, then those registered.
    [[nodiscard]] static std::vector<std::string> Kinds();
    /// Adds a kind built by `build` on first use; false (with an error) when the kind
    /// is empty or already defined.
    static bool Register(std::string kind, std::function<Mesh()> build);
};

}  // namespace engine
