/*
 * Turns PNG files and sprite descriptions into assets, putting off the costly part of a picture.
 * RegisterTextureTypes ties both loaders to their file endings, so it has to run before Resources
 * can use them. Loading a PNG reads just its header and leaves a closure in the texture; the first
 * Pixels() call runs that closure, which opens the file again. A sprite gets its texture through
 * Resources. CheckPngFile takes the same steps at once and returns the problem instead of logging
 * it.
 */
#include "engine/render/texture.h"

#include <fstream>

#include <nlohmann/json.hpp>
#include <stb/stb_image.h>

#include "engine/core/component.h"
#include "engine/core/content_file.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/type_builder.h"

namespace engine {
namespace {

constexpr int kRgbaChannels = 4;

// Stops at the first problem, logging it with the file's name and returning nullptr. Unknown keys
// are refused, so a misspelt "rects" is reported instead of silently giving the whole texture.
std::unique_ptr<Asset> LoadSpriteFile(const std::string& file) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<Asset> {
        Log::Error(file + ": " + why);
        return nullptr;
    };
    std::string text, error;
    if (!ReadFileText(file, text, error)) return fail(error);
    nlohmann::json doc;
    JsonProblem problem;
    if (!ParseJsonText(text, doc, problem)) return fail(problem.message);
    if (!doc.is_object()) return fail("not a JSON object");
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "texture" && it.key() != "rect") return fail("unknown key '" + it.key() + "'");
    if (!doc.contains("texture") || !doc["texture"].is_string())
        return fail("\"texture\" must be a resource path");
    std::string texturePath = doc["texture"].get<std::string>();
    // For a PNG just the header has been read by now, so pixel data that later fails to decode
    // does not stop the sprite from loading.
    auto* texture = Resources::Load<Texture>(texturePath);
    if (!texture) return fail("missing texture \"" + texturePath + "\"");
    auto sprite = std::make_unique<Sprite>();
    sprite->texture = texture;
    if (doc.contains("rect")) {
        const auto& rect = doc["rect"];
        if (!rect.is_array() || rect.size() != 4) return fail("\"rect\" must be [x, y, width, height]");
        for (int i = 0; i < 4; ++i) {
            if (!rect[i].is_number()) return fail("\"rect\" must be [x, y, width, height]");
            sprite->rect[i] = rect[i].get<float>();
        }
    }
    sprite->SetType(TypeRegistry::Of<Sprite>());
    return sprite;
}

}  // namespace

void Texture::Describe(TypeBuilder<Texture>& t) {
    t.Field("width", &Texture::width).Field("height", &Texture::height);
}

void Sprite::Describe(TypeBuilder<Sprite>& t) {
    t.Field("texture", &Sprite::texture).Field("rect", &Sprite::rect);
}

Vector2 Sprite::size() const {
    // Both sides must be positive: a rect of {8, 8, 32, 16} gives 32 x 16, while {8, 8, 32, 0}
    // falls through to the texture's size. Without a texture the result is zero.
    if (rect.z > 0.0f && rect.w > 0.0f) return {rect.z, rect.w};
    if (Texture* t = texture.get()) return {static_cast<float>(t->width), static_cast<float>(t->height)};
    return Vector2{0.0f};
}

const std::vector<std::uint8_t>& Texture::Pixels() const {
    if (_decode) {
        // Textures live in the asset store, never as const objects: filling the cache is safe.
        auto& self = const_cast<Texture&>(*this);
        self.pixels = _decode();
        // Dropped even when the decode gave nothing, so a failure is logged once and not retried;
        // HasPixels() then turns false.
        self._decode = nullptr;
    }
    return pixels;
}

void Texture::SetPixelDecoder(std::function<std::vector<std::uint8_t>()> decode) {
    pixels.clear();
    _decode = std::move(decode);
}

namespace {

// Empty text means the size is accepted: 4096 x 4096 passes (64 MiB decoded), 4097 x 10 does not.
// The text starts with a verb because callers put the file's name before it.
std::string TooLarge(int width, int height) {
    if (width <= kMaxTextureSide && height <= kMaxTextureSide) return {};
    return "is " + std::to_string(width) + " x " + std::to_string(height) + " pixels, more than " +
           std::to_string(kMaxTextureSide) + " on a side";
}

// The file's RGBA8 pixels, or nothing with `problem` set.
std::vector<std::uint8_t> DecodePng(const std::string& file, int width, int height, std::string& problem) {
    int w = 0, h = 0, channels = 0;
    // The last argument makes stb return four channels whatever the file holds; `channels`
    // receives the file's own count, so it must not be used to size the buffer.
    stbi_uc* data = stbi_load(file.c_str(), &w, &h, &channels, kRgbaChannels);
    if (!data) {
        const char* reason = stbi_failure_reason();
        problem = "can't be decoded (" + std::string(reason ? reason : "unknown reason") + ")";
        return {};
    }
    std::vector<std::uint8_t> pixels;
    // The file may have been replaced since its header was read, and width and height are already
    // in use, so pixels of another size are refused.
    if (w == width && h == height) {
        // Widened before multiplying, so the product is not computed in int; 64 x 32 gives 8192
        // bytes.
        std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * kRgbaChannels;
        pixels.assign(data, data + bytes);
    } else {
        problem = "changed its size since it was loaded";
    }
    stbi_image_free(data);
    return pixels;
}

}  // namespace

std::unique_ptr<Texture> LoadPngTexture(const std::string& file) {
    int width = 0, height = 0, channels = 0;
    if (!stbi_info(file.c_str(), &width, &height, &channels)) {
        const char* reason = stbi_failure_reason();
        Log::Error("Texture '" + file + "' can't be decoded (" +
                   std::string(reason ? reason : "unknown reason") + ")");
        return nullptr;
    }
    if (std::string big = TooLarge(width, height); !big.empty()) {
        Log::Error("Texture '" + file + "' " + big);
        return nullptr;
    }
    auto texture = std::make_unique<Texture>();
    texture->width = width;
    texture->height = height;
    // Captured by value because the closure outlives this call. The file must still be readable
    // when Pixels() first runs.
    texture->SetPixelDecoder([file, width, height] {
        std::string problem;
        std::vector<std::uint8_t> pixels = DecodePng(file, width, height, problem);
        if (!problem.empty()) Log::Error("Texture '" + file + "' " + problem);
        return pixels;
    });
    texture->SetType(TypeRegistry::Of<Texture>());
    return texture;
}

std::string CheckPngFile(const std::string& file) {
    int width = 0, height = 0, channels = 0;
    if (!stbi_info(file.c_str(), &width, &height, &channels)) {
        const char* reason = stbi_failure_reason();
        return "can't be decoded (" + std::string(reason ? reason : "unknown reason") + ")";
    }
    if (std::string big = TooLarge(width, height); !big.empty()) return big;
    std::string problem;
    (void)DecodePng(file, width, height, problem);
    return problem;
}

void RegisterTextureTypes() {
    RegisterType<Texture, Asset>("Texture");
    RegisterType<Sprite, Asset>("Sprite");
    Resources::RegisterLoader(".png",
                              [](const std::string& file, const std::string&) -> std::unique_ptr<Asset> {
                                  // The spelled-out return type lets the unique_ptr<Texture>
                                  // convert to the unique_ptr<Asset> declared for the loader.
                                  return LoadPngTexture(file);
                              });
    Resources::RegisterLoader(
        ".sprite.json", [](const std::string& file, const std::string&) { return LoadSpriteFile(file); });
}

}  // namespace engine
