// Shows the transition overlay and reloads everything: unloads the level scene and loads
// the main scene again, whose fresh level controller adds the level for the stored index.
#pragma once

#include <functional>

#include "engine/anim/animator.h"
#include "engine/core/coroutine.h"
#include "utilities/singleton.h"

namespace KORVEN {

class LevelManager : public Singleton<LevelManager> {
public:
    engine::Ref<engine::Animator> _transition;

    /// Reloads the main scene (and with it the current level). A call while a transition
    /// is already under way does nothing.
    void RestartLevel();
    [[nodiscard]] bool IsTransitioning() const { return _transitioning; }

    static void Describe(engine::TypeBuilder<LevelManager>& t);

    /// Told when a reload begins (Continue or Retry was pressed); the simulator's runs end
    /// there.
    using RestartObserver = std::function<void()>;
    static void SetRestartObserver(RestartObserver observer);

protected:
    void Start() override;

private:
    engine::Coroutine Transition(std::string scene);
    engine::Coroutine Starting();
    void ShowOverlay(bool visible);
    bool _transitioning = false;
};

}  // namespace KORVEN
