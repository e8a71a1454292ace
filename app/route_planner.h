// The autopilot's look ahead: reads the level's track components (standing characters,
// colour gates, obstacles, ramps, gaps in the ground, boss groups, the castle) and picks,
// lane by lane, the route that keeps the runner alive and brings the largest count to the
// castle. It only reads the scene; the bot steers along the route through the touch pad.
//
// The model: the runner passes each "row" (a z where something happens) at one lane of
// the track; between rows it can move sideways at most its sideways speed over its
// forward speed per unit run. A row's effects follow the game's rules (colour match +,
// mismatch -, obstacle damage, a kick that costs the boss's count, death when the count
// runs out), taking the worse outcome where a lane is too close to an edge to be sure.
// Hazards say themselves where they hurt (runner/hazard.h): a strip, a round, or a
// round sliding across; sliding ones are predicted from their observed slide.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "combat/encounters.h"
#include "engine/core/object.h"
#include "engine/math/math.h"

namespace engine {
class Transform;
class GameObject;
}  // namespace engine
class DamageVolume;

namespace crownrun {

struct RunnerState {
    engine::Vector3 position{0.0f};
    float count = 0.0f;
    engine::Color colour;
    float forwardSpeed = 0.0f;
    float horizontalSpeed = 0.0f;
};

class RoutePlanner {
public:
    /// Collects the track components of the loaded level scenes.
    void Survey();
    /// Follows moving blades; call every frame.
    void Observe(double gameTime);
    /// Looks ahead from the runner and keeps the best route found.
    void Plan(const RunnerState& runner);
    /// The x the runner should head for at `z`: that of the route's next point, or the
    /// current x when the route is empty or passed.
    [[nodiscard]] float TargetX(float z, float currentX) const;

    /// False when the last plan found no route that lives through the look ahead: the
    /// route then goes on as long as it can.
    [[nodiscard]] bool wayThrough() const { return _wayThrough; }
    /// Damage volumes the last survey could not place: nothing owning them says where
    /// they hurt, so the route ignores them.
    [[nodiscard]] const std::vector<const DamageVolume*>& unplaced() const { return _unplaced; }

    /// Lanes the planner considers, in track units.
    static constexpr float kLaneStep = 0.5f;
    static constexpr float kHalfWidth = 4.0f;

private:
    struct Pickup {
        engine::Ref<engine::GameObject> object;
        float x, z, reach;
        engine::Color colour;
        int amount;
    };
    struct Gate {
        float x0, x1, z;
        engine::Color colour;
    };
    struct Band {  // an obstacle that stays where it is: a band of x over a stretch of z
        float x0, x1, z0, z1;
        int damage;
    };
    struct Barrel {
        float x, z, radius;
        int damage;
    };
    struct Blade {
        engine::Ref<engine::Transform> blade;
        float amplitude, z, radius;
        int damage;
        float legSeconds;
        float lastX = 0.0f;
        double lastTime = -1.0;
        float direction = 0.0f;
    };
    struct Ramp {
        float x0, x1, z;
        float flight;
    };
    struct Ground {
        float x0, x1, z0, z1;
    };
    struct BossSpot {
        float x, z;
        int health;
    };
    struct BossGroup {
        float z;  // where the trigger begins
        std::vector<BossSpot> bosses;
        engine::Ref<engine::GameObject> set;
    };

    struct Row {
        float z = 0.0f;
        std::vector<int> pickups, gates, ramps;
        std::vector<std::array<float, 3>> bands;  // x0, x1, damage
        int bossGroup = -1;
        bool castle = false;
        bool checkGround = false;
    };
    /// Fills the first rows of _rows, in order of z, and returns how many.
    std::size_t BuildRows(const RunnerState& runner, float horizon);
    [[nodiscard]] float PredictBladeX(const Blade& b, double seconds) const;
    [[nodiscard]] bool OnGround(float x, float z) const;
    /// Whether some lane has no ground at `z`; kept per whole unit of z, since the ground
    /// never moves.
    [[nodiscard]] bool GapAcross(float z) const;
    void RefreshBosses();

    std::vector<Pickup> _pickups;
    std::vector<Gate> _gates;
    std::vector<Band> _bands;
    std::vector<Barrel> _barrels;
    std::vector<Blade> _blades;
    std::vector<Ramp> _ramps;
    std::vector<const DamageVolume*> _unplaced;
    std::vector<Ground> _ground;
    std::vector<bool> _gaps;            // GapAcross at whole z from _gapsFrom; beyond them no ground
    std::vector<std::size_t> _nextGap;  // for each of _gaps, the first gap at or after it
    long long _gapsFrom = 0;
    std::vector<BossGroup> _bossGroups;
    std::vector<engine::Vector2> _route;  // (z, x) of each row on the chosen route
    // Kept between plans for their storage only: a plan starts them afresh.
    std::vector<Row> _found;  // rows as found, in no order
    std::vector<Row> _rows;   // the rows of the look ahead, in order of z
    std::vector<std::size_t> _order;
    std::vector<float> _best;             // the look ahead's best count for each state,
    std::vector<int> _from;               // the state it came from,
    std::vector<std::uint64_t> _reached;  // and whether it was reached at all
    std::vector<engine::Color> _colours;
    std::vector<Fighter> _fighters;
    float _castleZ = 0.0f;
    bool _hasCastle = false;
    bool _wayThrough = true;
};

}  // namespace crownrun
