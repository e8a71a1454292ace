// A saw disc: its blade (the object of the first trigger volume below the disc) spins
// once about its own z axis every 1.3 s and slides between its start x and the mirrored
// x across the track's middle, 2 s each way. The slide is a chain of tweens whose
// callbacks come back here by name.
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/type_builder.h"

class Disc : public engine::Behaviour {
public:
    float _initialPos = 0.0f;
    engine::Ref<engine::GameObject> _sawBlade;
    int _damageAmount = 0;

    void Rotation();
    void Move();
    void Return();

    static void Describe(engine::TypeBuilder<Disc>& t);

protected:
    void Start() override;

private:
    void SlideTo(float x, const char* then);
};
