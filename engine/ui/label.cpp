/*
 * Stores a label's text and reports each real change to one observer shared by all labels, not one
 * per label.
 */
#include "engine/ui/label.h"

#include "engine/core/type_builder.h"
#include "engine/core/world_local.h"

namespace engine {
namespace {
Label::Observer& TextObserver() {
    static WorldLocal<Label::Observer> observer;
    return *observer;
}
}  // namespace

Label::Label() {
    _color = Color::Black();
    _raycastTarget = false;
}

void Label::SetText(std::string text) {
    if (text == _text) return;
    _text = std::move(text);
    // The new text is already stored when the observer runs; setting an empty observer turns the
    // reports off.
    if (TextObserver()) TextObserver()(*this, _text);
}

void Label::SetObserver(Observer observer) { TextObserver() = std::move(observer); }

void Label::Describe(TypeBuilder<Label>& t) {
    // "color" and "raycastTarget" come from Graphic.
    t.Field("text", &Label::_text)
        .Field("fontSize", &Label::_fontSize)
        .Field("alignment", &Label::_alignment)
        .Field("outlineColor", &Label::_outlineColor);
}

void RegisterLabelTypes() {
    RegisterType<Graphic, Behaviour>("Graphic");
    RegisterType<Label, Graphic>("Label");
}

}  // namespace engine
