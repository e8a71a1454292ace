// Label: a rich text label of the UI (text, colour, font size, alignment). It only holds
// what a renderer draws; changing the text notifies the installed observer, which the
// simulator's trace uses.
#pragma once

#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace engine {

enum class TextAlignment { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight, Midline };

class Label : public Behaviour {
public:
    [[nodiscard]] const std::string& text() const { return _text; }
    void SetText(std::string text);
    [[nodiscard]] const Color& color() const { return _color; }
    void SetColor(const Color& color) { _color = color; }
    [[nodiscard]] float fontSize() const { return _fontSize; }
    void SetFontSize(float size) { _fontSize = size; }
    [[nodiscard]] TextAlignment alignment() const { return _alignment; }
    void SetAlignment(TextAlignment alignment) { _alignment = alignment; }

    /// Called with the label and its new text whenever the text changes.
    using Observer = std::function<void(const Label&, const std::string&)>;
    static void SetObserver(Observer observer);

    static void Describe(TypeBuilder<Label>& t);

private:
    std::string _text;
    Color _color = Color::Black();
    float _fontSize = 36.0f;
    TextAlignment _alignment = TextAlignment::Center;
};

void RegisterLabelTypes();

}  // namespace engine
