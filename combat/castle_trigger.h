// The castle's trigger volume. It sits beside the King under one castle object, keeps the
// King switched off until the character enters, and computes the fighting point both walk
// to: world x 0, the King's local y, halfway between the trigger and the King in z.
#pragma once

#include "combat/encounters.h"
#include "engine/core/component.h"
#include "engine/core/type_builder.h"
#include "engine/math/math.h"
#include "engine/physics/collider.h"

class King;
class Player;

class CastleTrigger : public engine::Behaviour, public RunEnd {
public:
    /// The character that entered; nullptr until then.
    [[nodiscard]] Player* GetPlayer() const;
    [[nodiscard]] const engine::Vector3& GetFightingPoint() const { return _fightingPoint; }

    /// Its volume's near side.
    [[nodiscard]] float EndZ() const override;

    static void Describe(engine::TypeBuilder<CastleTrigger>& t);

protected:
    void Awake() override;
    void OnTriggerEnter(engine::Collider& other) override;

private:
    engine::Vector3 _fightingPoint{0.0f};
    engine::Ref<King> _king;
    engine::Ref<Player> _player;
};
