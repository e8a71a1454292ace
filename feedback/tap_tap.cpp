/*
 * Starts two looping scale tweens, one on the optional circle and one on the hint itself, both
 * linear and independent of the time scale.
 */
#include "feedback/tap_tap.h"

#include "engine/core/transform.h"
#include "engine/tween/tween.h"
#include "foundation/i_arg.h"

using KORVEN::IArg;

void Tap_Tap::Start() {
    if (engine::GameObject* circle = _bigCircle.get()) {
        engine::Vector3 grown = circle->transform()->localScale() + engine::Vector3(0.5f);
        engine::Tween::ScaleTo(*circle,
                               engine::Hash(IArg::SCALE, grown, IArg::SPEED, 6.0f, IArg::EASE_TYPE, "linear",
                                            IArg::LOOP_TYPE, "loop", IArg::IGNORE_TIME_SCALE, true));
    }
    // The target is worked out once, from the scale at Start: a hint at 1 grows to 2 on each axis,
    // while a circle at 1 grows to 1.5.
    engine::Vector3 s = transform()->localScale();
    engine::Tween::ScaleTo(
        *gameObject(),
        engine::Hash(IArg::X, s.x + 1.0f, IArg::Y, s.y + 1.0f, IArg::Z, s.z + 1.0f, IArg::SPEED, 6.0f,
                     IArg::EASE_TYPE, "linear", IArg::LOOP_TYPE, "loop", IArg::IGNORE_TIME_SCALE, true));
}

void Tap_Tap::Describe(engine::TypeBuilder<Tap_Tap>& t) { t.Field("_bigCircle", &Tap_Tap::_bigCircle); }
