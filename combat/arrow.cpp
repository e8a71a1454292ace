/*
 * Runs the arrow attack as a chain: ShootArrow starts a rising tween whose completion calls
 * SpawnArrow, which drops the copies and starts CallPlayerDeath. The tweens do not ignore the time
 * scale and the wait is in game time, so slow motion stretches them together. The death comes from
 * the coroutine, not from an arrow hitting anything.
 */
#include "combat/arrow.h"

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/tween/tween.h"
#include "foundation/i_arg.h"
#include "runner/player.h"

using engine::Hash;
using KORVEN::IArg;

namespace {

constexpr int kFallingArrows = 8;
constexpr float kRiseHeight = 20.0f;
constexpr float kDropHeight = 15.0f;

}  // namespace

void Arrow::ShootArrow() {
    engine::Transform* self = transform();
    // Detached first, so that later movement of the boss does not carry the arrow along.
    self->SetParent(nullptr, true);
    self->SetEulerAngles(engine::Vector3(-10.0f, 0.0f, 0.0f));
    engine::Tween::MoveBy(*gameObject(),
                          Hash(IArg::Y, kRiseHeight, IArg::TIME, 1.0f, IArg::DELAY, 0.0f, IArg::EASE_TYPE,
                               "linear", IArg::LOOP_TYPE, "none", IArg::IGNORE_TIME_SCALE, false,
                               IArg::ON_COMPLETE, "SpawnArrow", IArg::ON_COMPLETE_TARGET, gameObject()));
}

void Arrow::SpawnArrow() {
    Player* player = engine::FindObjectOfType<Player>();
    if (!player) {
        engine::Log::Error("Arrow '" + gameObject()->name() +
                           "': there is no Player in the scene; no arrows fall.");
        // Returning here also skips the coroutine, as there is nobody to kill.
        return;
    }
    engine::Transform* target = player->transform();
    if (const engine::GameObject* original = _spawnArrows.get()) {
        const engine::Quaternion down = engine::EulerToQuaternion(engine::Vector3(180.0f, 0.0f, 0.0f));
        for (int i = 0; i < kFallingArrows; ++i) {
            engine::Vector3 p = target->localPosition();
            float dx = engine::Random::Range(-1.0f, 1.0f);
            float dz = engine::Random::Range(-1.0f, 1.0f);
            // With the character at local (2, 0, 50) the copies start at height 15, with x from 1
            // to 3 and z from 49 to 51. They reach height 0 after one second, which is also the
            // wait in CallPlayerDeath.
            engine::GameObject* copy =
                engine::Instantiate(*original, engine::Vector3(p.x + dx, p.y + kDropHeight, p.z + dz), down);
            if (!copy) continue;
            engine::Tween::MoveTo(*copy, Hash(IArg::Y, target->localPosition().y, IArg::TIME, 1.0f,
                                              IArg::DELAY, 0.0f, IArg::EASE_TYPE, "linear", IArg::LOOP_TYPE,
                                              "none", IArg::IGNORE_TIME_SCALE, false));
        }
    } else {
        // The rain is only the look of the attack; the character still dies on time.
        engine::Log::Error("Arrow '" + gameObject()->name() + "': _spawnArrows is missing; no arrows fall.");
    }
    StartCoroutine(CallPlayerDeath(engine::Ref<engine::Object>(player)));
}

engine::Coroutine Arrow::CallPlayerDeath(engine::Ref<engine::Object> player) {
    co_await engine::WaitForSeconds(1.0f);
    // The character may be gone after the wait, so the reference is resolved only now, and an
    // empty one skips the death.
    if (auto* character = dynamic_cast<Player*>(player.get())) character->PlayerDeath();
}

void Arrow::Describe(engine::TypeBuilder<Arrow>& t) {
    t.Field("_spawnArrows", &Arrow::_spawnArrows)
        .Method("ShootArrow", &Arrow::ShootArrow)
        .Method("SpawnArrow", &Arrow::SpawnArrow);
}
