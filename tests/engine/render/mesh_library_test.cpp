// The program-made meshes: sizes as documented, faces turned outwards, and what an
// unknown kind gets.
#include "engine/render/mesh_library.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"

using namespace engine;

namespace {

// Holds every mesh that MeshLibrary builds to the promises its users draw by. The first test walks
// the library's own list of kinds and compares each triangle's winding with its stored normals, so
// a newly listed kind is covered without an edit here. The second compares bounds with a table
// kept by hand, then looks closer at the saw's rim and the gate's see-through part. The last asks
// for a kind that does not exist and checks the fallback and its log.
TEST(MeshLibrary, EveryKindFacesOutwards) {
    for (const std::string& kind : MeshLibrary::Kinds()) {
        const Mesh& mesh = MeshLibrary::Get(kind);
        ASSERT_FALSE(mesh.indices.empty()) << kind;
        ASSERT_EQ(mesh.indices.size() % 3, 0u) << kind;
        int disagreeing = 0, triangles = 0;
        for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
            const MeshVertex& a = mesh.vertices[mesh.indices[i]];
            const MeshVertex& b = mesh.vertices[mesh.indices[i + 1]];
            const MeshVertex& c = mesh.vertices[mesh.indices[i + 2]];
            // The cross product follows the order of the indices, so swapping two of them flips
            // it; that is how a triangle wound the wrong way shows up.
            const Vector3 face = glm::cross(b.position - a.position, c.position - a.position);
            if (glm::length(face) < 1e-9f) continue;  // a pole's sliver
            ++triangles;
            // The three normals are summed, not averaged, since only the sign of the dot product
            // counts. A face at right angles to its normals gives 0 and is counted as disagreeing
            // too.
            if (glm::dot(face, a.normal + b.normal + c.normal) <= 0.0f) ++disagreeing;
        }
        EXPECT_EQ(disagreeing, 0) << kind << ": " << disagreeing << " of " << triangles
                                  << " triangles turn against their normals";
    }
}

TEST(MeshLibrary, SizesAreTheDocumentedOnes) {
    struct Case {
        const char* kind;
        Vector3 min, max;
    };
    // The origin is part of the promise, not only the size: a gate stands on y = 0 and reaches 3,
    // while a hammer hangs from just under its top, 0.07 above the origin and 1.2 below.
    const Case cases[] = {
        {"box", Vector3(-0.5f), Vector3(0.5f)},
        {"sphere", Vector3(-0.5f), Vector3(0.5f)},
        {"capsule", {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}},
        {"cylinder", {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}},
        {"ramp", Vector3(-0.5f), Vector3(0.5f)},
        {"saw", {-1.0f, -1.0f, -0.09f}, {1.0f, 1.0f, 0.09f}},
        {"hammer", {-0.2f, -1.2f, -0.35f}, {0.2f, 0.07f, 0.35f}},
        {"gate", {-0.5f, 0.0f, -0.2f}, {0.5f, 3.0f, 0.2f}},
        {"arch", {-4.5f, -3.5f, -0.5f}, {4.5f, 4.1f, 0.5f}},
        {"castle_wall", {-0.5f, 0.0f, -0.15f}, {0.5f, 1.0f, 0.15f}},
        {"crown", {-0.25f, 0.0f, -0.25f}, {0.25f, 0.35f, 0.25f}},
        {"arrow", {-0.05f, -0.05f, -0.5f}, {0.05f, 0.05f, 0.5f}},
    };
    constexpr float kTolerance = 0.03f;
    for (const Case& c : cases) {
        const Mesh& m = MeshLibrary::Get(c.kind);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(m.boundsMin[axis], c.min[axis], kTolerance) << c.kind << " axis " << axis;
            EXPECT_NEAR(m.boundsMax[axis], c.max[axis], kTolerance) << c.kind << " axis " << axis;
        }
    }
    // A saw's rim has teeth: its outline goes in and out.
    float nearest = 10.0f, farthest = 0.0f;
    for (const MeshVertex& v : MeshLibrary::Get("saw").vertices) {
        const float r = glm::length(Vector2(v.position.x, v.position.y));
        // Vertices near the axle are left out, or they would make the difference large even for a
        // smooth rim. If no vertex passed, the difference would be 0 - 10 and the check would
        // fail.
        if (r > 0.5f) {
            nearest = std::min(nearest, r);
            farthest = std::max(farthest, r);
        }
    }
    EXPECT_GT(farthest - nearest, 0.1f);
    // A gate's panel is see-through, its frame is not.
    const Mesh& gate = MeshLibrary::Get("gate");
    EXPECT_GT(gate.opaqueIndexCount(), 0u);
    // Strictly between none and all: the gate must have both opaque and see-through triangles.
    EXPECT_LT(gate.opaqueIndexCount(), gate.indices.size());
    EXPECT_LT(gate.seeThroughOpacity, 1.0f);
}

TEST(MeshLibrary, AnUnknownKindDrawsAsABoxWithOneWarning) {
    // Made before the first Get, so that the warning falls inside the capture.
    LogCapture log;
    const Mesh& first = MeshLibrary::Get("teapot");
    const Mesh& again = MeshLibrary::Get("teapot");
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(first.vertices.size(), MeshLibrary::Get("box").vertices.size());
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no mesh of the kind 'teapot'"));
    EXPECT_FALSE(MeshLibrary::Knows("teapot"));
    EXPECT_TRUE(MeshLibrary::Knows("castle_tower"));
}

}  // namespace
