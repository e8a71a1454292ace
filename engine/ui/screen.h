// Screen: the size of the drawing surface in pixels, as the application last set it
// (the window's framebuffer, or the simulated phone). Portrait 1080 x 1920 until told
// otherwise. Screen-space canvases follow it at the next frame's input phase.
#pragma once

#include "engine/math/math.h"
#include "engine/ui/rect.h"

namespace engine {

class Screen {
public:
    static constexpr int kDefaultWidth = 1080;
    static constexpr int kDefaultHeight = 1920;

    [[nodiscard]] static int width();
    [[nodiscard]] static int height();
    [[nodiscard]] static Vector2 size();
    /// Both sides must be at least one pixel; anything else is logged and ignored.
    static void SetSize(int width, int height);
    /// The screen a framebuffer of that size shows whole: the reference width and as
    /// tall as the framebuffer's shape, for portrait shapes from 9:16 to 9:21 (a modern
    /// phone fills with picture, nothing stretched); wider shapes, landscape too, keep
    /// the reference phone and show it with bars, and taller ones are held at 9:21.
    [[nodiscard]] static Vector2 FittedTo(int framebufferWidth, int framebufferHeight);
    /// How far in from each edge, in Screen pixels, nothing of the UI should lie (a
    /// phone's notch, rounded corners and home bar); 0 unless the host says so. Screen-
    /// space canvases lay themselves out inside it; the 3D view still fills the screen.
    struct Insets {
        float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
    };
    [[nodiscard]] static Insets safeInsets();
    /// Negative insets read as 0, and together they leave at least half of each side.
    static void SetSafeInsets(const Insets& insets);
    /// The screen less the insets (origin bottom left).
    [[nodiscard]] static Rect safeArea();
};

}  // namespace engine
