// Identifiers of the animator triggers the game sets, computed once with the animator's
// own hash so a trigger set by identifier and by name reach the same parameter.
#pragma once

#include "engine/anim/hash.h"

namespace KORVEN {

class AnimatorParams {
public:
    AnimatorParams() = delete;
    static inline const int RUN = engine::StringToHash("Run");
    static inline const int JUMP = engine::StringToHash("Jump");
    static inline const int HIGHJUMP = engine::StringToHash("HighJump");
    static inline const int ROLL = engine::StringToHash("Roll");
    static inline const int KICK = engine::StringToHash("Kick");
    static inline const int WIN = engine::StringToHash("Win");
    static inline const int BOXING = engine::StringToHash("Boxing");
    static inline const int INJURED = engine::StringToHash("Injured");
    static inline const int FIGHT = engine::StringToHash("Fight");
};

}  // namespace KORVEN
