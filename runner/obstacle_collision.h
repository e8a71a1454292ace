// The trigger volume of a hazard: every entry of the runner character costs it the
// damage held here, with a soft camera shake and a soft haptic. The owning obstacle hands
// the damage over when it starts; a volume on its own keeps the damage set in the scene.
#pragma once

#include "engine/core/component.h"
#include "engine/core/type_builder.h"
#include "runner/hazard.h"

class ObstacleCollision : public engine::Behaviour, public DamageVolume {
public:
    int _damageAmount = 0;

    void AssignDamageAmount(int damageamount) { _damageAmount = damageamount; }

    /// Where the owning piece says this volume hurts; on its own, where its box is.
    [[nodiscard]] DangerReach Danger(const RunnerBody& runner, DangerArea& out) const override;

    static void Describe(engine::TypeBuilder<ObstacleCollision>& t);

protected:
    void OnTriggerEnter(engine::Collider& other) override;
};
