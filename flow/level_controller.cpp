/*
 * Turns the stored level index into a scene name and adds that scene to the open one. Waking reads
 * the index, brings it into range and starts the load. NextLevel stores the raised index and asks
 * the level manager to reload, after which a newly woken controller reads it back, so the stored
 * preference is what carries progress across the reload.
 */
#include "flow/level_controller.h"

#include "engine/core/scene_manager.h"
#include "engine/prefs/prefs.h"
#include "flow/level_manager.h"
#include "foundation/player_prefs_key.h"

namespace KORVEN {

void LevelController::OnAwake() {
    _levelIndex = engine::PlayerPrefs::GetInt(PlayerPrefsKey::LEVEL_INDEX, 0);
    if (_levelIndex < 0) {
        engine::Log::Warning("Stored level index " + std::to_string(_levelIndex) + " is negative; starting from the first level.");
        _levelIndex = 0;
    } else if (_levelIndex >= _totalLevels) {
        // Fewer levels than when the index was stored: fold it into the repeating levels.
        int repeating = _totalLevels - REPEAT_LEVEL_INDEX;
        // With 7 levels and a stored 9, five levels repeat and 2 + (9 - 2) % 5 gives 4, so
        // Level_05 loads. The folded value stays in memory until NextLevel stores its successor.
        int folded = repeating > 0 ? REPEAT_LEVEL_INDEX + (_levelIndex - REPEAT_LEVEL_INDEX) % repeating : 0;
        engine::Log::Warning("Stored level index " + std::to_string(_levelIndex) + " is beyond the " +
                             std::to_string(_totalLevels) + " levels; playing index " + std::to_string(folded) + ".");
        _levelIndex = folded;
    }
    _levelName = engine::Format("Level_{0:00}", _levelIndex + 1);
    engine::SceneManager::LoadSceneAsync(_levelName, engine::LoadSceneMode::Additive);
}

void LevelController::NextLevel() {
    LevelManager* manager = LevelManager::Instance();
    // Must come before the increment: RestartLevel also refuses during a transition, but by then
    // the raised index would already be stored.
    if (manager && manager->IsTransitioning()) return;
    _levelIndex += 1;
    if (_levelIndex == _totalLevels) _levelIndex = REPEAT_LEVEL_INDEX;
    engine::PlayerPrefs::SetInt(PlayerPrefsKey::LEVEL_INDEX, _levelIndex);
    if (manager) manager->RestartLevel();
}

void LevelController::Describe(engine::TypeBuilder<LevelController>& t) {
    DescribeSingleton(t);
    t.Field("_levelIndex", &LevelController::_levelIndex)
        .Field("_totalLevels", &LevelController::_totalLevels)
        .Method("NextLevel", &LevelController::NextLevel);
}

}  // namespace KORVEN
