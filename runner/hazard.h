// What a track piece that hurts tells about itself, so the autopilot's planner can steer
// around kinds it has never heard of: where it can hurt a runner over time, as one of a
// few general shapes swept over the track. A damage volume asks the piece that owns it
// (the first Hazard above it); a volume no piece owns hurts where its own box is.
#pragma once

#include "engine/core/object.h"
#include "engine/math/math.h"

namespace engine {
class BoxCollider;
class GameObject;
class Transform;
}  // namespace engine

/// Largest damage a hazard may deal: as large as the largest count a runner may hold.
inline constexpr float kMostDamage = 1000000.0f;

/// The runner as the planner counts it: how wide, how tall, and how far from an edge a
/// touch or a miss is sure.
struct RunnerBody {
    float radius = 0.0f;
    float height = 0.0f;
    float margin = 0.0f;
};

/// Where a hazard can hurt, already grown by the runner's radius.
struct DangerArea {
    enum class Shape {
        Strip,    // x0..x1 over z0..z1, all the time
        Round,    // within `radius` of (x, z), all the time
        Sliding,  // within `radius` of a point at z sliding evenly between -amplitude and
                  // amplitude, `legSeconds` each way; `mover` is watched for where it is
    };
    Shape shape = Shape::Strip;
    float x0 = 0.0f, x1 = 0.0f, z0 = 0.0f, z1 = 0.0f;
    float x = 0.0f, z = 0.0f, radius = 0.0f;
    engine::Ref<engine::Transform> mover;
    float amplitude = 0.0f;
    float legSeconds = 0.0f;
    float firstDirection = 0.0f;  // +1 or -1: the way the first slide goes
    int damage = 0;
};

/// Whether a volume hurts somewhere the planner can see.
enum class DangerReach {
    Somewhere,  // `out` says where
    Nowhere,    // it cannot reach a runner on the track (below the ground, say)
    Unknown,    // its shape is one nothing here can place
};

/// A track piece that owns damage volumes below it and moves them.
class Hazard {
public:
    virtual ~Hazard() = default;
    /// Where `volume`, a damage volume below this piece, can hurt `runner`.
    [[nodiscard]] virtual DangerReach DangerOf(const engine::GameObject& volume, const RunnerBody& runner,
                                               DangerArea& out) const = 0;
};

/// A volume that costs the runner its damage on entry.
class DamageVolume {
public:
    virtual ~DamageVolume() = default;
    [[nodiscard]] virtual DangerReach Danger(const RunnerBody& runner, DangerArea& out) const = 0;
};

/// Where the capsule collider on `volume` can hurt while its object swings about its z
/// axis from `fromAngle` to `toAngle` degrees (fromAngle below toAngle), swept in steps of
/// 5: a strip over every x it reaches below the runner's head, as deep as the capsule. A
/// swinging hazard's DangerOf is this call; Unknown without a capsule.
[[nodiscard]] DangerReach SwingDanger(const engine::GameObject& volume, const RunnerBody& runner,
                                      float fromAngle, float toAngle, int damage, DangerArea& out);

/// A box collider's corners in world space, as a box along the axes.
struct WorldBounds {
    engine::Vector3 min;
    engine::Vector3 max;
};
[[nodiscard]] WorldBounds BoundsOf(const engine::BoxCollider& box);

/// The largest of |x|, |y|, |z|: how much a scale grows a radius at most.
[[nodiscard]] float MaxAbs(const engine::Vector3& v);
