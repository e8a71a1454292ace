// The desktop backend: a GLFW window with an OpenGL ES 3.0 context (through EGL, else
// the window system's own context API). GLFW lives while a window does: it is started
// by the first window and ended with it, as GLFW allows one set of globals a process.
#include <cstdlib>

#include <GLFW/glfw3.h>

#include "engine/render/gl.h"
#include "engine/render/surface.h"

namespace engine {
namespace {

std::string& LastGlfwError() {
    static std::string text;
    return text;
}

void OnGlfwError(int, const char* description) {
    LastGlfwError() = description ? description : "unknown error";
}

WindowEvent::KeyCode KeyOf(int key) {
    using K = WindowEvent::KeyCode;
    switch (key) {
        case GLFW_KEY_LEFT: return K::Left;
        case GLFW_KEY_RIGHT: return K::Right;
        case GLFW_KEY_UP: return K::Up;
        case GLFW_KEY_DOWN: return K::Down;
        case GLFW_KEY_SPACE: return K::Space;
        case GLFW_KEY_ESCAPE: return K::Escape;
        case GLFW_KEY_ENTER:
        case GLFW_KEY_KP_ENTER: return K::Enter;
        case GLFW_KEY_BACKSPACE: return K::Backspace;
        case GLFW_KEY_A: return K::A;
        case GLFW_KEY_D: return K::D;
        default: return K::Other;
    }
}

std::string Utf8(unsigned int codepoint) {
    std::string s;
    if (codepoint < 0x80) {
        s += static_cast<char>(codepoint);
    } else if (codepoint < 0x800) {
        s += static_cast<char>(0xC0 | (codepoint >> 6));
        s += static_cast<char>(0x80 | (codepoint & 0x3F));
    } else if (codepoint < 0x10000) {
        s += static_cast<char>(0xE0 | (codepoint >> 12));
        s += static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (codepoint & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (codepoint >> 18));
        s += static_cast<char>(0x80 | ((codepoint >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (codepoint & 0x3F));
    }
    return s;
}

class GlfwWindow final : public Window {
public:
    explicit GlfwWindow(GLFWwindow* window) : _window(window) {
        glfwSetWindowUserPointer(_window, this);
        glfwSetMouseButtonCallback(_window, [](GLFWwindow* w, int button, int action, int) {
            if (button != GLFW_MOUSE_BUTTON_LEFT) return;
            auto* self = static_cast<GlfwWindow*>(glfwGetWindowUserPointer(w));
            double x = 0, y = 0;
            glfwGetCursorPos(w, &x, &y);
            self->PushPointer(
                action == GLFW_PRESS ? WindowEvent::Kind::PointerDown : WindowEvent::Kind::PointerUp, x, y);
        });
        glfwSetCursorPosCallback(_window, [](GLFWwindow* w, double x, double y) {
            static_cast<GlfwWindow*>(glfwGetWindowUserPointer(w))
                ->PushPointer(WindowEvent::Kind::PointerMove, x, y);
        });
        glfwSetKeyCallback(_window, [](GLFWwindow* w, int key, int, int action, int) {
            if (action == GLFW_REPEAT) return;
            WindowEvent e;
            e.kind = action == GLFW_PRESS ? WindowEvent::Kind::KeyDown : WindowEvent::Kind::KeyUp;
            e.key = KeyOf(key);
            static_cast<GlfwWindow*>(glfwGetWindowUserPointer(w))->_events.push_back(e);
        });
        glfwSetCharCallback(_window, [](GLFWwindow* w, unsigned int codepoint) {
            WindowEvent e;
            e.kind = WindowEvent::Kind::Text;
            e.text = Utf8(codepoint);
            static_cast<GlfwWindow*>(glfwGetWindowUserPointer(w))->_events.push_back(e);
        });
        glfwSetFramebufferSizeCallback(_window, [](GLFWwindow* w, int width, int height) {
            WindowEvent e;
            e.kind = WindowEvent::Kind::Resized;
            e.x = static_cast<float>(width);
            e.y = static_cast<float>(height);
            static_cast<GlfwWindow*>(glfwGetWindowUserPointer(w))->_events.push_back(e);
        });
        glfwSetWindowCloseCallback(_window, [](GLFWwindow* w) {
            WindowEvent e;
            e.kind = WindowEvent::Kind::Close;
            static_cast<GlfwWindow*>(glfwGetWindowUserPointer(w))->_events.push_back(e);
        });
    }

    ~GlfwWindow() override {
        glfwDestroyWindow(_window);
        glfwTerminate();
    }

    void MakeCurrent() override { glfwMakeContextCurrent(_window); }
    void BindFramebuffer() override { glBindFramebuffer(GL_FRAMEBUFFER, 0); }
    [[nodiscard]] int width() const override {
        int w = 0, h = 0;
        glfwGetFramebufferSize(_window, &w, &h);
        return w;
    }
    [[nodiscard]] int height() const override {
        int w = 0, h = 0;
        glfwGetFramebufferSize(_window, &w, &h);
        return h;
    }
    void Present() override { glfwSwapBuffers(_window); }
    [[nodiscard]] std::vector<std::uint8_t> ReadPixels() override {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return ReadFramebufferTopDown(width(), height());
    }

    void PollEvents(std::vector<WindowEvent>& out) override {
        glfwPollEvents();
        out.insert(out.end(), _events.begin(), _events.end());
        _events.clear();
    }
    [[nodiscard]] bool shouldClose() const override { return glfwWindowShouldClose(_window) != 0; }

private:
    // Cursor positions come in desktop units; the game reads framebuffer pixels.
    void PushPointer(WindowEvent::Kind kind, double x, double y) {
        int windowWidth = 0, windowHeight = 0, framebufferWidth = 0, framebufferHeight = 0;
        glfwGetWindowSize(_window, &windowWidth, &windowHeight);
        glfwGetFramebufferSize(_window, &framebufferWidth, &framebufferHeight);
        double sx = windowWidth > 0 ? static_cast<double>(framebufferWidth) / windowWidth : 1.0;
        double sy = windowHeight > 0 ? static_cast<double>(framebufferHeight) / windowHeight : 1.0;
        WindowEvent e;
        e.kind = kind;
        e.x = static_cast<float>(x * sx);
        e.y = static_cast<float>(y * sy);
        _events.push_back(e);
    }

    GLFWwindow* _window;
    std::vector<WindowEvent> _events;
};

GLFWwindow* TryCreate(const WindowOptions& o, int contextApi) {
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_CONTEXT_CREATION_API, contextApi);
    glfwWindowHint(GLFW_RESIZABLE, o.resizable ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_SAMPLES, o.samples);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    return glfwCreateWindow(o.width, o.height, o.title.c_str(), nullptr, nullptr);
}

}  // namespace

bool DisplayAvailable() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

std::unique_ptr<Window> OpenWindow(const WindowOptions& options, std::string& error) {
    if (!DisplayAvailable()) {
        error = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return nullptr;
    }
    glfwSetErrorCallback(OnGlfwError);
    LastGlfwError().clear();
    if (!glfwInit()) {
        error = "GLFW can't start: " + LastGlfwError();
        return nullptr;
    }
    GLFWwindow* window = TryCreate(options, GLFW_EGL_CONTEXT_API);
    if (!window) window = TryCreate(options, GLFW_NATIVE_CONTEXT_API);
    if (!window) {
        error = "no window with an OpenGL ES 3.0 context: " + LastGlfwError();
        glfwTerminate();
        return nullptr;
    }
    glfwMakeContextCurrent(window);
    glfwSwapInterval(options.vsync ? 1 : 0);
    return std::make_unique<GlfwWindow>(window);
}

}  // namespace engine
