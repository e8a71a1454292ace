// A ramp that throws the runner character into a low jump on each new contact.
#pragma once

#include "engine/core/component.h"
#include "runner/launcher.h"

class JumpRamp : public engine::Behaviour, public Launcher {
public:
    /// Measured on the runner: a low jump lifts the runner by 6 units a second.
    static constexpr float kFlightLength = 8.5f;
    [[nodiscard]] float FlightLength() const override { return kFlightLength; }

protected:
    void OnCollisionEnter(const engine::Collision& collision) override;
};
