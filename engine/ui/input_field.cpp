/*
 * Keeps an editable string in step with the label and placeholder that show it, and tracks which
 * field has the focus. Setting, typing, deleting and changing the limit all go through Assign,
 * which cuts the text to the limit, stores it, refreshes the display and then notifies. The focus
 * is one reference shared by the fields, so giving it to one takes it from another.
 */
#include "engine/ui/input_field.h"

#include "engine/core/type_builder.h"
#include "engine/core/world_local.h"
#include "engine/ui/graphic.h"
#include "engine/ui/label.h"

namespace engine {
namespace {

// UTF-8 bytes after the first of a character have the form 10xxxxxx, so counting the other bytes
// counts characters.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t CountCharacters(const std::string& s) {
    std::size_t n = 0;
    for (char c : s)
        if (!IsContinuationByte(c)) ++n;
    return n;
}

// The first `count` characters of `s`.
std::string FirstCharacters(const std::string& s, std::size_t count) {
    // The cut falls where character count + 1 begins, so no character is split: two characters of
    // "aéb" are its first three bytes.
    std::size_t seen = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!IsContinuationByte(s[i])) {
            if (seen == count) return s.substr(0, i);
            ++seen;
        }
    }
    return s;
}

Ref<InputField>& Focused() {
    static WorldLocal<Ref<InputField>> field;
    return *field;
}

}  // namespace

InputField* InputField::focused() { return Focused().get(); }

bool InputField::isFocused() const { return Focused().get() == this; }

void InputField::DeactivateInputField() {
    if (isFocused()) Focused().Reset();
}

void InputField::Assign(std::string text, bool notify) {
    // Cutting comes before the comparison, so typing into a full field changes nothing and raises
    // no event.
    if (_characterLimit > 0) text = FirstCharacters(text, static_cast<std::size_t>(_characterLimit));
    if (text == _text) return;
    _text = std::move(text);
    UpdateDisplay();
    if (notify) _onValueChanged.Invoke(_text);
}

void InputField::SetText(std::string text) { Assign(std::move(text), true); }
void InputField::SetTextWithoutNotify(std::string text) { Assign(std::move(text), false); }
void InputField::AppendText(const std::string& typed) { Assign(_text + typed, true); }

void InputField::DeleteLastCharacter() {
    if (_text.empty()) return;
    // Steps back over continuation bytes to the start of the last character: "aé" is three bytes,
    // end goes from 2 to 1, and "a" remains.
    std::size_t end = _text.size() - 1;
    while (end > 0 && IsContinuationByte(_text[end])) --end;
    Assign(_text.substr(0, end), true);
}

void InputField::EndEdit() {
    // The focus goes first, so onEndEdit listeners already see this field unfocused.
    DeactivateInputField();
    _onEndEdit.Invoke(_text);
}

void InputField::ActivateInputField() {
    if (!IsInteractable() || isFocused()) return;
    // The previous field's listeners run before the focus is written below, so this field ends up
    // focused even if one of them focused another.
    if (InputField* previous = focused()) previous->EndEdit();
    Focused() = Ref<InputField>(this);
}

void InputField::SetCharacterLimit(int limit) {
    _characterLimit = limit < 0 ? 0 : limit;
    // A lower limit shortens the present text at once and notifies; "hello" with limit 2 becomes
    // "he".
    Assign(_text, true);
}

void InputField::SetContentType(ContentType type) {
    _contentType = type;
    UpdateDisplay();
}

void InputField::SetTextComponent(Label* label) {
    _textComponent = label;
    UpdateDisplay();
}

void InputField::SetPlaceholder(Graphic* graphic) {
    _placeholder = graphic;
    UpdateDisplay();
}

void InputField::UpdateDisplay() {
    if (Label* label = _textComponent.get())
        label->SetText(_contentType == ContentType::Password ? std::string(CountCharacters(_text), '*') : _text);
    if (Graphic* placeholder = _placeholder.get()) placeholder->SetEnabled(_text.empty());
}

void InputField::OnPointerDown(const PointerEventData& data) {
    Selectable::OnPointerDown(data);
    ActivateInputField();
}

void InputField::Awake() {
    // Scene data sets the text directly.
    if (_characterLimit > 0) _text = FirstCharacters(_text, static_cast<std::size_t>(_characterLimit));
    UpdateDisplay();
}

// A disabled field gives up the focus without raising onEndEdit.
void InputField::OnDisable() {
    Selectable::OnDisable();
    DeactivateInputField();
}

void InputField::Describe(TypeBuilder<InputField>& t) {
    t.Field("text", &InputField::_text)
        .Field("characterLimit", &InputField::_characterLimit)
        .Field("contentType", &InputField::_contentType)
        .Field("textComponent", &InputField::_textComponent)
        .Field("placeholder", &InputField::_placeholder)
        .Field("onValueChanged", &InputField::_onValueChanged)
        .Field("onEndEdit", &InputField::_onEndEdit);
}

}  // namespace engine
