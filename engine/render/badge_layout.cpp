/*
 * Settles badges one at a time in the given order, lifting each past the already settled
 * rectangles it overlaps.
 */
#include "engine/render/badge_layout.h"

namespace engine {
namespace {

bool Overlap(const Rect& a, const Rect& b) {
    // Strict comparisons let edges touch, so a zero gap still settles.
    return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
}

}  // namespace

std::vector<float> StackBadges(const std::vector<Rect>& nearestFirst, float gap) {
    std::vector<float> shifts(nearestFirst.size(), 0.0f);
    std::vector<Rect> placed;
    placed.reserve(nearestFirst.size());
    for (std::size_t i = 0; i < nearestFirst.size(); ++i) {
        Rect r = nearestFirst[i];
        // Each lift ends above one placed badge, so it settles within as many rounds.
        for (std::size_t round = 0; round <= placed.size(); ++round) {
            // A lift can land on a badge checked earlier in this pass, hence another pass after a
            // move.
            bool moved = false;
            for (const Rect& p : placed)
                if (Overlap(r, p)) {
                    r.y = p.yMax() + gap;
                    moved = true;
                }
            if (!moved) break;
        }
        // With gap 2, a badge at y 4 overlapping one spanning 0 to 10 goes to 12: shift 8.
        shifts[i] = r.y - nearestFirst[i].y;
        placed.push_back(r);
    }
    return shifts;
}

}  // namespace engine
