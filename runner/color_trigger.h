// A colour gate: the runner character passing through takes the gate's colour (badge and
// body). The gate stays and works for every later pass.
#pragma once

#include "engine/core/component.h"
#include "engine/core/type_builder.h"
#include "engine/math/math.h"
#include "engine/render/material.h"
#include "runner/count_pieces.h"

class ColorTrigger : public engine::Behaviour, public ColourGate {
public:
    engine::Ref<engine::Material> _material;
    engine::Color _materialColor;

    /// Its box across x, at the box's middle in z.
    [[nodiscard]] bool SpanFor(const RunnerBody& runner, GateSpan& out) const override;

    static void Describe(engine::TypeBuilder<ColorTrigger>& t);

protected:
    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;

private:
    bool _hasColor = false;
};
