#include "services/settings_manager.h"

#include "engine/audio/audio_listener.h"
#include "engine/core/application.h"
#include "engine/platform/haptics.h"
#include "engine/prefs/prefs.h"
#include "foundation/game_settings.h"

using KORVEN::GameSettings;

void SettingsManager::Start() {
    GameSettings* settings = GameSettings::Instance();
    if (!settings) return;
    engine::AudioListener::SetPause(settings->soundStatus);
    // The asset restored both switches from "Sound" and "Vibrate" when it was adopted. A
    // player who once chose a vibration setting gets it back at start; for one who never
    // did, the switch reads what the haptics service does, so the first press changes it.
    if (engine::PlayerPrefs::HasKey("Vibrate"))
        engine::Haptics::SetEnabled(settings->vibrateStatus);
    else
        settings->vibrateStatus = engine::Haptics::enabled();
}

void SettingsManager::ToggleSound() {
    GameSettings* settings = GameSettings::Instance();
    if (!settings) return;
    engine::AudioListener::SetPause(!engine::AudioListener::pause());
    settings->SoundStatus(engine::AudioListener::pause());
}

void SettingsManager::ToggleVibrate() {
    GameSettings* settings = GameSettings::Instance();
    if (!settings) return;
    settings->VibrateStatue(!settings->vibrateStatus);
    engine::Haptics::SetEnabled(settings->vibrateStatus);
}

void SettingsManager::OpenPrivacyPolicy() {
    if (GameSettings* settings = GameSettings::Instance())
        engine::Application::OpenURL(settings->url_Android_PrivacyPolicy);
}

void SettingsManager::OpenAppURL() {
    if (GameSettings* settings = GameSettings::Instance())
        engine::Application::OpenURL(settings->url_Android);
}

void SettingsManager::OpenMoreGames() {
    if (GameSettings* settings = GameSettings::Instance())
        engine::Application::OpenURL(settings->url_Android_MoreGames);
}

void SettingsManager::Describe(engine::TypeBuilder<SettingsManager>& t) {
    t.Method("ToggleSound", &SettingsManager::ToggleSound)
        .Method("ToggleVibrate", &SettingsManager::ToggleVibrate)
        .Method("OpenPrivacyPolicy", &SettingsManager::OpenPrivacyPolicy)
        .Method("OpenAppURL", &SettingsManager::OpenAppURL)
        .Method("OpenMoreGames", &SettingsManager::OpenMoreGames);
}
