// The game's own meshes, registered beside the engine's primitives: every kind a content
// file may name is known, faces turn outwards, sizes are the documented ones, and the
// shapes a player tells pieces apart by (a saw's teeth, a gate's see-through panel).
#include "foundation/game_meshes.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "engine/render/mesh_library.h"
#include "support/mesh_checks.h"

using namespace engine;

namespace {

TEST(GameMeshes, EveryKindIsKnownAndFacesOutwards) {
    KORVEN::RegisterGameMeshes();
    KORVEN::RegisterGameMeshes();  // a second call adds nothing and complains of nothing
    for (const char* kind : {"barrel", "saw", "disc", "hammer", "gate", "arch", "castle_wall", "castle_tower",
                             "castle_gate", "crown", "arrow"}) {
        ASSERT_TRUE(MeshLibrary::Knows(kind)) << kind;
        const Mesh& mesh = MeshLibrary::Get(kind);
        ASSERT_FALSE(mesh.indices.empty()) << kind;
        int triangles = 0;
        EXPECT_EQ(test_support::TrianglesAgainstNormals(mesh, &triangles), 0) << kind << " of " << triangles;
    }
}

TEST(GameMeshes, SizesAreTheDocumentedOnes) {
    KORVEN::RegisterGameMeshes();
    test_support::ExpectSizes({
        {"saw", {-1.0f, -1.0f, -0.09f}, {1.0f, 1.0f, 0.09f}},
        {"hammer", {-0.2f, -1.2f, -0.35f}, {0.2f, 0.07f, 0.35f}},
        {"gate", {-0.5f, 0.0f, -0.2f}, {0.5f, 3.0f, 0.2f}},
        {"arch", {-4.5f, -3.5f, -0.5f}, {4.5f, 4.1f, 0.5f}},
        {"castle_wall", {-0.5f, 0.0f, -0.15f}, {0.5f, 1.0f, 0.15f}},
        {"crown", {-0.25f, 0.0f, -0.25f}, {0.25f, 0.35f, 0.25f}},
        {"arrow", {-0.05f, -0.05f, -0.5f}, {0.05f, 0.05f, 0.5f}},
    });
    // A saw's rim has teeth: its outline goes in and out.
    float nearest = 10.0f, farthest = 0.0f;
    for (const MeshVertex& v : MeshLibrary::Get("saw").vertices) {
        const float r = glm::length(Vector2(v.position.x, v.position.y));
        if (r > 0.5f) {
            nearest = std::min(nearest, r);
            farthest = std::max(farthest, r);
        }
    }
    EXPECT_GT(farthest - nearest, 0.1f);
    // A gate's panel is see-through, its frame is not.
    const Mesh& gate = MeshLibrary::Get("gate");
    EXPECT_GT(gate.opaqueIndexCount(), 0u);
    EXPECT_LT(gate.opaqueIndexCount(), gate.indices.size());
    EXPECT_LT(gate.seeThroughOpacity, 1.0f);
}

}  // namespace
