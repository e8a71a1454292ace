// The pieces that change the runner's count or colour as it passes, as the autopilot's
// planner sees them: where they are and what they do, so it needs to know no class.
#pragma once

#include "engine/math/math.h"
#include "runner/hazard.h"

/// A standing character: touched within `reach` of (x, z), it adds `amount` when its
/// colour is the runner's and takes it away otherwise.
struct PickupSpot {
    float x = 0.0f, z = 0.0f, reach = 0.0f;
    engine::Color colour;
    int amount = 0;
};

class CountPickup {
public:
    virtual ~CountPickup() = default;
    [[nodiscard]] virtual PickupSpot SpotFor(const RunnerBody& runner) const = 0;
};

/// A colour gate: passing between x0 and x1 at z gives the runner `colour`.
struct GateSpan {
    float x0 = 0.0f, x1 = 0.0f, z = 0.0f;
    engine::Color colour;
};

class ColourGate {
public:
    virtual ~ColourGate() = default;
    /// False when the gate has no colour or no volume to pass through.
    [[nodiscard]] virtual bool SpanFor(const RunnerBody& runner, GateSpan& out) const = 0;
};
