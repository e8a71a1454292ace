// The display-less backend: an EGL context on Mesa's surfaceless platform, drawing into
// a framebuffer object (multisampled when asked, resolved into a plain one when read).
// The EGL display is initialised once per process and kept: terminating it would end
// every other surface's context too. EGL itself is loaded with the first surface.
#include <cstring>

// Must stand before egl.h: with 0 the header gives the PFN types but no function prototypes, so
// the pointers below can take the functions' own names.
#define EGL_EGL_PROTOTYPES 0
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "engine/platform/native_library.h"
#include "engine/render/gl.h"
#include "engine/render/surface.h"

namespace engine {
namespace {

// clang-format off
#define CROWNRUN_EGL_FUNCTIONS(X) \
    X(eglBindAPI, PFNEGLBINDAPIPROC) \
    X(eglChooseConfig, PFNEGLCHOOSECONFIGPROC) \
    X(eglCreateContext, PFNEGLCREATECONTEXTPROC) \
    X(eglDestroyContext, PFNEGLDESTROYCONTEXTPROC) \
    X(eglGetPlatformDisplay, PFNEGLGETPLATFORMDISPLAYPROC) \
    X(eglInitialize, PFNEGLINITIALIZEPROC) \
    X(eglMakeCurrent, PFNEGLMAKECURRENTPROC) \
    X(eglQueryString, PFNEGLQUERYSTRINGPROC)
// clang-format on

#define CROWNRUN_DEFINE_EGL_FUNCTION(name, type) type name = nullptr;
// One null pointer per entry of the list; calls through them are valid once LoadEgl has filled
// them in.
CROWNRUN_EGL_FUNCTIONS(CROWNRUN_DEFINE_EGL_FUNCTION)
#undef CROWNRUN_DEFINE_EGL_FUNCTION

// Loads libEGL's functions, then GL's; false with the reason in `error`.
bool LoadEgl(std::string& error) {
    constexpr const char* kLibrary = "libEGL.so.1";
    void* library = OpenNativeLibrary(kLibrary, error);
    bool found = library != nullptr;
#define CROWNRUN_FIND_EGL_FUNCTION(name, type) \
    found = found && FindNativeFunction(library, kLibrary, #name, name, error);
    // After the first miss `found &&` skips the remaining lookups, so `error` keeps the reason of
    // that miss, and a null library is never searched.
    CROWNRUN_EGL_FUNCTIONS(CROWNRUN_FIND_EGL_FUNCTION)
#undef CROWNRUN_FIND_EGL_FUNCTION
    if (!found) {
        error = "EGL is not available: " + error + " (install libegl1)";
        return false;
    }
    // Reached with every EGL pointer set. A failure here keeps LoadGles's own message, without the
    // EGL prefix above.
    return LoadGles(error);
}

constexpr EGLint kEsMajorVersion = 3;
constexpr EGLint kEsMinorVersion = 0;

// Looks for a whole word in a space-separated list: "EGL_KHR_image" is not found in
// "EGL_KHR_image_base", since '_' follows the match instead of a space or the end. A null list,
// which eglQueryString returns on an error, counts as having no extension.
bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    const std::size_t length = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length)
        if ((p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0')) return true;
    return false;
}

// The surfaceless display, initialised on first use; EGL_NO_DISPLAY with `error` set
// when the platform is missing.
EGLDisplay SurfacelessDisplay(std::string& error) {
    // The outcome of the first call, good or bad, is kept for the process. Later calls return the
    // same display, or the same failure text, without trying again.
    static EGLDisplay display = EGL_NO_DISPLAY;
    static std::string failure;
    static bool tried = false;
    if (tried) {
        error = failure;
        return display;
    }
    tried = true;
    if (!LoadEgl(failure)) {
        error = failure;
        return EGL_NO_DISPLAY;
    }
    // Asking with EGL_NO_DISPLAY lists the client extensions, which can be read before a display
    // exists. The platform must be known to be there before its display is requested.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        failure = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless; install libegl-mesa0)";
        error = failure;
        return EGL_NO_DISPLAY;
    }
    EGLDisplay d = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor)) {
        failure =
            "EGL's surfaceless display does not initialise (no GPU or software renderer; install "
            "libgl1-mesa-dri)";
        error = failure;
        return EGL_NO_DISPLAY;
    }
    // Stored after initialisation has succeeded, so each failing path above leaves EGL_NO_DISPLAY
    // for later calls to return.
    display = d;
    return display;
}

// Owns its context and GL objects but not the display, which the surfaces share. Construction
// makes no GL object: Build must follow, with the context current, before anything is drawn. A
// _resolveFramebuffer of 0 means the surface is not multisampled.
class OffscreenSurface final : public Surface {
public:
    OffscreenSurface(EGLDisplay display, EGLContext context, int width, int height)
        : _display(display), _context(context), _width(width), _height(height) {}

    // GL deletes names in the current context, so this one is made current first. Names still 0
    // are ignored, which lets a surface whose Build stopped halfway be destroyed the same way. EGL
    // puts off destroying a context while it is current, hence the release before the destroy.
    // Afterwards no context is current on this thread, and another surface needs its MakeCurrent
    // before drawing.
    ~OffscreenSurface() override {
        MakeCurrent();
        GLuint renderbuffers[] = {_color, _depth, _resolveColor};
        glDeleteRenderbuffers(3, renderbuffers);
        GLuint framebuffers[] = {_framebuffer, _resolveFramebuffer};
        glDeleteFramebuffers(2, framebuffers);
        eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(_display, _context);
    }

    // Builds the framebuffers; false when the driver refuses them.
    bool Build(int samples, std::string& error) {
        glGenFramebuffers(1, &_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
        glGenRenderbuffers(1, &_color);
        glBindRenderbuffer(GL_RENDERBUFFER, _color);
        // With 0 samples this call is the same as plain glRenderbufferStorage, so one path serves
        // both kinds of surface.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, _width, _height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _color);
        glGenRenderbuffers(1, &_depth);
        glBindRenderbuffer(GL_RENDERBUFFER, _depth);
        // The sample count must equal the colour buffer's, or the framebuffer is incomplete.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, _width, _height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            error = "the offscreen framebuffer of " + std::to_string(_width) + "x" + std::to_string(_height) +
                    " pixels is not supported";
            return false;
        }
        // OpenGL ES can't read pixels straight from a multisampled framebuffer, so a single-sample
        // colour buffer is added for ReadPixels to resolve into. It needs no depth, as nothing is
        // drawn there.
        if (samples > 0) {
            glGenFramebuffers(1, &_resolveFramebuffer);
            glBindFramebuffer(GL_FRAMEBUFFER, _resolveFramebuffer);
            glGenRenderbuffers(1, &_resolveColor);
            glBindRenderbuffer(GL_RENDERBUFFER, _resolveColor);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, _width, _height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _resolveColor);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                error = "the offscreen framebuffer can't resolve " + std::to_string(samples) + " samples";
                return false;
            }
        }
        // The resolve framebuffer may be the bound one here; drawing has to start in the main one.
        glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
        return true;
    }

    void MakeCurrent() override { eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, _context); }
    void BindFramebuffer() override { glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer); }
    [[nodiscard]] int width() const override { return _width; }
    [[nodiscard]] int height() const override { return _height; }

    // Nothing is shown anywhere; waiting for the frame keeps a frame's cost in the frame.
    void Present() override { glFinish(); }

    [[nodiscard]] std::vector<std::uint8_t> ReadPixels() override {
        if (_resolveFramebuffer) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, _framebuffer);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _resolveFramebuffer);
            // ES 3.0 resolves samples only between equal rectangles and matching colour formats,
            // which is why both buffers are RGBA8 of the same size.
            glBlitFramebuffer(0, 0, _width, _height, 0, 0, _width, _height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, _resolveFramebuffer ? _resolveFramebuffer : _framebuffer);
        std::vector<std::uint8_t> pixels = ReadFramebufferTopDown(_width, _height);
        // Puts the drawing framebuffer back for both reading and drawing, so a frame can go on
        // after a read.
        glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
        return pixels;
    }

private:
    EGLDisplay _display;
    EGLContext _context;
    int _width;
    int _height;
    GLuint _framebuffer = 0, _color = 0, _depth = 0;
    GLuint _resolveFramebuffer = 0, _resolveColor = 0;
};

}  // namespace

// On success the new context is left current on the calling thread. On failure the result is null
// and `error` holds the reason.
std::unique_ptr<Surface> OpenOffscreenSurface(int width, int height, int samples, std::string& error) {
    if (width <= 0 || height <= 0) {
        error = "an offscreen surface needs a size of at least 1x1 pixels";
        return nullptr;
    }
    EGLDisplay display = SurfacelessDisplay(error);
    if (display == EGL_NO_DISPLAY) return nullptr;
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        error = "EGL can't bind OpenGL ES";
        return nullptr;
    }
    // EGL_SURFACE_TYPE defaults to the window bit; 0 drops that demand, so configurations that
    // can't draw to windows qualify too.
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, 0,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint found = 0;
    // Having no matching configuration is not yet a failure: with EGL_KHR_no_config_context the
    // context can be made without one.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &found) || found == 0) config = nullptr;
    if (!config && !HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_no_config_context")) {
        error = "EGL offers no OpenGL ES 3 configuration";
        return nullptr;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, kEsMajorVersion, EGL_CONTEXT_MINOR_VERSION,
                                        kEsMinorVersion, EGL_NONE};
    EGLContext context =
        eglCreateContext(display, config ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        error = "EGL can't make an OpenGL ES 3.0 context";
        return nullptr;
    }
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        // No surface object owns the context yet, so it has to be destroyed by hand here.
        eglDestroyContext(display, context);
        error = "EGL can't make its context current without a surface";
        return nullptr;
    }
    // The limit can be asked for only once the context is current. With a limit of 4, a request
    // for 16 samples becomes 4, and -1 becomes 0.
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    if (samples > maxSamples) samples = maxSamples;
    if (samples < 0) samples = 0;
    // The surface owns the context from here on; if Build fails, its destructor frees the context
    // and whatever was built.
    auto surface = std::make_unique<OffscreenSurface>(display, context, width, height);
    if (!surface->Build(samples, error)) return nullptr;
    return surface;
}

}  // namespace engine
