/*
 * Holds the one screen size and its safe insets, shared by all callers through a function-local
 * static. SetSize replaces the whole record, so insets must be set after the size they belong to.
 * FittedTo only computes a size; it takes effect once passed to SetSize.
 */
#include "engine/ui/screen.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"

namespace engine {
namespace {

struct Size {
    int width = Screen::kDefaultWidth;
    int height = Screen::kDefaultHeight;
    Screen::Insets safe;
};

Size& Current() {
    static Size size;
    return size;
}

}  // namespace

int Screen::width() { return Current().width; }
int Screen::height() { return Current().height; }
Vector2 Screen::size() { return {static_cast<float>(Current().width), static_cast<float>(Current().height)}; }

Screen::Insets Screen::safeInsets() { return Current().safe; }

void Screen::SetSafeInsets(const Insets& insets) {
    // Turns negative and non-finite insets into 0, then shrinks a pair that exceeds half the side,
    // keeping its proportions. On a side of 1000, insets 400 and 600 exceed 500, so both are
    // halved to 200 and 300.
    auto clampPair = [](float a, float b, float side, float& outA, float& outB) {
        a = std::max(0.0f, std::isfinite(a) ? a : 0.0f);
        b = std::max(0.0f, std::isfinite(b) ? b : 0.0f);
        const float most = side * 0.5f;
        const float scale = a + b > most ? most / (a + b) : 1.0f;
        outA = a * scale;
        outB = b * scale;
    };
    Insets& safe = Current().safe;
    clampPair(insets.left, insets.right, static_cast<float>(Current().width), safe.left, safe.right);
    clampPair(insets.bottom, insets.top, static_cast<float>(Current().height), safe.bottom, safe.top);
}

Rect Screen::safeArea() {
    const Insets& s = Current().safe;
    const float w = static_cast<float>(Current().width), h = static_cast<float>(Current().height);
    return {s.left, s.bottom, std::max(0.0f, w - s.left - s.right), std::max(0.0f, h - s.bottom - s.top)};
}

// Keeps the default width and lets only the height grow. A 1000 x 2000 framebuffer has ratio 2,
// giving a height of twice the default width if that exceeds the default height; 1000 x 3000 is
// capped at 21:9. Wider shapes and non-positive sizes get the default size.
Vector2 Screen::FittedTo(int framebufferWidth, int framebufferHeight) {
    constexpr double kTallest = 21.0 / 9.0;
    const Vector2 reference{static_cast<float>(kDefaultWidth), static_cast<float>(kDefaultHeight)};
    if (framebufferWidth <= 0 || framebufferHeight <= 0) return reference;
    const double tall = std::min(static_cast<double>(framebufferHeight) / framebufferWidth, kTallest);
    if (tall * kDefaultWidth <= kDefaultHeight) return reference;
    return {static_cast<float>(kDefaultWidth), static_cast<float>(std::lround(tall * kDefaultWidth))};
}

void Screen::SetSize(int width, int height) {
    // A rejected size leaves the previous size and insets in force.
    if (width < 1 || height < 1) {
        Log::Error("Screen size " + std::to_string(width) + " x " + std::to_string(height) + " is not valid; ignored.");
        return;
    }
    Current() = Size{width, height, {}};  // a new size starts without insets until they are set again
}

}  // namespace engine
