// Small runner scenes for game tests: a runner character built the way the levels build
// it (a root with a capsule, a body and an animator, a three-bone ragdoll, a count badge,
// a skinned body mesh and two burst effects), a ground tagged "Ground", static trigger
// boxes for track pieces, and a fixture that adds the camera (follow camera and camera
// shaker) and a touch pad to the game fixture's main scene.
#pragma once

#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/math/math.h"
#include "engine/physics/collider.h"
#include "engine/platform/camera_shake.h"
#include "engine/platform/haptics.h"
#include "engine/platform/touch_pad.h"
#include "engine/render/material.h"
#include "support/game_fixture.h"

class Player;
namespace KORVEN {
class CameraFollowRotate;
}

namespace test_support {

/// The character's scene values; the defaults suit most tests.
struct PlayerSetup {
    float forwardSpeed = 10.0f;
    float horizontalSpeed = 5.0f;
    float rayLength = 1.5f;
    float reducePercentage = 2.0f;
    float mass = 1.0f;
    engine::Color color{0.0f, 0.0f, 1.0f, 1.0f};
};

/// Height of the root above the ground when the character stands: the root's origin
/// sits just inside its capsule, so the ground probe never sees the character itself.
inline constexpr float kStandingHeight = 0.05f;

/// Mass of the hips bone, the body that takes the push at death.
inline constexpr float kHipsMass = 10.0f;

/// A material asset of that colour, kept for the rest of the process.
engine::Material* MakeMaterial(const std::string& name, const engine::Color& color);

/// Builds the runner character with its root at `position`, awake (so switched off and
/// waiting for the start event) and showing `startingCount`. Its children, depth-first:
/// "Hips" > "Spine" > "Head" (bone bodies and colliders, joined), "BadgeCanvas" >
/// "Badge" (Image) > "Count" (Label), "Body" (SkinnedMeshRenderer), "Burst" and
/// "Sparks" (particle systems).
Player* BuildPlayer(engine::Scene& scene, const engine::Vector3& position, float startingCount,
                    const PlayerSetup& setup = {});

/// A static slab tagged "Ground" whose top face is at y = `top`, 40 wide, running from
/// z = -50 to z = 350.
engine::BoxCollider* BuildGround(engine::Scene& scene, float top = 0.0f);

/// A static trigger box of `size` centred at `center`.
engine::BoxCollider* BuildTriggerBox(engine::Scene& scene, const std::string& name,
                                     const engine::Vector3& center, const engine::Vector3& size);
/// The same under `parent`, at `localCenter` in the parent's space.
engine::BoxCollider* BuildTriggerBox(engine::Transform& parent, const std::string& name,
                                     const engine::Vector3& localCenter, const engine::Vector3& size);

/// The game fixture plus a ground, the main camera (follow camera and camera shaker) and
/// a touch pad on the game controller's pad image. Camera shakes are recorded.
class RunnerFixture : public GameFixture {
public:
    explicit RunnerFixture(unsigned long long seed = 1);
    ~RunnerFixture();

    engine::BoxCollider* ground = nullptr;
    KORVEN::CameraFollowRotate* camera = nullptr;
    engine::CameraShaker* shaker = nullptr;
    engine::TouchPad* touchPad = nullptr;
    /// Every camera shake asked for, in order.
    std::vector<engine::CameraShakeRequest> shakes;

    /// A character standing on the ground at (x, z), followed by the camera.
    Player* AddPlayer(float startingCount, float x = 0.0f, float z = 0.0f, const PlayerSetup& setup = {});
    /// StartGame on the game controller, then one frame, so the character's start-up has run.
    void StartGame();
    /// Every haptic preset played so far.
    [[nodiscard]] const std::vector<engine::HapticPreset>& Haptics() const;
    [[nodiscard]] int HapticCount(engine::HapticPreset preset) const;
};

}  // namespace test_support
