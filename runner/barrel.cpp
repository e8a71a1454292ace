/*
 * Start passes the damage amount to the ObstacleCollision it finds and then starts one looping
 * tween that needs no callback. A missing volume is only logged: the barrel turns all the same,
 * but has no volume to arm.
 */
#include "runner/barrel.h"

#include "engine/core/log.h"
#include "engine/tween/tween.h"
#include "foundation/i_arg.h"
#include "runner/obstacle_collision.h"

using engine::Hash;
using KORVEN::IArg;

void Barrel::Start() {
    if (auto* volume = gameObject()->GetComponentInChildren<ObstacleCollision>())
        volume->AssignDamageAmount(_damageAmount);
    else
        engine::Log::Error("Barrel: no ObstacleCollision in the barrel or below it.");
    engine::Tween::RotateBy(*gameObject(),
                            Hash(IArg::Y, 360.0f, IArg::TIME, 1.3f, IArg::DELAY, 0.0f, IArg::EASE_TYPE,
                                 engine::EaseType::Linear, IArg::LOOP_TYPE, engine::LoopType::Loop));
}

void Barrel::Describe(engine::TypeBuilder<Barrel>& t) { t.Field("_damageAmount", &Barrel::_damageAmount); }
