// A ramp that throws the runner character into a low jump on each new contact.
#pragma once

#include "engine/core/component.h"

class JumpRamp : public engine::Behaviour {
protected:
    void OnCollisionEnter(const engine::Collision& collision) override;
};
