// Texture and Sprite assets. A texture knows its pixel size (and, once loaded from a PNG,
// its pixels); a sprite is a rectangle of a texture (the whole of it unless told).
//
// Files: "<path>.png" loads as a Texture (decoded to RGBA8 at load, rows from the top);
// "<path>.sprite.json" loads as a Sprite: {"texture": "<resource path>", "rect": [x, y,
// w, h]} with "rect" optional. Both are also data asset types ("Texture", "Sprite"). A
// file that cannot be decoded logs one error naming it and loads nothing. Nothing here
// touches the GPU: the renderer uploads pixels when it first draws them.
#pragma once

#include <cstdint>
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
    /// RGBA8 pixels, rows from the top; empty for a texture that only has a size.
    std::vector<std::uint8_t> pixels;

    static void Describe(TypeBuilder<Texture>& t);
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

/// Decodes a PNG file into a texture; nullptr (with one error logged) when it can't.
[[nodiscard]] std::unique_ptr<Texture> LoadPngTexture(const std::string& file);

/// Registers Texture and Sprite and their file loaders.
void RegisterTextureTypes();

}  // namespace engine
