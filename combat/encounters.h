// The fights on the track as the autopilot's planner sees them: where a boss group's fight
// begins and who stands in it, and where the run ends at the castle.
#pragma once

#include <vector>

/// A boss standing ready: where, and the count it takes to beat it.
struct Fighter {
    float x = 0.0f, z = 0.0f;
    int count = 0;
};

class BossEncounter {
public:
    virtual ~BossEncounter() = default;
    /// Where the runner meets the fight (its trigger's near side).
    [[nodiscard]] virtual float EncounterZ() const = 0;
    /// The bosses still standing, in spawn order; asked again as the fight goes.
    virtual void Fighters(std::vector<Fighter>& out) const = 0;
};

class RunEnd {
public:
    virtual ~RunEnd() = default;
    /// Where the run ends and the last fight begins.
    [[nodiscard]] virtual float EndZ() const = 0;
};
