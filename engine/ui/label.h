// Label: a rich text label of the UI (text, colour with alpha, font size, alignment, and
// an outline drawn round the letters when its colour is not fully clear). It
// only holds what a renderer draws; changing the text notifies the installed observer,
// which the simulator's trace uses. Unlike an image, a label lets the pointer through
// unless raycastTarget is switched on.
#pragma once

#include <functional>
#include <string>

#include "engine/core/field_codec.h"
#include "engine/ui/graphic.h"

namespace engine {

/// Where the text sits in the label's rectangle. Midline centres it horizontally and puts
/// the middle of the drawn text (not of the line box) on the rectangle's middle.
enum class TextAlignment { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight, Midline };

class Label : public Graphic {
public:
    Label();

    [[nodiscard]] const std::string& text() const { return _text; }
    void SetText(std::string text);
    [[nodiscard]] float fontSize() const { return _fontSize; }
    void SetFontSize(float size) { _fontSize = size; }
    [[nodiscard]] TextAlignment alignment() const { return _alignment; }
    void SetAlignment(TextAlignment alignment) { _alignment = alignment; }
    /// The colour of a rim round every letter, so the text reads over any background;
    /// clear (the default) for none. Its alpha is multiplied by the label's.
    [[nodiscard]] const Color& outlineColor() const { return _outlineColor; }
    void SetOutlineColor(const Color& color) { _outlineColor = color; }

    /// Called with the label and its new text whenever the text changes.
    using Observer = std::function<void(const Label&, const std::string&)>;
    static void SetObserver(Observer observer);

    static void Describe(TypeBuilder<Label>& t);

private:
    std::string _text;
    float _fontSize = 36.0f;
    TextAlignment _alignment = TextAlignment::Center;
    Color _outlineColor{0.0f, 0.0f, 0.0f, 0.0f};
};

/// Registers Graphic and Label (also done by RegisterUiTypes).
void RegisterLabelTypes();

template <>
struct EnumNames<TextAlignment> {
    static constexpr bool defined = true;
    static constexpr std::pair<const char*, TextAlignment> items[] = {
        {"TopLeft", TextAlignment::TopLeft},       {"Top", TextAlignment::Top},
        {"TopRight", TextAlignment::TopRight},     {"Left", TextAlignment::Left},
        {"Center", TextAlignment::Center},         {"Right", TextAlignment::Right},
        {"BottomLeft", TextAlignment::BottomLeft}, {"Bottom", TextAlignment::Bottom},
        {"BottomRight", TextAlignment::BottomRight}, {"Midline", TextAlignment::Midline},
    };
};

}  // namespace engine
