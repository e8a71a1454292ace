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
};

Size& Current() {
    static Size size;
    return size;
}

}  // namespace

int Screen::width() { return Current().width; }
int Screen::height() { return Current().height; }
Vector2 Screen::size() { return {static_cast<float>(Current().width), static_cast<float>(Current().height)}; }

Vector2 Screen::FittedTo(int framebufferWidth, int framebufferHeight) {
    constexpr double kTallest = 21.0 / 9.0;
    const Vector2 reference{static_cast<float>(kDefaultWidth), static_cast<float>(kDefaultHeight)};
    if (framebufferWidth <= 0 || framebufferHeight <= 0) return reference;
    const double tall = std::min(static_cast<double>(framebufferHeight) / framebufferWidth, kTallest);
    if (tall * kDefaultWidth <= kDefaultHeight) return reference;
    return {static_cast<float>(kDefaultWidth), static_cast<float>(std::lround(tall * kDefaultWidth))};
}

void Screen::SetSize(int width, int height) {
    if (width < 1 || height < 1) {
        Log::Error("Screen size " + std::to_string(width) + " x " + std::to_string(height) +
                   " is not valid; ignored.");
        return;
    }
    Current() = {width, height};
}

}  // namespace engine
