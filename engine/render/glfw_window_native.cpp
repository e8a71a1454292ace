// The desktop backend: a GLFW window with an OpenGL ES 3.0 context (through EGL, else
// the window system's own context API). GLFW lives while a window does: it is started
// by the first window and ended with it, as GLFW allows one set of globals a process.
// The library itself is loaded by the first window, so a headless run never maps it or
// the window system's libraries behind it.
#include <cstdlib>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "engine/platform/native_library.h"
#include "engine/render/gl.h"
#include "engine/render/surface.h"

namespace engine {
namespace {

// clang-format off
#define CROWNRUN_GLFW_FUNCTIONS(X) \
    X(CreateWindow) \
    X(DefaultWindowHints) \
    X(DestroyWindow) \
    X(GetCursorPos) \
    X(GetFramebufferSize) \
    X(GetWindowSize) \
    X(GetWindowUserPointer) \
    X(Init) \
    X(MakeContextCurrent) \
    X(PollEvents) \
    X(SetCharCallback) \
    X(SetCursorPosCallback) \
    X(SetErrorCallback) \
    X(SetFramebufferSizeCallback) \
    X(SetKeyCallback) \
    X(SetMouseButtonCallback) \
    X(SetWindowCloseCallback) \
    X(SetWindowUserPointer) \
    X(SwapBuffers) \
    X(SwapInterval) \
    X(Terminate) \
    X(WindowHint) \
    X(WindowShouldClose)
// clang-format on

// GLFW's functions without their prefix: glfw.Init() is glfwInit().
struct GlfwFunctions {
// decltype takes each pointer's type from GLFW's own header, so a signature can't drift from it.
// The operand is never evaluated, so nothing here needs linking against GLFW. Init becomes
// decltype(&::glfwInit) Init = nullptr.
#define CROWNRUN_GLFW_MEMBER(name) decltype(&::glfw##name) name = nullptr;
    CROWNRUN_GLFW_FUNCTIONS(CROWNRUN_GLFW_MEMBER)
#undef CROWNRUN_GLFW_MEMBER
};
// Null pointers until LoadGlfw fills them; OpenWindow does that before it builds a GlfwWindow or
// makes any GLFW call.
GlfwFunctions glfw;

// Loads GLFW's functions (once), then GL's; false with the reason in `error`.
bool LoadGlfw(std::string& error) {
    static LoadedOnce once;
    return once.Ensure(
        [](std::string& failure) {
            constexpr const char* kLibrary = "libglfw.so.3";
            void* library = OpenNativeLibrary(kLibrary, failure);
            bool found = library != nullptr;
// X(Init) looks up "glfwInit" for glfw.Init. The leading found && stops at the first failure, so
// `failure` names that one and a null library is never searched.
#define CROWNRUN_FIND_GLFW_FUNCTION(name) \
    found = found && FindNativeFunction(library, kLibrary, "glfw" #name, glfw.name, failure);
            CROWNRUN_GLFW_FUNCTIONS(CROWNRUN_FIND_GLFW_FUNCTION)
#undef CROWNRUN_FIND_GLFW_FUNCTION
            if (!found) {
                failure = "the window library is not available: " + failure + " (install libglfw3)";
                return false;
            }
            // GLFW closes the EGL it opens when it terminates, which would unload the driver
            // with what it still holds; kept open here, EGL stays for the process.
            std::string ignored;
            (void)OpenNativeLibrary("libEGL.so.1", ignored);
            // GL's pointers belong to the same step, so no window can open while they are still
            // null. The reason LoadGles gives passes on unchanged.
            return LoadGles(failure);
        },
        error);
}

// GLFW's error callback carries no user pointer, so the text needs a place that a plain function
// can reach.
std::string& LastGlfwError() {
    static std::string text;
    return text;
}

// The text is copied because GLFW guarantees it only until the callback returns. A later error
// replaces an earlier one, so OpenWindow reports the last.
void OnGlfwError(int, const char* description) {
    LastGlfwError() = description ? description : "unknown error";
}

// Both Enter keys become one code. A key without a case still makes an event, as Other.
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

// Encodes one code point as one to four bytes: the lead byte carries the length and the top bits,
// each following byte six more bits under 0x80. Expects a valid code point.
std::string Utf8(unsigned int codepoint) {
    std::string s;
    if (codepoint < 0x80) {
        s += static_cast<char>(codepoint);
    } else if (codepoint < 0x800) {
        // U+00E9: 0xE9 >> 6 is 3, giving C3; the low six bits are 0x29, giving A9.
        s += static_cast<char>(0xC0 | (codepoint >> 6));
        s += static_cast<char>(0x80 | (codepoint & 0x3F));
    } else if (codepoint < 0x10000) {
        // U+20AC becomes E2 82 AC: 2 from the top bits, then 0x02 and 0x2C.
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

// Owns the GLFW window and the running library behind it. GLFW's callbacks turn input into
// WindowEvents in `_events`, where they wait until the caller collects them through PollEvents.
class GlfwWindow final : public Window {
public:
    explicit GlfwWindow(GLFWwindow* window) : _window(window) {
        // The callbacks are lambdas without captures, as GLFW takes plain function pointers, and
        // find their object through this pointer. The object must therefore stay at one address
        // while the window lives.
        glfw.SetWindowUserPointer(_window, this);
        glfw.SetMouseButtonCallback(_window, [](GLFWwindow* w, int button, int action, int) {
            if (button != GLFW_MOUSE_BUTTON_LEFT) return;
            auto* self = static_cast<GlfwWindow*>(glfw.GetWindowUserPointer(w));
            double x = 0, y = 0;
            // The button callback brings no position, so the cursor is asked for it here.
            glfw.GetCursorPos(w, &x, &y);
            self->PushPointer(
                action == GLFW_PRESS ? WindowEvent::Kind::PointerDown : WindowEvent::Kind::PointerUp, x, y);
        });
        glfw.SetCursorPosCallback(_window, [](GLFWwindow* w, double x, double y) {
            static_cast<GlfwWindow*>(glfw.GetWindowUserPointer(w))
                ->PushPointer(WindowEvent::Kind::PointerMove, x, y);
        });
        glfw.SetKeyCallback(_window, [](GLFWwindow* w, int key, int, int action, int) {
            // Auto-repeat is dropped, so holding a key gives one KeyDown and, on release, one
            // KeyUp. Typed text comes through the character callback instead.
            if (action == GLFW_REPEAT) return;
            WindowEvent e;
            e.kind = action == GLFW_PRESS ? WindowEvent::Kind::KeyDown : WindowEvent::Kind::KeyUp;
            e.key = KeyOf(key);
            static_cast<GlfwWindow*>(glfw.GetWindowUserPointer(w))->_events.push_back(e);
        });
        glfw.SetCharCallback(_window, [](GLFWwindow* w, unsigned int codepoint) {
            WindowEvent e;
            e.kind = WindowEvent::Kind::Text;
            e.text = Utf8(codepoint);
            static_cast<GlfwWindow*>(glfw.GetWindowUserPointer(w))->_events.push_back(e);
        });
        glfw.SetFramebufferSizeCallback(_window, [](GLFWwindow* w, int width, int height) {
            WindowEvent e;
            e.kind = WindowEvent::Kind::Resized;
            // A Resized event carries the new size in x and y, in framebuffer pixels.
            e.x = static_cast<float>(width);
            e.y = static_cast<float>(height);
            static_cast<GlfwWindow*>(glfw.GetWindowUserPointer(w))->_events.push_back(e);
        });
        glfw.SetWindowCloseCallback(_window, [](GLFWwindow* w) {
            WindowEvent e;
            e.kind = WindowEvent::Kind::Close;
            static_cast<GlfwWindow*>(glfw.GetWindowUserPointer(w))->_events.push_back(e);
        });
    }

    // The window goes before the library that made it. Terminate answers the Init in OpenWindow.
    ~GlfwWindow() override {
        glfw.DestroyWindow(_window);
        glfw.Terminate();
    }

    void MakeCurrent() override { glfw.MakeContextCurrent(_window); }
    void BindFramebuffer() override { glBindFramebuffer(GL_FRAMEBUFFER, 0); }
    // Asked of GLFW on each call, so it follows a resize at once; in framebuffer pixels, not
    // desktop units.
    [[nodiscard]] int width() const override {
        int w = 0, h = 0;
        glfw.GetFramebufferSize(_window, &w, &h);
        return w;
    }
    [[nodiscard]] int height() const override {
        int w = 0, h = 0;
        glfw.GetFramebufferSize(_window, &w, &h);
        return h;
    }
    void Present() override { glfw.SwapBuffers(_window); }
    // Call it before Present: after a swap the back buffer's contents are undefined.
    [[nodiscard]] std::vector<std::uint8_t> ReadPixels() override {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return ReadFramebufferTopDown(width(), height());
    }

    // GLFW runs the callbacks inside its own PollEvents, so the queue is up to date when that
    // returns. Events are appended to `out`, which keeps what it held, and the queue is emptied so
    // that each is handed over once.
    void PollEvents(std::vector<WindowEvent>& out) override {
        glfw.PollEvents();
        out.insert(out.end(), _events.begin(), _events.end());
        _events.clear();
    }
    [[nodiscard]] bool shouldClose() const override { return glfw.WindowShouldClose(_window) != 0; }

private:
    // Cursor positions come in desktop units; the game reads framebuffer pixels.
    void PushPointer(WindowEvent::Kind kind, double x, double y) {
        int windowWidth = 0, windowHeight = 0, framebufferWidth = 0, framebufferHeight = 0;
        glfw.GetWindowSize(_window, &windowWidth, &windowHeight);
        glfw.GetFramebufferSize(_window, &framebufferWidth, &framebufferHeight);
        // With a window 800 units wide over 1600 pixels sx is 2, so x = 100.5 becomes 201. A
        // window without size would divide by zero and takes 1 instead.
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

// Makes one attempt with the given context API; null when it fails, with GLFW's reason left in
// LastGlfwError.
GLFWwindow* TryCreate(const WindowOptions& o, int contextApi) {
    // Hints persist between calls, so each attempt starts again from the defaults.
    glfw.DefaultWindowHints();
    glfw.WindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfw.WindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfw.WindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfw.WindowHint(GLFW_CONTEXT_CREATION_API, contextApi);
    glfw.WindowHint(GLFW_RESIZABLE, o.resizable ? GLFW_TRUE : GLFW_FALSE);
    glfw.WindowHint(GLFW_SAMPLES, o.samples);
    glfw.WindowHint(GLFW_DEPTH_BITS, 24);
    return glfw.CreateWindow(o.width, o.height, o.title.c_str(), nullptr, nullptr);
}

}  // namespace

bool DisplayAvailable() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        // A variable that is set but empty counts as no display.
        if (value && *value) return true;
    }
    return false;
}

// The display is checked before anything is loaded. From Init on, each failure must leave GLFW
// ended, and success hands that duty to the GlfwWindow returned.
std::unique_ptr<Window> OpenWindow(const WindowOptions& options, std::string& error) {
    if (!DisplayAvailable()) {
        error = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return nullptr;
    }
    if (!LoadGlfw(error)) return nullptr;
    // GLFW allows this call before Init, and it has to come first for Init's own errors to be
    // caught.
    glfw.SetErrorCallback(OnGlfwError);
    // Drops the text of an earlier attempt, which would otherwise be reported as this one's
    // reason.
    LastGlfwError().clear();
    // A failed glfwInit cleans up after itself, so this path needs no Terminate.
    if (!glfw.Init()) {
        error = "GLFW can't start: " + LastGlfwError();
        return nullptr;
    }
    GLFWwindow* window = TryCreate(options, GLFW_EGL_CONTEXT_API);
    if (!window) window = TryCreate(options, GLFW_NATIVE_CONTEXT_API);
    if (!window) {
        error = "no window with an OpenGL ES 3.0 context: " + LastGlfwError();
        // No GlfwWindow exists yet whose destructor would end GLFW.
        glfw.Terminate();
        return nullptr;
    }
    // SwapInterval acts on the current context, so this comes first. The context stays current for
    // the caller.
    glfw.MakeContextCurrent(window);
    glfw.SwapInterval(options.vsync ? 1 : 0);
    return std::make_unique<GlfwWindow>(window);
}

}  // namespace engine
