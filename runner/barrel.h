// A rolling barrel: turns once about its own y axis every 1.3 s for as long as the level
// lives, and hands its damage to the first trigger volume below it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/type_builder.h"
#include "runner/hazard.h"

class Barrel : public engine::Behaviour, public Hazard {
public:
    int _damageAmount = 0;

    /// As it turns, anywhere within its volume's half diagonal of its middle.
    [[nodiscard]] DangerReach DangerOf(const engine::GameObject& volume, const RunnerBody& runner,
                                       DangerArea& out) const override;

    static void Describe(engine::TypeBuilder<Barrel>& t);

protected:
    void Start() override;
};
