// InputField: an editable line of text. It shows its text through its text component
// (as one '*' a character for a Password field) and its placeholder graphic while the
// text is empty. onValueChanged runs with the new text on every change but those made
// WithoutNotify; onEndEdit runs with the text when an edit ends.
//
// Typing: the field is focused by a pointer press on it (when interactable) and loses
// focus on a press elsewhere; while focused it takes the frame's typed text, Backspace
// removes the last character and Enter ends the edit. Headless code types with
// AppendText and ends with EndEdit, focused or not. characterLimit (0: none) counts
// UTF-8 characters.
#pragma once

#include <string>

#include "engine/core/field_codec.h"
#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/label.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace engine {

class InputField : public Selectable {
public:
    enum class ContentType { Standard, Password };

    [[nodiscard]] const std::string& text() const { return _text; }
    void SetText(std::string text);
    void SetTextWithoutNotify(std::string text);
    /// Adds typed text, as far as the character limit allows.
    void AppendText(const std::string& typed);
    /// Removes the last character.
    void DeleteLastCharacter();
    /// Ends the edit: drops the focus and runs onEndEdit with the text.
    void EndEdit();

    [[nodiscard]] bool isFocused() const;
    /// Focuses this field (when interactable); a field focused before ends its edit.
    void ActivateInputField();
    /// Drops the focus without ending the edit.
    void DeactivateInputField();
    /// The focused field, or nullptr.
    [[nodiscard]] static InputField* focused();

    [[nodiscard]] int characterLimit() const { return _characterLimit; }
    void SetCharacterLimit(int limit);
    [[nodiscard]] ContentType contentType() const { return _contentType; }
    void SetContentType(ContentType type);
    [[nodiscard]] Label* textComponent() const { return _textComponent.get(); }
    void SetTextComponent(Label* label);
    [[nodiscard]] Graphic* placeholder() const { return _placeholder.get(); }
    void SetPlaceholder(Graphic* graphic);

    [[nodiscard]] UiEvent<std::string>& onValueChanged() { return _onValueChanged; }
    [[nodiscard]] UiEvent<std::string>& onEndEdit() { return _onEndEdit; }

    void OnPointerDown(const PointerEventData& data) override;
    void Awake() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<InputField>& t);

private:
    void Assign(std::string text, bool notify);
    void UpdateDisplay();

    std::string _text;
    int _characterLimit = 0;
    ContentType _contentType = ContentType::Standard;
    Ref<Label> _textComponent;
    Ref<Graphic> _placeholder;
    UiEvent<std::string> _onValueChanged;
    UiEvent<std::string> _onEndEdit;
};

template <>
struct EnumNames<InputField::ContentType> {
    static constexpr bool defined = true;
    static constexpr std::pair<const char*, InputField::ContentType> items[] = {
        {"Standard", InputField::ContentType::Standard}, {"Password", InputField::ContentType::Password}};
};

}  // namespace engine
