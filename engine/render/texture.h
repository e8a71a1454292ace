// Texture and Sprite assets. A texture knows its pixel size (and, once loaded from a PNG,
// its pixels); a sprite is a rectangle of a texture (the whole of it unless told).
//
// Files: "<path>.png" loads as a Texture (its size read at load, its pixels decoded to
// RGBA8, rows from the top, when first asked for: a headless run never decodes them);
// "<path>.sprite.json" loads as a Sprite: {"texture": "<resource path>", "rect": [x, y,
// w, h]} with "rect" optional. Both are also data asset types ("Texture", "Sprite"). A
// file that is not a PNG logs one error naming it and loads nothing; one whose pixels
// turn out not to decode logs one error then and has none. Nothing here
// touches the GPU: the renderer uploads pixels when it first draws them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/object.h"
#include "engine/math/math.h"

namespace engine {

template <class T>
class TypeBuilder;

class Texture : public Asset {
public:
    int width = 0;
    int height = 0;
    /// RGBA8 pixels, rows from the top, as set; empty for a texture that only has a size,
    /// and for one left to a decoder until Pixels().
    std::vector<std::uint8_t> pixels;

    /// The pixels, decoded first if they were left to a decoder.
    [[nodiscard]] const std::vector<std::uint8_t>& Pixels() const;
    /// Whether there are pixels (or a decoder that will make them).
    [[nodiscard]] bool HasPixels() const { return _decode != nullptr || !pixels.empty(); }
    /// Leaves the pixels to `decode`, run on the first Pixels().
    void SetPixelDecoder(std::function<std::vector<std::uint8_t>()> decode);

    static void Describe(TypeBuilder<Texture>& t);

private:
    std::function<std::vector<std::uint8_t>()> _decode;
};

class Sprite : public Asset {
public:
    Ref<Texture> texture;
    /// Pixel rectangle inside the texture: x, y, width, height. A zero size means the
    /// whole texture.
    Vector4 rect{0.0f};

    /// The rectangle's size in pixels (the texture's size when no rectangle is set).
    [[nodiscard]] Vector2 size() const;

    static void Describe(TypeBuilder<Sprite>& t);
};

/// A texture of a PNG file, its pixels decoded on first use; nullptr (with one error
/// logged) when the file is not a PNG.
/// The widest and tallest picture read: its decoded pixels (4 bytes each) are held in
/// memory, so a header claiming more is refused before anything is decoded.
constexpr int kMaxTextureSide = 4096;

[[nodiscard]] std::unique_ptr<Texture> LoadPngTexture(const std::string& file);
/// Decodes a whole PNG file: "" when it decodes, else what is wrong with it (for content
/// checks).
[[nodiscard]] std::string CheckPngFile(const std::string& file);

/// Registers Texture and Sprite and their file loaders.
void RegisterTextureTypes();

}  // namespace engine
