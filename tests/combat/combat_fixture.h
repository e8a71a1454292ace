// Small scenes for the combat tests, on top of the game fixture (main scene, game
// controller with silent sounds, time manager, recorded haptics): a ground slab, the
// follow camera, a runner character built as the game builds it (capsule, body, animator
// without controller so every trigger stays visible, ragdoll with a hips bone, badge with
// background and count label), boss templates of every kind in _allBoss (kind 6 is the
// archer, with an Arrow child), boss groups and a castle.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camera/camera_follow_rotate.h"
#include "combat/boss.h"
#include "combat/boss_set.h"
#include "combat/castle_trigger.h"
#include "combat/king.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/world.h"
#include "flow/time_manager.h"
#include "runner/player.h"
#include "support/game_fixture.h"

namespace combat_test {

class CombatFixture : public ::testing::Test {
protected:
    static constexpr int kArcher = 6;
    static constexpr int kKinds = 8;

    CombatFixture();
    ~CombatFixture() override;

    test_support::GameFixture f;
    KORVEN::CameraFollowRotate* camera = nullptr;
    TimeManager* timeManager = nullptr;
    /// Entry k - 1 is the template of boss kind k.
    std::vector<std::unique_ptr<engine::GameObject>> templates;
    std::unique_ptr<engine::GameObject> fallingArrow;

    /// Offers the templates of these kinds as _allBoss, in this order.
    void UseKinds(const std::vector<int>& kinds);
    /// The character, standing at `at` with `count`, started (running) unless told not to.
    Player* MakePlayer(float count, const engine::Vector3& at, float forwardSpeed = 5.0f, bool start = true);
    /// A boss group at `at` turned by `yaw` degrees: spawn points at these local places,
    /// and the trigger volume across the track at its origin.
    BossSet* MakeBossSet(const engine::Vector3& at, const std::vector<engine::Vector3>& spawnPoints,
                         const std::vector<int>& bossHealth, float yaw = 0.0f);
    /// The bosses a set spawned, in spawn order.
    [[nodiscard]] static std::vector<Boss*> BossesOf(const BossSet& set);
    /// What a label in the object or below it shows, hidden or not.
    [[nodiscard]] static std::string Shown(const engine::GameObject& object);

    struct Castle {
        engine::GameObject* root = nullptr;
        King* king = nullptr;
        CastleTrigger* trigger = nullptr;
    };
    /// A castle at `at`: the trigger at its origin, the King at `kingLocal`.
    Castle MakeCastle(const engine::Vector3& at, const engine::Vector3& kingLocal, int kingCount);

    /// Steps 60 fps frames until `done` holds (true) or `maxSeconds` of real time pass (false).
    bool RunUntil(const std::function<bool()>& done, float maxSeconds);
    [[nodiscard]] static float GameTime();
    [[nodiscard]] static float RealTime();

private:
    int _untouchedPad = 0;
    std::unique_ptr<engine::GameObject> MakeBossTemplate(int kind, engine::AnimatorController* controller);
};

}  // namespace combat_test
