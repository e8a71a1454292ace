// A standing character on the track: touched by the runner, it adds its amount to the
// runner's count when their colours match and takes it away when they do not, bursts in
// its own colour and is removed.
#pragma once

#include "engine/core/component.h"
#include "engine/core/type_builder.h"
#include "engine/math/math.h"

class InActive : public engine::Behaviour {
public:
    int _damageORRepairAmount = 5;
    engine::Color _color;

    static void Describe(engine::TypeBuilder<InActive>& t);

protected:
    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;
};
