/*
 * Times the hold on the press area, opens the login panel and checks the typed text against the
 * configured hash. _isLogin stops the timing from the moment the panel opens until cancel or
 * switch-off. It stays set after a successful login, so the panel can't be opened again while
 * developer mode is on.
 */
#include "utilities/developer_options.h"

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "utilities/password_hash.h"

namespace KORVEN {
namespace {

constexpr std::size_t kHashBytes = 32;

void SetShown(const engine::Ref<engine::GameObject>& object, bool shown) {
    if (engine::GameObject* o = object.get()) o->SetActive(shown);
}

}  // namespace

// Both texts must decode, the salt can't be empty and the hash must be exactly 32 bytes, the
// length PasswordMatches derives.
bool DeveloperOptions::ConfigurationValid() const {
    std::optional<Bytes> salt = FromHex(_passwordSalt);
    std::optional<Bytes> hash = FromHex(_passwordHash);
    return salt && !salt->empty() && hash && hash->size() == kHashBytes && _passwordIterations >= 1 &&
           _passwordIterations <= kMaximumIterations;
}

bool DeveloperOptions::PasswordMatches(const std::string& typed) const {
    // An empty text is refused before hashing, so no configuration can make it match.
    if (typed.empty() || !ConfigurationValid()) return false;
    // ConfigurationValid has just decoded these same two texts, so neither optional is empty here.
    Bytes salt = *FromHex(_passwordSalt);
    Bytes expected = *FromHex(_passwordHash);
    Bytes derived =
        Pbkdf2HmacSha256(typed, std::string_view(reinterpret_cast<const char*>(salt.data()), salt.size()),
                         _passwordIterations, kHashBytes);
    // A plain comparison could stop at the first differing byte and show through its timing how
    // much matched.
    return ConstantTimeEquals(derived, expected);
}

void DeveloperOptions::Start() {
    // Configuration errors are only logged; the component keeps running, and the other methods
    // test each reference before using it.
    if (!ConfigurationValid())
        engine::Log::Error(
            "DeveloperOptions: no valid password hash is configured (_passwordSalt, _passwordHash, "
            "_passwordIterations); no password will match.");
    if (!_loginPanel) engine::Log::Error("DeveloperOptions: _loginPanel is not set.");
    if (!_devModeOffButton) engine::Log::Error("DeveloperOptions: _devModeOffButton is not set.");
    if (!_passwordInputField) engine::Log::Error("DeveloperOptions: _passwordInputField is not set.");
}

void DeveloperOptions::Update() {
    if (_isLogin || !IsDown) return;
    _timer += engine::Time::deltaTime();
    // Presses of 3 s and 2 s together reach the 5 s, because a release leaves _timer as it is.
    if (_timer >= _delay) {
        // Cleared with the timer, so after the panel closes a new pointer-down is needed before
        // time counts again.
        IsDown = false;
        _timer = 0.0f;
        SetShown(_loginPanel, true);
        _isLogin = true;
    }
}

void DeveloperOptions::OnLoginButtonClick() {
    engine::InputField* field = _passwordInputField.get();
    // A wrong text leaves the panel open for another try.
    if (field && PasswordMatches(field->text())) {
        OnSwitchedDevMode.Invoke(true);
        SetShown(_loginPanel, false);
        SetShown(_devModeOffButton, true);
    }
    if (field) field->SetText("");
}

void DeveloperOptions::OnCancelButtonClick() {
    SetShown(_loginPanel, false);
    _isLogin = false;
}

void DeveloperOptions::SwitchOffDeveloperMode() {
    OnSwitchedDevMode.Invoke(false);
    _isLogin = false;
    SetShown(_devModeOffButton, false);
}

void DeveloperOptions::Describe(engine::TypeBuilder<DeveloperOptions>& t) {
    // Scene events find these methods by their text names, so renaming one here breaks the scenes
    // that call it.
    t.Field("_loginPanel", &DeveloperOptions::_loginPanel)
        .Field("_devModeOffButton", &DeveloperOptions::_devModeOffButton)
        .Field("_passwordInputField", &DeveloperOptions::_passwordInputField)
        .Field("_passwordSalt", &DeveloperOptions::_passwordSalt)
        .Field("_passwordHash", &DeveloperOptions::_passwordHash)
        .Field("_passwordIterations", &DeveloperOptions::_passwordIterations)
        .Method("OnLoginButtonClick", &DeveloperOptions::OnLoginButtonClick)
        .Method("OnCancelButtonClick", &DeveloperOptions::OnCancelButtonClick)
        .Method("SwitchOffDeveloperMode", &DeveloperOptions::SwitchOffDeveloperMode)
        .Method("OnPointerDownArea", &DeveloperOptions::OnPointerDownArea)
        .Method("OnPointerUpArea", &DeveloperOptions::OnPointerUpArea);
}

}  // namespace KORVEN
