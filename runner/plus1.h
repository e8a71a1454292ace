// The floating plus-one marker: from its start it pops up to 1.5 times its size while it
// rises one unit and steps -0.8, 0 or 0.8 sideways (0.25 s), then fades to an opacity of
// 0.2 while it shrinks to half size (0.5 s), and removes itself: 0.75 s of game time in
// all, so slow motion stretches it. Its label is found on its own object.
#pragma once

#include "engine/core/component.h"
#include "engine/core/type_builder.h"
#include "engine/math/math.h"
#include "engine/ui/label.h"

class Plus1 : public engine::Behaviour {
public:
    engine::Ref<engine::Label> _text;
    float _alphaValue = 0.0f;
    engine::Color _color;

    /// Begins the fade-out; the rise calls it by name when it ends.
    void Destroy();

    static void Describe(engine::TypeBuilder<Plus1>& t);

protected:
    void Start() override;

private:
    void AlphaValue(float newvalue);
};
