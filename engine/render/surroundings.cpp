/*
 * Scatters low-poly islands along both sides of a clear strip and keeps the result as a list of
 * mesh, matrix and colour. The first call to pieces() builds that list from the component's fields
 * and the seeded generator, and later calls return it unchanged, so fields must be set before
 * then. The list points at meshes held in function statics, which outlive it. Each random draw
 * shifts the ones after it, so adding, removing or reordering draws changes the scenery for a
 * given seed.
 */
#include "engine/render/surroundings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/type_builder.h"
#include "engine/core/type_registry.h"

namespace engine {
namespace {

constexpr float kIslandSpacing = 32.0f;  // along z, on each side, on average
constexpr Color kLeaves{0.18f, 0.58f, 0.26f, 1.0f};
constexpr Color kLeavesLight{0.36f, 0.70f, 0.24f, 1.0f};
constexpr Color kRock{0.62f, 0.62f, 0.60f, 1.0f};
constexpr Color kSand{0.93f, 0.84f, 0.62f, 1.0f};

// A small deterministic generator: the scenery must not depend on the game's random stream.
class Dice {
public:
    explicit Dice(int seed) : _state(static_cast<std::uint32_t>(seed) * 2654435761u + 12345u) {}
    float Next() {
        _state = _state * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, which a float holds exactly, so the result stays
        // below 1: at most 16777215 / 16777216.
        return static_cast<float>(_state >> 8) / static_cast<float>(1u << 24);
    }
    float Between(float low, float high) { return low + (high - low) * Next(); }

private:
    std::uint32_t _state;
};

// Low-poly shapes, built once: a dome and a bush (diameter 1, centred) and a pine (a
// cone with its base 1 across at y = -0.5 and its tip at 0.5; its base is never seen).
// Scenery is many small things, and a software rasteriser shades every vertex.
const Mesh& Dome() {
    static const Mesh mesh = BuildRoundedMesh(0.0f, 10, 4);
    return mesh;
}
const Mesh& Bush() {
    static const Mesh mesh = BuildRoundedMesh(0.0f, 6, 3);
    return mesh;
}
const Mesh& Pine() {
    static const Mesh mesh = [] {
        constexpr int kSides = 7;
        Mesh m;
        const Vector3 tip{0.0f, 0.5f, 0.0f};
        for (int i = 0; i < kSides; ++i) {
            const float a0 = 6.2831853f * static_cast<float>(i) / kSides;
            const float a1 = 6.2831853f * static_cast<float>(i + 1) / kSides;
            const Vector3 b0{0.5f * std::cos(a0), -0.5f, 0.5f * std::sin(a0)};
            const Vector3 b1{0.5f * std::cos(a1), -0.5f, 0.5f * std::sin(a1)};
            // This order of the cross product points the normal outwards. Each side has its own
            // three vertices, so it shades flat.
            const Vector3 normal = glm::normalize(glm::cross(tip - b0, b1 - b0));
            const auto first = static_cast<std::uint32_t>(m.vertices.size());
            for (const Vector3& p : {b0, tip, b1}) m.vertices.push_back({p, normal});
            m.indices.insert(m.indices.end(), {first, first + 1, first + 2});
        }
        m.ComputeBounds();
        return m;
    }();
    return mesh;
}

Matrix4 Place(const Vector3& at, const Vector3& scale, float turnDegrees = 0.0f) {
    // Applied to a vertex from right to left: scale, turn about the up axis, then move, so the
    // turn never shifts the piece from its place.
    return glm::scale(glm::rotate(glm::translate(Matrix4(1.0f), at), glm::radians(turnDegrees), kUp), scale);
}

}  // namespace

const std::vector<Surroundings::Piece>& Surroundings::pieces() {
    if (_built) return _pieces;
    _built = true;
    Dice dice(seed);
    auto add = [&](const Mesh& mesh, const Matrix4& m, const Color& c) { _pieces.push_back({&mesh, m, c}); };
    // Bounding both the start and the length keeps the loop finite, and keeps z small enough that
    // adding a step still changes the float. A `to` at or before the start gives no islands.
    const float start = std::clamp(from, -kMaxReach, kMaxReach);
    const float end = std::min(to, start + kMaxLength);
    for (int side : {-1, 1}) {
        // Steps run from 19.2 to 44.8, averaging the spacing. Both sides share one generator, so
        // the right side's layout depends on how many draws the left side used.
        for (float z = start + dice.Between(0.0f, kIslandSpacing); z < end;
             z += dice.Between(0.6f, 1.4f) * kIslandSpacing) {
            const float radius = dice.Between(5.0f, 11.0f);
            // Leaves 1 to 14 units between the clear strip and the grassy dome's edge.
            const float x = static_cast<float>(side) * (clearHalfWidth + radius + dice.Between(1.0f, 14.0f));
            const Vector3 centre{x, seaLevel, z};
            // A beach ring under a grassy dome, both mostly under water.
            add(Dome(), Place(centre, {radius * 2.3f, 1.2f, radius * 2.3f}), kSand);
            add(Dome(),
                Place(centre + Vector3(0, 0.3f, 0), {radius * 2.0f, dice.Between(2.5f, 5.0f), radius * 2.0f}),
                landColor);
            // Next() stays below 1, so this gives 1 to 4 trees.
            const int trees = 1 + static_cast<int>(dice.Next() * 4.0f);
            for (int i = 0; i < trees; ++i) {
                const float angle = dice.Between(0.0f, 6.2832f);
                const float out = dice.Between(0.0f, radius * 0.55f);
                // At 0.55 of the radius even the lowest dome still rises about 1.3 above the sea,
                // so a foot at 1.2 is sunk in the grass and doesn't float.
                const Vector3 foot = centre + Vector3(std::cos(angle) * out, 1.2f, std::sin(angle) * out);
                const float height = dice.Between(2.5f, 4.5f);
                if (dice.Next() < 0.4f)
                    add(Bush(), Place(foot + Vector3(0, height * 0.3f, 0), Vector3(height * 0.6f)),
                        kLeavesLight);
                else
                    add(Pine(),
                        Place(foot + Vector3(0, height * 0.5f, 0), {height * 0.45f, height, height * 0.45f}),
                        kLeaves);
            }
            if (dice.Next() < 0.6f) {
                const float angle = dice.Between(0.0f, 6.2832f);
                const Vector3 at =
                    centre + Vector3(std::cos(angle) * radius * 0.7f, 0.6f, std::sin(angle) * radius * 0.7f);
                add(Bush(),
                    Place(at, {dice.Between(1.2f, 2.4f), dice.Between(0.9f, 1.6f), dice.Between(1.2f, 2.4f)},
                          dice.Between(0.0f, 90.0f)),
                    kRock);
            }
        }
    }
    return _pieces;
}

// Exposes the settings by name; the built list and its flag are left out, being derived from them.
void Surroundings::Describe(TypeBuilder<Surroundings>& t) {
    t.Field("seaLevel", &Surroundings::seaLevel)
        .Field("from", &Surroundings::from)
        .Field("to", &Surroundings::to)
        .Field("clearHalfWidth", &Surroundings::clearHalfWidth)
        .Field("seed", &Surroundings::seed)
        .Field("seaColor", &Surroundings::seaColor)
        .Field("landColor", &Surroundings::landColor);
}

void RegisterSurroundingsTypes() { RegisterType<Surroundings, Behaviour>("Surroundings"); }

}  // namespace engine
