// A rolling barrel: turns once about its own y axis every 1.3 s for as long as the level
// lives, and hands its damage to the first trigger volume below it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/type_builder.h"

class Barrel : public engine::Behaviour {
public:
    int _damageAmount = 0;

    static void Describe(engine::TypeBuilder<Barrel>& t);

protected:
    void Start() override;
};
