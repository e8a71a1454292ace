// Label outlines baked per letter. An outline is the letter in the outline's colour shifted
// round a circle (eight copies, each with its soft edge cut) under the letter itself;
// drawn as eight quads a letter it covered every letter's pixels eight times over, which a
// software rasteriser pays for pixel by pixel. Here the copies of one letter are laid over
// each other once, on the font atlas's own texels and on each of its smaller levels (so a
// small label's outline filters as its copies did), and kept in an atlas of their own with
// room round each letter for the outline: a letter's whole outline is then one quad.
//
// A texel holds two bytes: the coverage of the strongest copy there, whose edge is cut at
// drawing as a copy's is (so the outline's edge stays as sharp as the copies'), and what
// the other copies add where they overlap it. Drawn with the copies' opacity,
// opacity x cut(first) + second is what the copies show. Letters are baked the first time
// an outline asks for them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/math/math.h"

namespace engine {

class OutlineAtlas {
public:
    static constexpr int kSize = 1024;
    /// Levels baked (each half the size of the one before): a letter drawn smaller than
    /// its last one allows is drawn as copies.
    static constexpr int kLevels = 3;
    static constexpr int kCopies = 8;
    /// Texels of room round a letter's part of the font atlas (the outline's width and the
    /// filter's reach).
    static constexpr int kRoom = 4;
    /// The coverage the soft edge is cut at: below the first nothing, above the second all.
    static constexpr float kCutFrom = 0.25f, kCutTo = 0.55f;

    /// `widthTexels`: the copies' shift, in texels of the font atlas.
    explicit OutlineAtlas(float widthTexels);

    [[nodiscard]] float widthTexels() const { return _width; }

    /// The outline of the letter in the font atlas's texels [x0, x1) x [y0, y1) (rows from
    /// the top) of `coverage` (fontSize x fontSize bytes, its first level), its copies
    /// drawn with the opacity `alpha` (a colour byte): its part of this atlas, the letter's
    /// texels grown by kRoom on every side, as u0, v0, u1, v1. False when the letter's box
    /// is not inside the font atlas, the font atlas's size is not kSize, or this atlas is full.
    bool Find(const std::vector<std::uint8_t>& coverage, int fontSize, int x0, int y0, int x1, int y1,
              std::uint8_t alpha, Vector4& uv);

    /// Level `level`: (kSize >> level) squared texels of two bytes, rows from the top.
    [[nodiscard]] const std::vector<std::uint8_t>& texels(int level) const { return _texels[level]; }
    /// Texels of the first level, in whole texels of the last.
    struct Area {
        int x = 0, y = 0, width = 0, height = 0;
    };
    /// Where letters were baked since the last call (empty: nowhere).
    Area TakeChanged() { return std::exchange(_changed, Area{}); }

private:
    float _width;
    std::array<std::vector<std::uint8_t>, kLevels> _texels;
    std::array<std::vector<std::uint8_t>, kLevels> _font;  // the font atlas's levels, as the GPU makes them
    std::map<std::tuple<int, int, int>, Vector4> _baked;   // by the letter's top left texel and the opacity
    int _shelfX = 0, _shelfY = 0, _shelfHeight = 0;
    Area _changed;
};

}  // namespace engine
