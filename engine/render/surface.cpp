/*
 * Queries the current GL context for its version and renderer strings, and copies the bound
 * framebuffer's pixels out through a second buffer that reverses the row order.
 */
#include "engine/render/surface.h"

#include <cstring>

#include "engine/render/gl.h"

namespace engine {

std::string Surface::description() const {
    auto text = [](GLenum name) {
        // Null on a GL error, and a std::string can't be built from null.
        const GLubyte* s = glGetString(name);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    return text(GL_VERSION) + " (" + text(GL_RENDERER) + ")";
}

std::vector<std::uint8_t> ReadFramebufferTopDown(int width, int height) {
    constexpr int kChannels = 4;
    // A negative size would wrap to a huge std::size_t below.
    if (width <= 0 || height <= 0) return {};
    const std::size_t row = static_cast<std::size_t>(width) * kChannels;
    std::vector<std::uint8_t> bottomUp(row * static_cast<std::size_t>(height));
    // Keeps rows tightly packed: an alignment of 8 would pad odd-width rows and overrun the
    // buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<std::uint8_t> topDown(bottomUp.size());
    // With height 3, output rows 0, 1, 2 copy source rows 2, 1, 0.
    for (int y = 0; y < height; ++y)
        std::memcpy(topDown.data() + row * static_cast<std::size_t>(y),
                    bottomUp.data() + row * static_cast<std::size_t>(height - 1 - y), row);
    return topDown;
}

}  // namespace engine
