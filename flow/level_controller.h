// Picks the level from the stored level index, adds its scene beside the main scene,
// and advances the index: the first two levels come once, the rest repeat in a cycle.
#pragma once

#include <string>

#include "utilities/singleton.h"

namespace KORVEN {

class LevelController : public Singleton<LevelController> {
public:
    int _levelIndex = 0;
    int _totalLevels = 7;
    std::string _levelName;

    [[nodiscard]] const std::string& LevelName() const { return _levelName; }

    /// Advances the index (wrapping to the repeat index) and reloads. A call while a
    /// transition is already under way does nothing, so a double tap skips no level.
    void NextLevel();

    static void Describe(engine::TypeBuilder<LevelController>& t);

protected:
    void OnAwake() override;

private:
    static constexpr int REPEAT_LEVEL_INDEX = 2;
};

}  // namespace KORVEN
