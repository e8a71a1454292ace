// The engine's primitive meshes: sizes as documented, faces turned outwards, what an
// unknown kind gets, and kinds registered from outside.
#include "engine/render/mesh_library.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "support/mesh_checks.h"

using namespace engine;

namespace {

TEST(MeshLibrary, EveryKindFacesOutwards) {
    for (const std::string& kind : MeshLibrary::Kinds()) {
        const Mesh& mesh = MeshLibrary::Get(kind);
        ASSERT_FALSE(mesh.indices.empty()) << kind;
        // Indices come in threes, one triple per triangle, so a remainder would mean a truncated
        // last triangle.
        ASSERT_EQ(mesh.indices.size() % 3, 0u) << kind;
        int triangles = 0;
        const int disagreeing = test_support::TrianglesAgainstNormals(mesh, &triangles);
        EXPECT_EQ(disagreeing, 0) << kind << ": " << disagreeing << " of " << triangles
                                  << " triangles turn against their normals";
    }
}

TEST(MeshLibrary, SizesAreTheDocumentedOnes) {
    test_support::ExpectSizes({
        {"box", Vector3(-0.5f), Vector3(0.5f)},
        {"sphere", Vector3(-0.5f), Vector3(0.5f)},
        {"capsule", {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}},
        {"cylinder", {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}},
        {"ramp", Vector3(-0.5f), Vector3(0.5f)},
    });
}

TEST(MeshLibrary, AnUnknownKindDrawsAsABoxWithOneWarning) {
    // The capture has to exist before the first request for this name, as the single warning is
    // expected from that request and the repeat must stay silent.
    LogCapture log;
    const Mesh& first = MeshLibrary::Get("teapot");
    const Mesh& again = MeshLibrary::Get("teapot");
    // Addresses are compared, not contents: both requests must give the very same mesh object.
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(first.vertices.size(), MeshLibrary::Get("box").vertices.size());
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no mesh of the kind 'teapot'"));
    EXPECT_FALSE(MeshLibrary::Knows("teapot"));
    EXPECT_TRUE(MeshLibrary::Knows("cone"));
}

TEST(MeshLibrary, AKindRegisteredFromOutsideIsBuiltOnFirstUseAndCannotBeTakenTwice) {
    int builds = 0;
    // The builder refers to a local counter, so it has to run before this test ends; the requests
    // below see to that.
    ASSERT_TRUE(MeshLibrary::Register("test_wedge", [&builds] {
        ++builds;
        // A copy, so the scaling leaves the library's own ramp as it was.
        Mesh m = MeshLibrary::Get("ramp");
        // The ramp's top at 0.5 moves to 1.0, but the copied bounds still say 0.5 until they are
        // worked out afresh.
        for (MeshVertex& v : m.vertices) v.position *= 2.0f;
        return m;
    }));
    EXPECT_TRUE(MeshLibrary::Knows("test_wedge"));
    EXPECT_EQ(builds, 0);
    const Mesh& wedge = MeshLibrary::Get("test_wedge");
    (void)MeshLibrary::Get("test_wedge");
    EXPECT_EQ(builds, 1);
    EXPECT_NEAR(wedge.boundsMax.y, 1.0f, 1e-5f) << "its bounds come from its own vertices";
    LogCapture log;
    // An empty mesh makes a takeover visible: the box would then have 0 vertices instead of 24.
    EXPECT_FALSE(MeshLibrary::Register("box", [] { return Mesh{}; }));
    EXPECT_FALSE(MeshLibrary::Register("test_wedge", [] { return Mesh{}; }));
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
    EXPECT_EQ(MeshLibrary::Get("box").vertices.size(), 24u) << "the first definition stays";
}

}  // namespace
