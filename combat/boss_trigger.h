// The trigger volume across the character's path in front of a boss group. Entering it
// starts the encounter: the run stops, the camera swings into the action-scene framing,
// the nearest boss steps forward and the two counts decide between the kick and the
// fatal boxing approach. The character passes through the bosses it does not fight.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/type_builder.h"
#include "engine/physics/collider.h"

class Boss;
class Player;

class BossTrigger : public engine::Behaviour {
public:
    /// The character that entered the volume; nullptr until then.
    [[nodiscard]] Player* GetPlayer() const;

    static void Describe(engine::TypeBuilder<BossTrigger>& t);

protected:
    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;

private:
    std::vector<engine::Ref<Boss>> _currentBoss;
    engine::Ref<Player> p;
};
