/*
 * Polls one setting and redraws its button only when the state differs from the one last shown.
 * Start checks the setting's name first, and Refresh does the comparison for both the first draw
 * and the later frames.
 */
#include "services/setting_switch_label.h"

#include "engine/audio/audio_listener.h"
#include "engine/core/log.h"
#include "foundation/game_settings.h"

namespace {
constexpr const char* kSound = "Sound";
constexpr const char* kVibrate = "Vibrate";
}  // namespace

void SettingSwitchLabel::Start() {
    _known = _setting == kSound || _setting == kVibrate;
    if (!_known) {
        engine::Log::Error("SettingSwitchLabel: _setting must be \"Sound\" or \"Vibrate\", not \"" +
                           _setting + "\"; the button shows no state.");
        // Disabled, the component gets no more LateUpdate calls.
        SetEnabled(false);
        return;
    }
    Refresh();
}

bool SettingSwitchLabel::IsOn() const {
    // Inverted, because the listener stores whether sound is paused.
    if (_setting == kSound) return !engine::AudioListener::pause();
    if (_setting == kVibrate) {
        const KORVEN::GameSettings* settings = KORVEN::GameSettings::Instance();
        // Without a settings asset the switch reads as off.
        return settings && settings->vibrateStatus;
    }
    return false;
}

void SettingSwitchLabel::LateUpdate() {
    if (_known) Refresh();
}

void SettingSwitchLabel::Refresh() {
    const int state = IsOn() ? 1 : 0;
    // _shownState starts at -1, which matches neither 0 nor 1, so the first call always draws.
    // With the caption "Sound", state 1 then gives "Sound : ON".
    if (state == _shownState) return;
    _shownState = state;
    if (engine::Label* label = _label.get()) label->SetText(_caption + (state ? " : ON" : " : OFF"));
    if (engine::Image* button = _button.get()) button->SetColor(state ? _onColor : _offColor);
}

void SettingSwitchLabel::Describe(engine::TypeBuilder<SettingSwitchLabel>& t) {
    t.Field("_setting", &SettingSwitchLabel::_setting)
        .Field("_caption", &SettingSwitchLabel::_caption)
        .Field("_label", &SettingSwitchLabel::_label)
        .Field("_button", &SettingSwitchLabel::_button)
        .Field("_onColor", &SettingSwitchLabel::_onColor)
        .Field("_offColor", &SettingSwitchLabel::_offColor);
}
