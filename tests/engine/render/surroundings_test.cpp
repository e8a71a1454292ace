// Surroundings: the islands a level's seed places keep off the track, stay the same for a
// seed and change with it.
#include "engine/render/surroundings.h"

#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/render/mesh_library.h"

using namespace engine;

namespace {

// How near the track's middle (x = 0) any part of a piece comes.
float NearestToTheTrack(const Surroundings::Piece& piece) {
    // The pointer is followed unchecked, so the caller asserts it non-null first. A mesh without
    // vertices would return the starting 1e9.
    const Mesh& mesh = *piece.mesh;
    float nearest = 1e9f;
    for (const MeshVertex& v : mesh.vertices) {
        // A w of 1 makes the matrix's translation count, so p is where the vertex stands in the
        // world.
        const Vector3 p = Vector3(piece.world * Vector4(v.position, 1.0f));
        nearest = std::min(nearest, std::abs(p.x));
    }
    return nearest;
}

TEST(Surroundings, IslandsLineBothSidesOfTheRunAndKeepOffTheTrack) {
    World world;
    Scene& scene = world.CreateScene("Level");
    auto* around = GameObject::Create("Surroundings", scene)->AddComponent<Surroundings>();
    // The seed is set before pieces() is first asked for, here and in the next test.
    around->seed = 4;
    const auto& pieces = around->pieces();
    ASSERT_GT(pieces.size(), 20u);
    int left = 0, right = 0;
    for (const Surroundings::Piece& piece : pieces) {
        ASSERT_NE(piece.mesh, nullptr);
        ASSERT_FALSE(piece.mesh->indices.empty());
        EXPECT_GE(NearestToTheTrack(piece), around->clearHalfWidth);
        // Column 3 of the matrix is its translation: the piece's origin, which may lie up to 30
        // units beyond either end of the run.
        const float x = piece.world[3].x, z = piece.world[3].z;
        EXPECT_GE(z, around->from - 30.0f);
        EXPECT_LE(z, around->to + 30.0f);
        (x < 0.0f ? left : right)++;
    }
    EXPECT_GT(left, 10);
    EXPECT_GT(right, 10);
}

TEST(Surroundings, TheSameSeedGivesTheSameIslandsAndAnotherSeedOthers) {
    World world;
    Scene& scene = world.CreateScene("Level");
    auto make = [&](int seed) {
        auto* s = GameObject::Create("Surroundings", scene)->AddComponent<Surroundings>();
        s->seed = seed;
        return s;
    };
    const auto& a = make(2)->pieces();
    const auto& b = make(2)->pieces();
    const auto& c = make(3)->pieces();
    // Equal sizes are asserted first because the loop indexes b with a's range.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].world, b[i].world);
    // A different count is enough; the first placements are compared when the counts agree.
    EXPECT_FALSE(a.size() == c.size() && a.front().world == c.front().world);
}

// A stretch from a content file that would reach a billion units (tens of gigabytes of
// scenery) is cut at the longest one drawn; one far from the origin starts at its edge.
TEST(Surroundings, NoStretchGrowsTheSceneryBeyondTheLongestOne) {
    World world;
    Scene& scene = world.CreateScene("Level");
    struct Case {
        float from, to;
    };
    const Case cases[] = {{-60.0f, 1e9f}, {-1e30f, 1e30f}, {1e30f, 2e30f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        auto* around = GameObject::Create("Surroundings", scene)->AddComponent<Surroundings>();
        around->from = c.from;
        around->to = c.to;
        const auto& pieces = around->pieces();
        ASSERT_FALSE(pieces.empty());
        float nearest = 1e38f, farthest = -1e38f;
        for (const auto& piece : pieces) {
            nearest = std::min(nearest, piece.world[3].z);
            farthest = std::max(farthest, piece.world[3].z);
        }
        EXPECT_LE(farthest - nearest, Surroundings::kMaxLength + 50.0f);
        EXPECT_LE(std::abs(nearest), Surroundings::kMaxReach + Surroundings::kMaxLength);
        // About a thousand pieces for ten thousand units.
        EXPECT_LT(pieces.size(), 5000u);
    }
}

}  // namespace
