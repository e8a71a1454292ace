// The autopilot's pace at an outcome, on the shipped first level: it looks at the victory
// for as long as it is asked before it presses Continue, which starts the transition.
#include <gtest/gtest.h>

#include "app/sim.h"
#include "engine/core/scene_manager.h"
#include "engine/core/world.h"
#include "flow/game_controller.h"
#include "support/shipped_run.h"

namespace {

// Seconds from the win to the transition that Continue starts; negative when either is
// never seen.
double ContinuePressedAfter(double look) {
    engine::SceneManager::ClearBuilders();
    crownrun::SimOptions o = crownrun::ShippedRun(1);
    o.bot = true;
    o.botLook = look;
    double wonAt = -1.0, transitionAt = -1.0;
    crownrun::RunSimulation(o, nullptr, [&](engine::World& world) {
        const double now = world.time().realtimeSinceStartup;
        auto* gc = engine::FindObjectOfType<KORVEN::GameController>();
        if (wonAt < 0.0 && gc && gc->_isPlayerWin) wonAt = now;
        engine::GameObject* transition = engine::FindGameObject("Transition");
        if (wonAt >= 0.0 && transition && transition->activeInHierarchy()) {
            transitionAt = now;
            return false;
        }
        return true;
    });
    return wonAt < 0.0 || transitionAt < 0.0 ? -1.0 : transitionAt - wonAt;
}

TEST(Bot, PressesContinueAsSoonAfterTheWinAsItIsAsked) {
    const double hasty = ContinuePressedAfter(0.1);
    EXPECT_GE(hasty, 0.1);
    EXPECT_LT(hasty, 0.2) << "a player who does not wait";
    const double patient = ContinuePressedAfter(crownrun::kDefaultBotLook);
    EXPECT_GE(patient, 3.0);
    EXPECT_LT(patient, 3.1);
}

}  // namespace
