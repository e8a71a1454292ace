// Surroundings: the world around a level's track, as data the renderer draws — a sea
// that reaches the horizon below the track, and islands with trees and rocks on both
// sides of it, spread along the run from a seed (the same seed, the same islands). The
// track itself stays out of it: the strip `clearHalfWidth` either side of x = 0 is kept
// free. The scenery has no colliders and nothing in the game reads it.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/render/mesh_library.h"

namespace engine {

template <class T>
class TypeBuilder;

class Surroundings : public Behaviour {
public:
    /// The longest stretch islands are spread over, and the farthest from the origin it
    /// may begin; a stretch beyond either is cut there, so no value makes the scenery
    /// grow without bound.
    static constexpr float kMaxLength = 10000.0f;
    static constexpr float kMaxReach = 100000.0f;

    float seaLevel = -7.0f;  // the water's height
    float from = -60.0f;     // the stretch along z that islands are spread over
    float to = 420.0f;
    float clearHalfWidth = 11.0f;  // no island nearer the track's middle than this
    int seed = 1;
    Color seaColor{0.16f, 0.55f, 0.78f, 1.0f};
    Color landColor{0.42f, 0.74f, 0.30f, 1.0f};

    /// One piece of scenery: a coarse mesh (scenery is many and small on the screen),
    /// placed in the world.
    struct Piece {
        const Mesh* mesh = nullptr;
        Matrix4 world{1.0f};
        Color color;
    };
    /// The scenery besides the sea, worked out on first use.
    [[nodiscard]] const std::vector<Piece>& pieces();

    static void Describe(TypeBuilder<Surroundings>& t);

private:
    std::vector<Piece> _pieces;
    bool _built = false;
};

void RegisterSurroundingsTypes();

}  // namespace engine
