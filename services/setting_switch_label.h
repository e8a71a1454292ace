// Shows the state of one of the settings menu's switches on its button: the label reads
// the caption and "ON" or "OFF", and the button's image takes the on or off colour.
// "Sound" is on while the game's sound plays (the global audio pause is off); "Vibrate"
// is on while the vibration switch of the settings asset is. Reads the state every
// frame, so a press shows at once, whoever made it.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/type_builder.h"
#include "engine/math/math.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"

class SettingSwitchLabel : public engine::Behaviour {
public:
    /// "Sound" or "Vibrate".
    std::string _setting;
    std::string _caption;
    engine::Ref<engine::Label> _label;
    engine::Ref<engine::Image> _button;
    engine::Color _onColor{0.1f, 0.42f, 0.85f, 1.0f};
    engine::Color _offColor{0.38f, 0.38f, 0.44f, 1.0f};

    /// The switch's state now; false for an unknown setting.
    [[nodiscard]] bool IsOn() const;

    static void Describe(engine::TypeBuilder<SettingSwitchLabel>& t);

protected:
    void Start() override;
    void LateUpdate() override;

private:
    void Refresh();

    bool _known = false;
    int _shownState = -1;  // -1: nothing shown yet
};
