// Checks of a mesh's make shared by the engine's and the game's mesh tests.
#pragma once

#include "engine/render/mesh_library.h"

namespace test_support {

/// Triangles whose winding turns against their vertices' normals (slivers skipped).
inline int TrianglesAgainstNormals(const engine::Mesh& mesh, int* triangles = nullptr) {
    int disagreeing = 0, counted = 0;
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const engine::MeshVertex& a = mesh.vertices[mesh.indices[i]];
        const engine::MeshVertex& b = mesh.vertices[mesh.indices[i + 1]];
        const engine::MeshVertex& c = mesh.vertices[mesh.indices[i + 2]];
        const engine::Vector3 face = glm::cross(b.position - a.position, c.position - a.position);
        if (glm::length(face) < 1e-9f) continue;  // a pole's sliver
        ++counted;
        if (glm::dot(face, a.normal + b.normal + c.normal) <= 0.0f) ++disagreeing;
    }
    if (triangles) *triangles = counted;
    return disagreeing;
}

}  // namespace test_support
