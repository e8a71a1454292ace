// The settings panel's buttons: the sound and vibration switches and three links. The
// switches live in the settings asset; this component keeps no state of its own. The
// two switches have opposite senses: the sound flag means muted, the vibration flag
// means haptics on.
#pragma once

#include "engine/core/component.h"
#include "engine/core/type_builder.h"

class SettingsManager : public engine::Behaviour {
public:
    void ToggleSound();
    void ToggleVibrate();
    void OpenPrivacyPolicy();
    void OpenAppURL();
    void OpenMoreGames();

    static void Describe(engine::TypeBuilder<SettingsManager>& t);

protected:
    void Start() override;
};
