// A boss group on the track: when the level scene is created it fills its spawn points
// with bosses copied from distinct templates of the game controller's list, each with its
// count. The group's trigger (BossTrigger) takes the bosses from here.
#pragma once

#include <vector>

#include "combat/encounters.h"
#include "engine/core/component.h"
#include "engine/core/transform.h"
#include "engine/core/type_builder.h"

namespace KORVEN {
class GameController;
}
class Boss;

class BossSet : public engine::Behaviour, public BossEncounter {
public:
    /// Scene data: one boss stands at each, in this order.
    std::vector<engine::Ref<engine::Transform>> _spawnPoints;
    /// Scene data: entry i is the count of the boss at spawn point i.
    std::vector<int> _bossHealth{0, 0, 0};

    /// The number of spawn points.
    [[nodiscard]] int NumberOfSpawnedBoss() const;
    /// The boss of spawn point i; nullptr (after an error log) outside the spawned list.
    [[nodiscard]] Boss* GetBoss(int i) const;

    [[nodiscard]] float EncounterZ() const override;
    void Fighters(std::vector<Fighter>& out) const override;

    static void Describe(engine::TypeBuilder<BossSet>& t);

protected:
    void Awake() override;

private:
    // Whether every spawn point and every drawn template is usable; logs the first fault.
    bool CanSpawn(const std::vector<int>& templates) const;

    engine::Ref<KORVEN::GameController> _gc;
    std::vector<engine::Ref<Boss>> _currentBoss;
};
