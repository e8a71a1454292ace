/*
 * Runs the marker's short life as a chain of tweens linked by method names. Start caches the
 * label's colour and launches the pop and the rise; the end of the rise calls Destroy, whose fade
 * feeds AlphaValue on each update. Both names must stay registered in Describe for the chain to
 * continue.
 */
#include "runner/plus1.h"

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/tween/tween.h"
#include "foundation/i_arg.h"

using engine::Hash;
using KORVEN::IArg;

void Plus1::Start() {
    _text = engine::Ref<engine::Label>(GetComponent<engine::Label>());
    engine::Label* label = _text.get();
    if (!label) {
        engine::Log::Error("Plus1: there is no label on the marker's object; the marker stays as it is.");
        // No tween has started yet, so Destroy is not reached from here and the object is not
        // removed.
        return;
    }
    engine::Color c = label->color();
    _alphaValue = c.a;
    _color = c;
    engine::GameObject& self = *gameObject();
    engine::Tween::ScaleTo(self, Hash(IArg::SCALE, engine::Vector3(1.5f), IArg::TIME, 0.25f, IArg::EASE_TYPE,
                                      engine::EaseType::Linear));
    // -1, 0 or 1, evenly.
    int side = engine::Random::Range(-1, 2);
    engine::Tween::MoveBy(self,
                          Hash(IArg::Y, 1.0f, IArg::X, static_cast<float>(side) * 0.8f, IArg::TIME, 0.25f,
                               IArg::EASE_TYPE, engine::EaseType::Linear, IArg::ON_COMPLETE, "Destroy"));
}

void Plus1::Destroy() {
    engine::GameObject& self = *gameObject();
    engine::Tween::ValueTo(self,
                           Hash(IArg::FROM, _alphaValue, IArg::TO, 0.2f, IArg::TIME, 0.5f, IArg::EASE_TYPE,
                                engine::EaseType::Linear, IArg::ON_UPDATE, "AlphaValue"));
    engine::Tween::ScaleTo(self, Hash(IArg::SCALE, engine::Vector3(0.5f), IArg::TIME, 0.5f, IArg::EASE_TYPE,
                                      engine::EaseType::Linear));
    // The delay equals the length of the fade and the shrink, so both can finish first.
    engine::Destroy(&self, 0.5f);
}

void Plus1::AlphaValue(float newvalue) {
    _alphaValue = newvalue;
    // Only the opacity changes; red, green and blue stay as Start read them.
    _color.a = newvalue;
    if (engine::Label* label = _text.get()) label->SetColor(_color);
}

void Plus1::Describe(engine::TypeBuilder<Plus1>& t) {
    t.Method("Destroy", &Plus1::Destroy).Method("AlphaValue", &Plus1::AlphaValue);
}
