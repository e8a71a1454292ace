// A piece that throws the runner into the air on contact, as the autopilot's planner
// sees it: how far along the track the runner flies before it can touch anything again.
#pragma once

class Launcher {
public:
    virtual ~Launcher() = default;
    /// Track units from the launch to the landing.
    [[nodiscard]] virtual float FlightLength() const = 0;
};
