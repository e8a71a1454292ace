// The ranges a playable level keeps its numbers in, beyond what the file formats check:
// places within the playable area, colliders with a size, counts, damages and the
// runner's speeds the game can play. Every scene file and every prefab is read as
// templates (nothing runs); each value out of range is one line naming the file, the
// object and the field.
#pragma once

#include <string>
#include <vector>

namespace crownrun {

/// Farthest a thing may stand from the origin on any axis. Past 2^24 a float can't
/// hold a step of one unit; well before that the runner's motion goes coarse.
inline constexpr float kMaxCoordinate = 100000.0f;
/// Largest count a runner, boss or King may hold, and largest damage an obstacle deals.
inline constexpr float kMaxCount = 1000000.0f;
/// Fastest the runner may run forward or sideways, in units a second.
inline constexpr float kMaxSpeed = 1000.0f;
/// Most levels the level controller may count (each one a scene file).
inline constexpr int kMaxLevels = 999;

/// One line per value out of range, "<file>: object '<path>': field '<field>' of
/// <Type>: <problem>". Expects the content root to be set and every file to have passed
/// its format check.
[[nodiscard]] std::vector<std::string> CheckContentLimits(const std::string& contentDir);

}  // namespace crownrun
