#include "engine/render/outline_atlas.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// A letter's texels keep their place within a block of this many from the font atlas's
// origin, so every level's texels meet the font atlas's own; and a block of margin on each
// side keeps the last level's filter to the letter's own texels.
constexpr int kAlign = 1 << (OutlineAtlas::kLevels - 1);

// What the soft edge's cut (kCutFrom to kCutTo, smoothstep) leaves of a coverage.
float CutEdge(float coverage) {
    const float t = std::clamp(
        (coverage - OutlineAtlas::kCutFrom) / (OutlineAtlas::kCutTo - OutlineAtlas::kCutFrom), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

}  // namespace

OutlineAtlas::OutlineAtlas(float widthTexels) : _width(widthTexels) {
    for (int level = 0; level < kLevels; ++level)
        _texels[level].assign(
            static_cast<std::size_t>(kSize >> level) * static_cast<std::size_t>(kSize >> level) * 2, 0);
}

bool OutlineAtlas::Find(const std::vector<std::uint8_t>& coverage, int fontSize, int x0, int y0, int x1,
                        int y1, std::uint8_t alpha, Vector4& uv) {
    const std::tuple<int, int, int> key{x0, y0, alpha};
    if (auto found = _baked.find(key); found != _baked.end()) {
        uv = found->second;
        return true;
    }
    if (fontSize != kSize || x0 < 0 || y0 < 0 || x1 <= x0 || y1 <= y0 || x1 > fontSize || y1 > fontSize ||
        coverage.size() < static_cast<std::size_t>(fontSize) * static_cast<std::size_t>(fontSize))
        return false;
    if (_font[0].empty()) {
        // Each level the average of four texels of the one before, rounded.
        _font[0].assign(coverage.begin(), coverage.begin() + static_cast<std::ptrdiff_t>(kSize) * kSize);
        for (int level = 1; level < kLevels; ++level) {
            const int size = kSize >> level, above = size * 2;
            const std::vector<std::uint8_t>& from = _font[level - 1];
            std::vector<std::uint8_t>& to = _font[level];
            to.resize(static_cast<std::size_t>(size) * size);
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    const std::size_t at =
                        static_cast<std::size_t>(y) * 2 * above + static_cast<std::size_t>(x) * 2;
                    const int sum = from[at] + from[at + 1] + from[at + above] + from[at + above + 1];
                    to[static_cast<std::size_t>(y) * size + x] = static_cast<std::uint8_t>((sum + 2) / 4);
                }
        }
    }

    // The letter's texels grown by the room, placed in a slot of whole blocks at the
    // same place within a block as in the font atlas.
    const int left = x0 - kRoom, top = y0 - kRoom;
    const int width = x1 - x0 + 2 * kRoom, height = y1 - y0 + 2 * kRoom;
    const auto slot = [](int origin, int extent) {
        return ((origin % kAlign + extent + kAlign - 1) / kAlign + 2) * kAlign;
    };
    const int slotWidth = slot(((left % kAlign) + kAlign) % kAlign, width);
    const int slotHeight = slot(((top % kAlign) + kAlign) % kAlign, height);
    if (slotWidth > kSize || slotHeight > kSize) return false;
    if (_shelfX + slotWidth > kSize) {
        _shelfX = 0;
        _shelfY += _shelfHeight;
        _shelfHeight = 0;
    }
    if (_shelfY + slotHeight > kSize) return false;
    const int ox = _shelfX + kAlign + ((left % kAlign) + kAlign) % kAlign;
    const int oy = _shelfY + kAlign + ((top % kAlign) + kAlign) % kAlign;
    const int slotX = _shelfX, slotY = _shelfY;
    _shelfX += slotWidth;
    _shelfHeight = std::max(_shelfHeight, slotHeight);

    const float opacity = static_cast<float>(alpha) / 255.0f;
    Vector2 shifts[kCopies];
    for (int i = 0; i < kCopies; ++i) {
        // The label's y runs up, the atlas's rows down: the circle of shifts is the same.
        const float angle = 6.2831853f * static_cast<float>(i) / kCopies;
        shifts[i] = {std::cos(angle) * _width, std::sin(angle) * _width};
    }
    for (int level = 0; level < kLevels; ++level) {
        const int size = kSize >> level;
        const float scale = 1.0f / static_cast<float>(1 << level);
        const std::vector<std::uint8_t>& font = _font[level];
        // What a copy shows at a point of this level of the font atlas (texel centres at
        // +0.5): the coverage filtered as the GPU filters it, within the letter's box only.
        const auto texel = [&](int x, int y) {
            x = std::clamp(x, 0, size - 1);
            y = std::clamp(y, 0, size - 1);
            return static_cast<float>(font[static_cast<std::size_t>(y) * size + x]) / 255.0f;
        };
        const auto filtered = [&](float x, float y) {
            const float fx = x - 0.5f, fy = y - 0.5f;
            const float bx = std::floor(fx), by = std::floor(fy);
            const float ax = fx - bx, ay = fy - by;
            const int ix = static_cast<int>(bx), iy = static_cast<int>(by);
            const float upper = texel(ix, iy) * (1.0f - ax) + texel(ix + 1, iy) * ax;
            const float lower = texel(ix, iy + 1) * (1.0f - ax) + texel(ix + 1, iy + 1) * ax;
            return upper * (1.0f - ay) + lower * ay;
        };
        const float bx0 = static_cast<float>(x0) * scale, bx1 = static_cast<float>(x1) * scale;
        const float by0 = static_cast<float>(y0) * scale, by1 = static_cast<float>(y1) * scale;
        // From this atlas's texels to the font atlas's, in whole texels of the level.
        const int dx = (left - ox) >> level, dy = (top - oy) >> level;
        std::vector<std::uint8_t>& out = _texels[level];
        for (int j = slotY >> level; j < (slotY + slotHeight) >> level; ++j)
            for (int i = slotX >> level; i < (slotX + slotWidth) >> level; ++i) {
                const float px = static_cast<float>(i + dx) + 0.5f, py = static_cast<float>(j + dy) + 0.5f;
                float clear = 1.0f, most = 0.0f;
                for (const Vector2& s : shifts) {
                    const float x = px - s.x * scale, y = py - s.y * scale;
                    if (x < bx0 || x > bx1 || y < by0 || y > by1) continue;
                    const float c = filtered(x, y);
                    clear *= 1.0f - opacity * CutEdge(c);
                    most = std::max(most, c);
                }
                const float extra = std::clamp(1.0f - clear - opacity * CutEdge(most), 0.0f, 1.0f);
                std::uint8_t* t =
                    &out[(static_cast<std::size_t>(j) * size + static_cast<std::size_t>(i)) * 2];
                t[0] = static_cast<std::uint8_t>(std::lround(most * 255.0f));
                t[1] = static_cast<std::uint8_t>(std::lround(extra * 255.0f));
            }
    }
    const auto size = static_cast<float>(kSize);
    uv = {static_cast<float>(ox) / size, static_cast<float>(oy) / size, static_cast<float>(ox + width) / size,
          static_cast<float>(oy + height) / size};
    _baked.emplace(key, uv);
    if (_changed.width <= 0) {
        _changed = {slotX, slotY, slotWidth, slotHeight};
    } else {
        const int right = std::max(_changed.x + _changed.width, slotX + slotWidth);
        const int bottom = std::max(_changed.y + _changed.height, slotY + slotHeight);
        _changed.x = std::min(_changed.x, slotX);
        _changed.y = std::min(_changed.y, slotY);
        _changed.width = right - _changed.x;
        _changed.height = bottom - _changed.y;
    }
    return true;
}

}  // namespace engine
