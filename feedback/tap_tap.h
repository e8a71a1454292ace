// The pulsing hint that asks for taps during the King fight: its outer circle and the
// whole hint grow and snap back for ever, in real time, from the first time it is shown.
#pragma once

#include "engine/core/component.h"
#include "engine/core/type_builder.h"

class Tap_Tap : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> _bigCircle;

    static void Describe(engine::TypeBuilder<Tap_Tap>& t);

protected:
    void Start() override;
};
