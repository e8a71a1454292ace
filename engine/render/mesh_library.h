// The meshes the renderer draws, all made by the program: a MeshRenderer's mesh kind
// names one of them. Every mesh is built once, on first use, and lives for the process.
//
// Kinds and their shapes (object space, +y up, +z forward; the transform scales them):
//   box (cube)       1 x 1 x 1, centred
//   sphere           diameter 1, centred
//   capsule          diameter 1, height 2 along y, centred
//   cylinder         diameter 1, height 2 along y, centred
//   barrel           a cylinder with a bulge and two hoops, diameter 1, height 2 along y
//   cone             base diameter 1 at y = -0.5, tip at y = 0.5
//   plane            10 x 10 on the x-z plane, facing up; quad: 1 x 1 on x-y, facing -z
//   ramp             a wedge in the unit box, rising from y = -0.5 at z = -0.5 to y = 0.5
//                    at z = 0.5
//   saw (disc)       a blade with 24 teeth, diameter 2 at the tooth tips, 0.1 thick, on
//                    the x-y plane (its axle is the z axis), with a hub
//   hammer           pivot at the origin, a handle hanging 1 down along -y, and at its end
//                    a head, a drum 0.7 long along z and 0.4 across
//   gate             a colour gate 1 wide (x), 3 high from y = 0, 0.4 deep: two posts and
//                    a lintel around a see-through panel (drawn at half the material's
//                    opacity)
//   arch             a castle gateway 9 wide, 7 high and 1 deep, centred, with battlements
//                    and an opening 6 wide and 5 high at the bottom
//   castle_wall      1 wide (x), 1 high (y, from 0), 0.3 deep, battlements on top
//   castle_tower     diameter 1, 2 high from y = 0, battlements and a cone roof
//   castle_gate      1 wide, 1 high from 0, 0.3 deep, an opening 0.5 wide and 0.6 high
//   crown            a band of diameter 0.5 with five spikes, 0.35 high from y = 0
//   arrow            1 long along z (tip at +0.5), shaft, head and feathers
//   figure           a stylised body of head, torso and limbs, 1.9 tall with its feet at
//                    the origin, facing +z (figure_pose.h poses it; it is not one mesh)
// A kind that is not listed draws as a box, with one warning naming it.
#pragma once

#include <algorithm>
#include <cstdint>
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

class MeshLibrary {
public:
    /// The mesh of a kind; the box for a kind that is not known (warned once per kind).
    /// "figure" gives the body in its standing pose.
    [[nodiscard]] static const Mesh& Get(std::string_view kind);
    /// True for the kinds listed above.
    [[nodiscard]] static bool Knows(std::string_view kind);
    /// Every kind, in the order listed above.
    [[nodiscard]] static const std::vector<std::string>& Kinds();
};

}  // namespace engine
