// A ramp that throws the runner character into a high jump on each new contact.
#pragma once

#include "engine/core/component.h"
#include "runner/launcher.h"

class HighJump : public engine::Behaviour, public Launcher {
public:
    /// Measured on the runner: a high jump lifts the runner by 20 units a second, with a pull down early in
    /// its clip.
    static constexpr float kFlightLength = 17.0f;
    [[nodiscard]] float FlightLength() const override { return kFlightLength; }

protected:
    void OnCollisionEnter(const engine::Collision& collision) override;
};
