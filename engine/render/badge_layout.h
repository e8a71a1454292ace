// Where world-space badges (count plates) are drawn when they would cover each other on
// the screen: the nearest keeps its place and each farther one is lifted just clear of
// those already placed, so every number stays readable in a crowd (a boss group seen
// from the side, the King beside the runner). Only the drawing moves; the badges'
// transforms stay where the game put them.
#pragma once

#include <vector>

#include "engine/ui/rect.h"

namespace engine {

/// Upward shifts (in the rectangles' units, one for each) that leave no two of
/// `nearestFirst` overlapping, with `gap` between a lifted one and what it clears.
[[nodiscard]] std::vector<float> StackBadges(const std::vector<Rect>& nearestFirst, float gap);

}  // namespace engine
