// The archer's arrow, a child of an archer boss: shot up into the sky, it rains eight
// arrows down around the character, and the character dies one second of game time later.
#pragma once

#include "engine/core/component.h"
#include "engine/core/coroutine.h"
#include "engine/core/type_builder.h"

class Arrow : public engine::Behaviour {
public:
    /// Template data: the falling arrow copied over the character.
    engine::Ref<engine::GameObject> _spawnArrows;

    /// The shot: detached from the boss, tilted, rising 20 units in 1 s.
    void ShootArrow();
    /// The rain, when the shot arrives.
    void SpawnArrow();
    /// Waits 1 s of game time, then kills the character (a Player).
    engine::Coroutine CallPlayerDeath(engine::Ref<engine::Object> player);

    static void Describe(engine::TypeBuilder<Arrow>& t);
};
