// Checks of a mesh's make shared by the engine's and the game's mesh tests.
#pragma once

#include <initializer_list>

#include <gtest/gtest.h>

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

struct MeshSize {
    const char* kind;
    engine::Vector3 min, max;
};

/// Each kind's bounds are the documented ones, within a tolerance for rounded parts.
inline void ExpectSizes(std::initializer_list<MeshSize> sizes) {
    constexpr float kTolerance = 0.03f;
    for (const MeshSize& c : sizes) {
        const engine::Mesh& m = engine::MeshLibrary::Get(c.kind);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(m.boundsMin[axis], c.min[axis], kTolerance) << c.kind << " axis " << axis;
            EXPECT_NEAR(m.boundsMax[axis], c.max[axis], kTolerance) << c.kind << " axis " << axis;
        }
    }
}

}  // namespace test_support
