/*
 * Builds the game's props in code from simple solids and registers each builder by name with
 * MeshLibrary. Every builder fills a fresh Mesh and returns it by value, so builders share no
 * state. Cylinders and cones are made along y; parts that must lie along z are built in a separate
 * mesh, turned 90 degrees about x and appended. RegisterGameMeshes is the only entry point from
 * outside.
 */
#include "foundation/game_meshes.h"

#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/mesh_library.h"

namespace KORVEN {
namespace {

using namespace engine;
using namespace engine::mesh_parts;

Mesh Barrel() {
    Mesh m;
    std::vector<Vector2> profile;
    constexpr int kSteps = 8;
    for (int i = 0; i <= kSteps; ++i) {
        float y = -1.0f + 2.0f * static_cast<float>(i) / kSteps;
        // The radius swells from 0.44 at both ends (y = -1 and 1) to 0.5 at the middle. The end
        // discs use the same 0.44, so changing one without the other opens a gap at the rim.
        profile.push_back({0.44f + 0.06f * std::cos(y * kPi * 0.5f), y});
    }
    AddLathe(m, profile, kRoundSegments);
    AddDisc(m, -1.0f, 0.44f, false, kRoundSegments);
    AddDisc(m, 1.0f, 0.44f, true, kRoundSegments);
    // The two hoops have radius 0.505, just over the barrel's widest 0.5, so they stand clear of
    // the staves.
    for (float y : {-0.6f, 0.6f}) AddLathe(m, {{0.505f, y - 0.06f}, {0.505f, y + 0.06f}}, kRoundSegments);
    return m;
}

Mesh Saw() {
    Mesh m;
    constexpr int kTeeth = 24;
    constexpr float kTip = 1.0f, kRoot = 0.86f, kHalfThickness = 0.05f;
    std::vector<Vector2> outline;
    for (int k = 0; k < kTeeth; ++k) {
        float step = 2.0f * kPi / kTeeth;
        float a = step * static_cast<float>(k);
        outline.push_back({kRoot * std::cos(a), kRoot * std::sin(a)});
        // Each tooth spans 15 degrees: the edge climbs from root to tip over 12 and drops to the
        // next root over the last 3, which gives the teeth their slant.
        outline.push_back({kTip * std::cos(a + step * 0.8f), kTip * std::sin(a + step * 0.8f)});
    }
    const auto n = outline.size();
    for (std::size_t k = 0; k < n; ++k) {
        Vector2 p = outline[k], q = outline[(k + 1) % n];
        Vector3 back{0, 0, kHalfThickness}, front{0, 0, -kHalfThickness};
        AddTriangle(m, {back, kForward}, {Vector3(p, kHalfThickness), kForward},
                    {Vector3(q, kHalfThickness), kForward});
        // The points run in the opposite order to the other face, because this face looks the
        // opposite way.
        AddTriangle(m, {front, -kForward}, {Vector3(q, -kHalfThickness), -kForward},
                    {Vector3(p, -kHalfThickness), -kForward});
        Vector2 e = q - p;
        // The outline runs counterclockwise, so turning an edge (x, y) into (y, -x) points away
        // from the centre: an edge going up on the right side, (0, 1), gives (1, 0).
        Vector3 out = glm::normalize(Vector3(e.y, -e.x, 0.0f));
        AddFlat(m,
                {Vector3(p, -kHalfThickness), Vector3(q, -kHalfThickness), Vector3(q, kHalfThickness),
                 Vector3(p, kHalfThickness)},
                out);
    }
    Mesh hub;
    AddCylinder(hub, 0.18f, -0.09f, 0.09f);
    // Turned onto the saw's axis, the hub reaches 0.09 to each side and so sticks out 0.04 beyond
    // each face.
    m.Append(hub, Placed(Vector3(0.0f), AngleAxis(90.0f, kRight)));
    return m;
}

Mesh Hammer() {
    Mesh m;
    // The handle hangs down from the origin and the head sits at y = -1, so rotating the object
    // swings the head about the handle's top end.
    AddCylinder(m, 0.04f, -1.0f, 0.0f);
    AddRounded(m, 0.07f, 0.0f, 0.0f);
    Mesh head;
    AddCylinder(head, 0.2f, -0.35f, 0.35f);
    m.Append(head, Placed({0.0f, -1.0f, 0.0f}, AngleAxis(90.0f, kRight)));
    return m;
}

void AddBattlements(Mesh& m, float width, float top, float depth) {
    constexpr int kMerlons = 3;
    // Three merlons and the two gaps between them share the width equally. A width of 1 gives
    // merlons of 0.2 centred at -0.4, 0 and 0.4, flush with both ends.
    const float merlon = width / (2.0f * kMerlons - 1.0f);
    for (int i = 0; i < kMerlons; ++i) {
        float x = -width * 0.5f + merlon * (2.0f * static_cast<float>(i) + 0.5f);
        AddBox(m, {x, top + 0.075f, 0.0f}, {merlon, 0.15f, depth});
    }
}

Mesh CastleWall() {
    Mesh m;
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
        // The blocks are placed around the rim but not turned with it; all stay aligned to the x
        // and z axes.
        AddBox(m, {0.43f * std::cos(a), 1.625f, 0.43f * std::sin(a)}, {0.16f, 0.15f, 0.16f});
    }
    AddCone(m, 0.42f, 1.55f, 2.0f);
    return m;
}

Mesh CastleGate() {
    Mesh m;
    AddBox(m, {-0.375f, 0.425f, 0.0f}, {0.25f, 0.85f, 0.3f});
    AddBox(m, {0.375f, 0.425f, 0.0f}, {0.25f, 0.85f, 0.3f});
    // The lintel spans y 0.6 to 0.85, leaving an opening 0.5 wide and 0.6 high. The outer size
    // matches CastleWall, so the two line up side by side.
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
        // Spikes start at 0.14, slightly inside the band that ends at 0.15, so no seam shows
        // between them.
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
    // Marks where the see-through part of the index list begins. The panel must be added after
    // this and the solid posts and lintel before it, or the wrong boxes turn translucent.
    m.seeThroughFrom = m.indices.size();
    m.seeThroughOpacity = 0.45f;
    AddBox(m, {0.0f, (kHeight - kLintel) * 0.5f, 0.0f}, {1.0f - 2.0f * kPost, kHeight - kLintel, 0.04f});
    return m;
}

Mesh Arch() {
    Mesh m;
    constexpr float kWidth = 9.0f, kHeight = 7.0f, kDepth = 1.0f, kOpening = 6.0f, kOpeningHeight = 5.0f;
    // The arch is centred on the origin in height, unlike the castle pieces that stand on y = 0.
    // Its piers are (9 - 6) / 2 = 1.5 wide, and its foot is at -3.5.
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
    // This turn carries +y to +z, so the head's tip ends at z = 0.5 and the crossed fins sit near
    // the tail at -0.42.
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

}  // namespace

void RegisterGameMeshes() {
    // Makes repeated calls harmless: only the first registers anything.
    static bool done = false;
    if (done) return;
    done = true;
    MeshLibrary::Register("barrel", Barrel);
    MeshLibrary::Register("saw", Saw);
    // A second name for the same builder, so a change to Saw alters both meshes.
    MeshLibrary::Register("disc", Saw);
    MeshLibrary::Register("hammer", Hammer);
    MeshLibrary::Register("gate", Gate);
    MeshLibrary::Register("arch", Arch);
    MeshLibrary::Register("castle_wall", CastleWall);
    MeshLibrary::Register("castle_tower", CastleTower);
    MeshLibrary::Register("castle_gate", CastleGate);
    MeshLibrary::Register("crown", Crown);
    MeshLibrary::Register("arrow", Arrow);
}

}  // namespace KORVEN
