// Font: one TrueType face baked into a single-channel atlas (stb_truetype), and the text
// layout of a label: rich text tags, line breaks and word wrap, alignment in a rectangle.
//
// The face is DejaVu Sans from Debian's fonts-dejavu-core, read from kDefaultFontPath.
// The browser build has no system fonts: the page packs the same file at the same path
// into its data file (cmake/web.cmake, em++ --preload-file), so this
// code reads it alike in both builds. A file that is missing or not a font logs one error
// and the font draws nothing; a character the atlas lacks draws as '?'.
//
// Rich text: <b>…</b> (drawn twice, a little apart), <i>…</i> (slanted), <color=#RRGGBB>,
// <color=#RRGGBBAA> or a colour name (red, green, blue, white, black, yellow, orange,
// cyan, magenta, grey), <size=N> (canvas units) and their closing tags; any other '<' is
// text. Sizes are em sizes in the label's units, so a label of font size 36 under a canvas
// scaled by 0.5 draws 18-pixel letters.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/math.h"
#include "engine/ui/label.h"
#include "engine/ui/rect.h"

namespace engine {

inline constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

/// One letter to draw: a rectangle in the label's own space (y up), the atlas part
/// (u0, v0, u1, v1 with v counted from the atlas's top row) and its colour. `slant` moves
/// the top edge right by that many units (italics).
struct GlyphQuad {
    Rect rect;
    Vector4 uv{0.0f};
    Color color;
    float slant = 0.0f;
};

class Font {
public:
    /// The em size letters are baked at, in atlas texels.
    static constexpr float kBakedEmPixels = 64.0f;

    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    /// Reads and bakes the face; false (one error logged, naming the file) when it can't.
    bool Load(const std::string& path = kDefaultFontPath);
    [[nodiscard]] bool loaded() const { return _loaded; }

    /// The atlas: atlasSize() x atlasSize() coverage bytes, rows from the top.
    [[nodiscard]] int atlasSize() const { return _atlasSize; }
    [[nodiscard]] const std::vector<std::uint8_t>& atlas() const { return _atlas; }

    /// The letters of `text` laid out in `rect` (the label's own space).
    [[nodiscard]] std::vector<GlyphQuad> Layout(const std::string& text, float fontSize, const Rect& rect,
                                                TextAlignment alignment, const Color& color) const;
    /// Width of one line of plain text at `fontSize` (tags read as tags).
    [[nodiscard]] float MeasureWidth(const std::string& text, float fontSize) const;
    /// The characters of `text` (tags read as tags) that would not draw as themselves:
    /// missing from the atlas (drawn as '?') or from the face (drawn as its empty box).
    [[nodiscard]] std::vector<std::uint32_t> MissingCharacters(const std::string& text) const;
    /// Distance between baselines at `fontSize`.
    [[nodiscard]] float LineHeight(float fontSize) const;

private:
    struct Face;
    struct Run;
    [[nodiscard]] std::vector<Run> Parse(const std::string& text, float fontSize, const Color& color) const;

    std::unique_ptr<Face> _face;
    bool _loaded = false;
    int _atlasSize = 0;
    std::vector<std::uint8_t> _atlas;
};

/// Splits UTF-8 into code points (a broken sequence reads as U+FFFD).
[[nodiscard]] std::vector<std::uint32_t> DecodeUtf8(const std::string& text);

}  // namespace engine
