/*
 * Runs the overlay and the reload behind it. Start shows the overlay for one second; RestartLevel
 * raises a flag, tells the observer and starts a coroutine that waits a second, unloads the level
 * scene and loads the main one in its place. The level controller reads the same flag before it
 * advances.
 */
#include "flow/level_manager.h"

#include "engine/core/scene_manager.h"
#include "engine/core/world_local.h"
#include "flow/level_controller.h"

namespace KORVEN {
namespace {
LevelManager::RestartObserver& RestartWatcher() {
    static engine::WorldLocal<LevelManager::RestartObserver> observer;
    return *observer;
}
}  // namespace

void LevelManager::SetRestartObserver(RestartObserver observer) { RestartWatcher() = std::move(observer); }

void LevelManager::ShowOverlay(bool visible) {
    if (engine::Animator* overlay = _transition.get()) overlay->gameObject()->SetActive(visible);
}

void LevelManager::RestartLevel() {
    if (_transitioning) return;
    engine::Scene* active = engine::SceneManager::GetActiveScene();
    if (!active) {
        engine::Log::Error("LevelManager: there is no active scene to reload.");
        return;
    }
    // Raised before the observer runs, so a restart requested from inside it returns at once. No
    // code here lowers it again; a manager made by the reload starts with false.
    _transitioning = true;
    if (RestartWatcher()) RestartWatcher()();
    StartCoroutine(Transition(active->name()));
}

// Takes the name by value, since a reference could dangle while the coroutine is suspended.
engine::Coroutine LevelManager::Transition(std::string scene) {
    ShowOverlay(true);
    if (engine::Animator* overlay = _transition.get()) overlay->SetTrigger("Start");
    co_await engine::WaitForSeconds(1.0f);
    if (LevelController* levels = LevelController::Instance())
        engine::SceneManager::UnloadSceneAsync(levels->LevelName());
    auto load = engine::SceneManager::LoadSceneAsync(scene, engine::LoadSceneMode::Single);
    while (!load->isDone()) co_await engine::NextFrame();
}

void LevelManager::Start() { StartCoroutine(Starting()); }

engine::Coroutine LevelManager::Starting() {
    ShowOverlay(true);
    co_await engine::WaitForSeconds(1.0f);
    ShowOverlay(false);
}

void LevelManager::Describe(engine::TypeBuilder<LevelManager>& t) {
    DescribeSingleton(t);
    t.Field("_transition", &LevelManager::_transition).Method("RestartLevel", &LevelManager::RestartLevel);
}

}  // namespace KORVEN
