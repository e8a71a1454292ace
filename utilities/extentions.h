// Small operations on scene objects shared by the game.
#pragma once

#include "engine/core/game_object.h"

namespace KORVEN {

class Extentions {
public:
    Extentions() = delete;
    /// Makes a scene object active; nothing for a missing object.
    static void Show(engine::GameObject* gameObject);
};

}  // namespace KORVEN
