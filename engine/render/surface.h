// Surfaces: where the renderer draws. A surface owns one OpenGL ES 3.0 context (made
// current when the surface opens, and by MakeCurrent) and a framebuffer of a size in
// pixels; ReadPixels returns what was drawn as RGBA8 rows from the top.
//
// Backends, one file each, chosen by the build (cmake/sources.cmake): natively a GLFW
// window (glfw_window_native.cpp) and an EGL surfaceless context drawing into a
// framebuffer object (egl_offscreen_native.cpp); in the browser a WebGL 2 canvas
// (canvas_web.cpp), which has no offscreen surface. Opening never throws and never
// exits: it returns nullptr with the reason in `error`. Events are queued by the window
// and handed out by PollEvents in the order they came, in window pixels (origin top
// left, y down, the framebuffer's pixels, not the desktop's scaled units).
//
// A browser may take the canvas's context away (phones do under memory pressure): the
// window then queues ContextLost, and ContextRestored once drawing works again, by
// which time every GPU object made before is gone and the renderer must be made anew.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Surface {
public:
    virtual ~Surface() = default;

    virtual void MakeCurrent() = 0;
    /// Binds the surface's framebuffer for drawing (the window's own, or the FBO).
    virtual void BindFramebuffer() = 0;
    [[nodiscard]] virtual int width() const = 0;
    [[nodiscard]] virtual int height() const = 0;
    /// Shows the frame drawn (a window swaps its buffers).
    virtual void Present() = 0;
    /// The pixels of the frame drawn so far, RGBA8, rows from the top; call it before
    /// Present, after which a window's back buffer holds nothing defined.
    [[nodiscard]] virtual std::vector<std::uint8_t> ReadPixels() = 0;
    /// "OpenGL ES 3.2 Mesa 22.3.6 (llvmpipe ...)": what draws, for the user's log.
    [[nodiscard]] std::string description() const;
};

struct WindowEvent {
    enum class Kind {
        PointerDown,
        PointerMove,
        PointerUp,
        KeyDown,
        KeyUp,
        Text,
        Resized,
        Close,
        ContextLost,
        ContextRestored
    };
    enum class KeyCode { Other, Left, Right, Up, Down, Space, Escape, Enter, Backspace, A, D };
    Kind kind = Kind::PointerMove;
    float x = 0.0f, y = 0.0f;  // pointer events: framebuffer pixels, origin top left
    KeyCode key = KeyCode::Other;
    std::string text;  // Text: UTF-8
};

class Window : public Surface {
public:
    /// Takes the events that arrived since the last call (non-blocking).
    virtual void PollEvents(std::vector<WindowEvent>& out) = 0;
    [[nodiscard]] virtual bool shouldClose() const = 0;
};

struct WindowOptions {
    int width = 540;  // the window's size in desktop units
    int height = 960;
    std::string title = "Crown Run";
    bool resizable = true;
    bool vsync = true;
    int samples = 0;  // multisampling (0: none)
};

/// True when a window can be tried at all (natively: DISPLAY or WAYLAND_DISPLAY is set).
[[nodiscard]] bool DisplayAvailable();
/// Opens a window with a GLES 3 context; nullptr with the reason when it can't.
[[nodiscard]] std::unique_ptr<Window> OpenWindow(const WindowOptions& options, std::string& error);
/// A display-less surface of `width` x `height` pixels with `samples`-fold
/// multisampling (0: none); nullptr with the reason when there is no GPU or EGL.
[[nodiscard]] std::unique_ptr<Surface> OpenOffscreenSurface(int width, int height, int samples,
                                                            std::string& error);

/// Reads the bound framebuffer's `width` x `height` pixels, rows from the top (GL's
/// rows come bottom-up).
[[nodiscard]] std::vector<std::uint8_t> ReadFramebufferTopDown(int width, int height);

}  // namespace engine
