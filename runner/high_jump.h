// A ramp that throws the runner character into a high jump on each new contact.
#pragma once

#include "engine/core/component.h"

class HighJump : public engine::Behaviour {
protected:
    void OnCollisionEnter(const engine::Collision& collision) override;
};
