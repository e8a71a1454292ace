// Keys of the stored settings the game reads and writes (case-sensitive).
#pragma once

namespace KORVEN {

class PlayerPrefsKey {
public:
    PlayerPrefsKey() = delete;
    static constexpr const char* LEVEL_INDEX = "LevelIndex";
    static constexpr const char* GAMEPLAY_COUNT = "GameplayCount";
};

}  // namespace KORVEN
