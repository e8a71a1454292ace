// Developer login behind a long press. Holding the press area for _delay seconds of
// scaled game time (separate presses add up; only opening the panel resets the count)
// opens the login panel; the right password switches developer mode on, announced
// through OnSwitchedDevMode, and the off button switches it off again.
//
// The password itself is nowhere in code or content: the configuration holds its salt
// and PBKDF2-HMAC-SHA256 hash (hex), and a typed text matches when its hash does. The
// typed text is never logged and the field is cleared after every attempt.
//
// The press area is either the object of this component (it takes pointer down and up
// itself; give the object an Image to be hit) or any element whose EventTrigger calls
// "OnPointerDownArea" and "OnPointerUpArea". Don't put the component on a parent of
// other UI: presses on children without handlers of their own would reach it.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/static_event.h"
#include "engine/core/type_builder.h"
#include "engine/ui/input_field.h"
#include "engine/ui/pointer_events.h"

namespace KORVEN {

class DeveloperOptions : public engine::Behaviour,
                         public engine::IPointerDownHandler,
                         public engine::IPointerUpHandler {
public:
    /// True when developer mode is switched on, false when switched off.
    static inline engine::StaticEvent<bool> OnSwitchedDevMode;

    static constexpr float _delay = 5.0f;
    /// PBKDF2 rounds when the configuration does not say.
    static constexpr int kDefaultIterations = 100000;
    /// The login hashes on the main thread: more rounds than this would freeze a phone's
    /// frame for seconds, so such a configuration is refused.
    static constexpr int kMaximumIterations = 1000000;

    float _timer = 0.0f;
    bool _isLogin = false;
    /// True while the press area is held.
    bool IsDown = false;
    engine::Ref<engine::GameObject> _loginPanel;
    engine::Ref<engine::GameObject> _devModeOffButton;
    engine::Ref<engine::InputField> _passwordInputField;
    /// Hex of the salt and of the 32-byte derived key of the password.
    std::string _passwordSalt;
    std::string _passwordHash;
    int _passwordIterations = kDefaultIterations;

    void OnLoginButtonClick();
    void OnCancelButtonClick();
    void SwitchOffDeveloperMode();

    /// The press area's handlers, also callable by name.
    void OnPointerDown(const engine::PointerEventData&) override { OnPointerDownArea(); }
    void OnPointerUp(const engine::PointerEventData&) override { OnPointerUpArea(); }
    void OnPointerDownArea() { IsDown = true; }
    void OnPointerUpArea() { IsDown = false; }

    /// True when the configuration is complete and `typed` hashes to it.
    [[nodiscard]] bool PasswordMatches(const std::string& typed) const;

    static void Describe(engine::TypeBuilder<DeveloperOptions>& t);

protected:
    void Start() override;
    void Update() override;

private:
    [[nodiscard]] bool ConfigurationValid() const;
};

}  // namespace KORVEN
