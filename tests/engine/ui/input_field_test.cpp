/*
 * Drives an input field inside a small UI scene, partly with fed taps, text and keys and partly by
 * direct calls without focus. The fixture wires one label for the shown text and one for the
 * placeholder, and records each end of an edit in `ended`. Fed input takes effect when a frame
 * runs, so a test feeds, steps a frame and then checks.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/label.h"
#include "tests/engine/ui/ui_scene.h"

using namespace engine;
using test_support::UiScene;

namespace {

struct TextField : ::testing::Test {
    // Declared first because the initialisers below call `ui.Element`, and members are built in
    // declaration order.
    UiScene ui;
    RectTransform* rect = ui.Element("Password", nullptr, {600, 100});  // screen x 120..420, y 455..505
    InputField* field = rect->gameObject()->AddComponent<InputField>();
    Label* shown = ui.Element("Text", rect, {600, 100})->gameObject()->AddComponent<Label>();
    Label* placeholder = ui.Element("Placeholder", rect, {600, 100})->gameObject()->AddComponent<Label>();
    std::vector<std::string> ended;

    void SetUp() override {
        rect->gameObject()->AddComponent<Image>();
        field->SetTextComponent(shown);
        field->SetPlaceholder(placeholder);
        field->onEndEdit().AddListener([this](const std::string& text) { ended.push_back(text); });
        ui.Frame();
    }
};

TEST_F(TextField, TypingAfterATapFillsTheFieldAndEnterEndsTheEdit) {
    ui.Tap({270, 480});
    ASSERT_TRUE(field->isFocused());
    Input::FeedText("kor");
    Input::FeedText("ven!");
    ui.Frame();
    EXPECT_EQ(field->text(), "korven!");
    EXPECT_EQ(shown->text(), "korven!");
    EXPECT_FALSE(placeholder->enabled());
    Input::FeedKeyDown(Key::Backspace);
    // The key is already up again before the frame. The second frame shows that one press removes
    // one character, not one per frame.
    Input::FeedKeyUp(Key::Backspace);
    ui.Frame();
    ui.Frame();
    EXPECT_EQ(field->text(), "korven");
    Input::FeedKeyDown(Key::Enter);
    ui.Frame();
    EXPECT_EQ(ended, std::vector<std::string>{"korven"});
    EXPECT_FALSE(field->isFocused());
    Input::FeedText("x");
    ui.Frame();
    EXPECT_EQ(field->text(), "korven") << "no focus, no typing";
}

TEST_F(TextField, ATapElsewhereEndsTheEdit) {
    ui.Tap({270, 480});
    Input::FeedText("abc");
    ui.Frame();
    // y 900 is above the field's 455..505, so this tap misses it.
    ui.Tap({270, 900});
    EXPECT_EQ(ended, std::vector<std::string>{"abc"});
    EXPECT_FALSE(field->isFocused());
}

TEST_F(TextField, HeadlessTypingClearingAndLimits) {
    std::vector<std::string> changes;
    field->onValueChanged().AddListener([&](const std::string& t) { changes.push_back(t); });
    field->SetContentType(InputField::ContentType::Password);
    field->AppendText("se");
    field->AppendText("cr\xC3\xA9t");  // an accented letter is one character
    EXPECT_EQ(shown->text(), "******");
    // Lowering the limit cuts the text already held and notifies; the append at the limit below
    // does not notify.
    field->SetCharacterLimit(4);
    EXPECT_EQ(field->text(), "secr");
    field->AppendText("more");
    EXPECT_EQ(field->text(), "secr");
    field->EndEdit();
    field->SetText("");
    EXPECT_TRUE(placeholder->enabled());
    field->SetTextWithoutNotify("quiet");
    EXPECT_EQ(changes, (std::vector<std::string>{"se", "secr\xC3\xA9t", "secr", ""}));
    EXPECT_EQ(ended, std::vector<std::string>{"secr"});
}

TEST_F(TextField, ANonInteractableFieldTakesNoFocus) {
    field->SetInteractable(false);
    ui.Tap({270, 480});
    EXPECT_FALSE(field->isFocused());
}

}  // namespace
