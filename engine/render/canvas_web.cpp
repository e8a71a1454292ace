// The browser backend: a WebGL 2 context (OpenGL ES 3.0 to the renderer) on the page's
// canvas "#canvas", with its mouse, touch and key events. The browser has no
// display-less surface: OpenOffscreenSurface always says so.
//
// The canvas's pixels follow its size on the page times the device pixel ratio, checked
// every frame, so the picture stays sharp at any ratio and after a rotation or resize.
// The first finger down steers until it lifts; other fingers are ignored. Browsers
// follow a touch with made-up mouse events, so mouse events are ignored while a finger
// is down and for a moment after: one tap is one press. A lost context (the page's
// WebGL taken away) is reported as ContextLost; when the browser gives it back, a fresh
// context of the same canvas is set up and ContextRestored follows.
#include <algorithm>
#include <cmath>

#include <emscripten/html5.h>

#include "engine/core/log.h"
#include "engine/render/gl.h"
#include "engine/render/surface.h"

namespace engine {
namespace {

constexpr const char* kCanvas = "#canvas";
// Milliseconds after a touch in which mouse events are the browser's echo of it.
constexpr double kTouchEchoMilliseconds = 1000.0;
// The canvas never asks for more pixels a side than phones' GPUs draw into.
constexpr int kLargestCanvasSide = 4096;
constexpr double kMostPixelsPerCssPixel = 2.0;

WindowEvent::KeyCode KeyOf(const char* code) {
    using K = WindowEvent::KeyCode;
    const std::string c = code;
    if (c == "ArrowLeft") return K::Left;
    if (c == "ArrowRight") return K::Right;
    if (c == "ArrowUp") return K::Up;
    if (c == "ArrowDown") return K::Down;
    if (c == "Space") return K::Space;
    if (c == "Escape") return K::Escape;
    if (c == "Enter" || c == "NumpadEnter") return K::Enter;
    if (c == "Backspace") return K::Backspace;
    if (c == "KeyA") return K::A;
    if (c == "KeyD") return K::D;
    return K::Other;
}

class CanvasWindow final : public Window {
public:
    CanvasWindow(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context, const EmscriptenWebGLContextAttributes& attributes)
        : _context(context), _attributes(attributes) {
        emscripten_set_mousedown_callback(kCanvas, this, true, &CanvasWindow::OnMouse);
        emscripten_set_mouseup_callback(kCanvas, this, true, &CanvasWindow::OnMouse);
        emscripten_set_mousemove_callback(kCanvas, this, true, &CanvasWindow::OnMouse);
        emscripten_set_touchstart_callback(kCanvas, this, true, &CanvasWindow::OnTouch);
        emscripten_set_touchmove_callback(kCanvas, this, true, &CanvasWindow::OnTouch);
        emscripten_set_touchend_callback(kCanvas, this, true, &CanvasWindow::OnTouch);
        emscripten_set_touchcancel_callback(kCanvas, this, true, &CanvasWindow::OnTouch);
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &CanvasWindow::OnKey);
        emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &CanvasWindow::OnKey);
        emscripten_set_webglcontextlost_callback(kCanvas, this, true, &CanvasWindow::OnContextLost);
        emscripten_set_webglcontextrestored_callback(kCanvas, this, true, &CanvasWindow::OnContextRestored);
        FitToPage();
    }
    ~CanvasWindow() override {
        emscripten_html5_remove_all_event_listeners();
        emscripten_webgl_destroy_context(_context);
    }

    void MakeCurrent() override { emscripten_webgl_make_context_current(_context); }
    void BindFramebuffer() override { glBindFramebuffer(GL_FRAMEBUFFER, 0); }
    [[nodiscard]] int width() const override {
        int w = 0, h = 0;
        emscripten_get_canvas_element_size(kCanvas, &w, &h);
        return w;
    }
    [[nodiscard]] int height() const override {
        int w = 0, h = 0;
        emscripten_get_canvas_element_size(kCanvas, &w, &h);
        return h;
    }
    // The browser shows the frame when control returns to it.
    void Present() override {}
    [[nodiscard]] std::vector<std::uint8_t> ReadPixels() override {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return ReadFramebufferTopDown(width(), height());
    }
    void PollEvents(std::vector<WindowEvent>& out) override {
        if (FitToPage()) {
            WindowEvent resized;
            resized.kind = WindowEvent::Kind::Resized;
            _events.push_back(resized);
        }
        out.insert(out.end(), _events.begin(), _events.end());
        _events.clear();
    }
    [[nodiscard]] bool shouldClose() const override { return false; }

private:
    // Gives the canvas as many pixels as it covers on the screen, at most two to a CSS
    // pixel: a phone's three would be more than twice the pixels to fill every frame for
    // little a player sees; true when that changed.
    bool FitToPage() {
        double cssWidth = 0, cssHeight = 0;
        emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
        if (cssWidth <= 0 || cssHeight <= 0) return false;
        const double ratio = std::clamp(emscripten_get_device_pixel_ratio(), 1e-3, kMostPixelsPerCssPixel);
        const int w = std::clamp(static_cast<int>(std::lround(cssWidth * ratio)), 1, kLargestCanvasSide);
        const int h = std::clamp(static_cast<int>(std::lround(cssHeight * ratio)), 1, kLargestCanvasSide);
        if (w == width() && h == height()) return false;
        emscripten_set_canvas_element_size(kCanvas, w, h);
        return true;
    }

    // Page coordinates come in CSS pixels; the game reads the canvas's own pixels.
    void PushPointer(WindowEvent::Kind kind, double cssX, double cssY) {
        double cssWidth = 0, cssHeight = 0;
        emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
        WindowEvent e;
        e.kind = kind;
        e.x = static_cast<float>(cssWidth > 0 ? cssX * width() / cssWidth : cssX);
        e.y = static_cast<float>(cssHeight > 0 ? cssY * height() / cssHeight : cssY);
        _events.push_back(e);
    }

    static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* m, void* user) {
        auto* self = static_cast<CanvasWindow*>(user);
        if (self->_touch >= 0 || emscripten_get_now() - self->_lastTouch < kTouchEchoMilliseconds)
            return EM_TRUE;
        if (type != EMSCRIPTEN_EVENT_MOUSEMOVE && m->button != 0) return EM_FALSE;
        WindowEvent::Kind kind = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? WindowEvent::Kind::PointerDown
                                 : type == EMSCRIPTEN_EVENT_MOUSEUP ? WindowEvent::Kind::PointerUp
                                                                    : WindowEvent::Kind::PointerMove;
        self->PushPointer(kind, m->targetX, m->targetY);
        return EM_TRUE;
    }

    // The first finger down is the primary pointer until it lifts.
    static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* t, void* user) {
        auto* self = static_cast<CanvasWindow*>(user);
        self->_lastTouch = emscripten_get_now();
        for (int i = 0; i < t->numTouches; ++i) {
            const EmscriptenTouchPoint& p = t->touches[i];
            if (!p.isChanged) continue;
            if (type == EMSCRIPTEN_EVENT_TOUCHSTART && self->_touch < 0) {
                self->_touch = static_cast<long>(p.identifier);
                self->PushPointer(WindowEvent::Kind::PointerDown, p.targetX, p.targetY);
            } else if (p.identifier == self->_touch) {
                if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                    self->PushPointer(WindowEvent::Kind::PointerMove, p.targetX, p.targetY);
                } else {
                    self->PushPointer(WindowEvent::Kind::PointerUp, p.targetX, p.targetY);
                    self->_touch = -1;
                }
            }
        }
        return EM_TRUE;
    }

    static EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* k, void* user) {
        auto* self = static_cast<CanvasWindow*>(user);
        if (k->repeat) return EM_TRUE;
        WindowEvent e;
        e.kind = type == EMSCRIPTEN_EVENT_KEYDOWN ? WindowEvent::Kind::KeyDown : WindowEvent::Kind::KeyUp;
        e.key = KeyOf(k->code);
        self->_events.push_back(e);
        // One printable character: typed text for the focused field.
        if (type == EMSCRIPTEN_EVENT_KEYDOWN && k->key[0] && !k->key[1] && !k->ctrlKey && !k->metaKey) {
            WindowEvent text;
            text.kind = WindowEvent::Kind::Text;
            text.text = k->key;
            self->_events.push_back(text);
        }
        return e.key == WindowEvent::KeyCode::Other ? EM_FALSE : EM_TRUE;
    }

    // Returning true keeps the browser from giving the context up for good.
    static EM_BOOL OnContextLost(int, const void*, void* user) {
        auto* self = static_cast<CanvasWindow*>(user);
        WindowEvent e;
        e.kind = WindowEvent::Kind::ContextLost;
        self->_events.push_back(e);
        return EM_TRUE;
    }

    // Everything made on the old context is gone, the extensions' state included, so the
    // restored one is set up as a new context of the same canvas.
    static EM_BOOL OnContextRestored(int, const void*, void* user) {
        auto* self = static_cast<CanvasWindow*>(user);
        EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
            emscripten_webgl_create_context(kCanvas, &self->_attributes);
        if (context <= 0) {
            Log::Error("The page's WebGL 2 context came back but can't be set up again");
            return EM_TRUE;
        }
        self->_context = context;
        emscripten_webgl_make_context_current(context);
        WindowEvent e;
        e.kind = WindowEvent::Kind::ContextRestored;
        self->_events.push_back(e);
        return EM_TRUE;
    }

    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE _context;
    EmscriptenWebGLContextAttributes _attributes;
    std::vector<WindowEvent> _events;
    long _touch = -1;
    double _lastTouch = -1e9;  // emscripten_get_now() of the last touch event
};

}  // namespace

bool DisplayAvailable() { return true; }

std::unique_ptr<Window> OpenWindow(const WindowOptions& options, std::string& error) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.depth = EM_TRUE;
    attributes.antialias = options.samples > 0 ? EM_TRUE : EM_FALSE;
    // The page sizes the canvas; the window's own size is only a start before the first frame.
    emscripten_set_canvas_element_size(kCanvas, options.width, options.height);
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(kCanvas, &attributes);
    if (context <= 0) {
        error = "the browser gives no WebGL 2 context";
        return nullptr;
    }
    emscripten_webgl_make_context_current(context);
    return std::make_unique<CanvasWindow>(context, attributes);
}

std::unique_ptr<Surface> OpenOffscreenSurface(int, int, int, std::string& error) {
    error = "the browser build has no offscreen surface";
    return nullptr;
}

}  // namespace engine
