/*
 * Bakes a TrueType file into one atlas of letter coverage and turns label text into coloured,
 * textured quads. Load must succeed before text can be laid out, because the glyph table, the
 * metrics and the atlas all come from it. Text is decoded from UTF-8, then Parse strips the markup
 * and gives each remaining character its own size, colour and style. Layout breaks those
 * characters into lines, aligns the block with y pointing up, and places quads by scaling the
 * baked glyphs. MeasureWidth and MissingCharacters go through the same parser, so tags count
 * neither as width nor as missing letters.
 */
#include "engine/render/font.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

// The rectangle packer first, so the font packer uses it (both implementations come from
// Debian's libstb natively and from stb_truetype_web.cpp in the browser).
#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include "engine/core/log.h"

namespace engine {
namespace {

constexpr int kAtlasSize = 1024;
constexpr float kBakedEmPixels = Font::kBakedEmPixels;
// Drawn in place of a character that has no baked glyph.
constexpr std::uint32_t kMissing = '?';
constexpr float kBoldOffset = 0.03f;  // of the em
constexpr float kItalicSlant = 0.2f;  // of the letter's height

// Latin-1 and the few symbols a game's labels use (quotes, dashes, bullet, ellipsis,
// arrows, stars, check and cross marks, the euro sign).
std::vector<int> AtlasCodepoints() {
    // The order matters to Load: the packer's result at index i belongs to the code point at index
    // i.
    std::vector<int> cps;
    for (int c = 32; c < 127; ++c) cps.push_back(c);
    for (int c = 160; c < 256; ++c) cps.push_back(c);
    for (int c : {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC, 0x2190, 0x2191,
                  0x2192, 0x2193, 0x2605, 0x2606, 0x2713, 0x2715, 0x00D7})
        cps.push_back(c);
    return cps;
}

bool ParseHexColor(const std::string& hex, Color& out) {
    if (hex.size() != 6 && hex.size() != 8) return false;
    // Checked before converting, because strtol would also accept signs and leading spaces, and
    // would stop quietly at a bad digit.
    for (char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    auto byte = [&](int i) {
        return static_cast<float>(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16)) / 255.0f;
    };
    // Two digits make a channel, so "80" gives 128 / 255, about 0.5. Six digits mean fully opaque.
    out = {byte(0), byte(2), byte(4), hex.size() == 8 ? byte(6) : 1.0f};
    return true;
}

// Names must match exactly in lower case; Parse lowers the tag first, so "Red" works there. On
// failure `out` keeps its value.
bool ParseColor(const std::string& value, Color& out) {
    if (!value.empty() && value[0] == '#') return ParseHexColor(value.substr(1), out);
    struct Named {
        const char* name;
        Color color;
    };
    static const Named names[] = {
        {"red", {1, 0, 0, 1}},           {"green", {0, 0.5f, 0, 1}},     {"blue", {0, 0, 1, 1}},
        {"white", {1, 1, 1, 1}},         {"black", {0, 0, 0, 1}},        {"yellow", {1, 0.92f, 0.016f, 1}},
        {"orange", {1, 0.65f, 0, 1}},    {"cyan", {0, 1, 1, 1}},         {"magenta", {1, 0, 1, 1}},
        {"grey", {0.5f, 0.5f, 0.5f, 1}}, {"gray", {0.5f, 0.5f, 0.5f, 1}}};
    for (const Named& n : names)
        if (value == n.name) {
            out = n.color;
            return true;
        }
    return false;
}

// Multiplying a tag's colour by the label's lets a label at alpha 0.5 fade its coloured words too,
// while a white label leaves the tag's colour as written.
Color Multiply(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace

// Each byte that can't start or complete a sequence becomes U+FFFD and decoding resumes at the
// next byte, so the loop always moves on. A lone E2 80 at the end of the text therefore gives two
// replacement characters.
std::vector<std::uint32_t> DecodeUtf8(const std::string& text) {
    std::vector<std::uint32_t> out;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        unsigned char c = s[i];
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (extra < 0) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The lead byte gives its low bits and every following byte adds six. For C3 A9 that is 3,
        // then (3 << 6) | 0x29 = 0xE9, "é".
        std::uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            if (i + static_cast<std::size_t>(k) >= n || (s[i + k] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

struct Font::Face {
    // `info` points into these bytes, so they must stay alive and unmoved for as long as kerning
    // or glyph lookups are made.
    std::vector<unsigned char> file;
    stbtt_fontinfo info{};
    std::map<std::uint32_t, stbtt_packedchar> glyphs;
    float ascent = 0, descent = 0, lineGap = 0;  // font units
    float unitsPerEm = 1;                        // font units in one em

    // Falls back to the '?' glyph, and gives nullptr only when that one isn't baked either;
    // callers must check.
    [[nodiscard]] const stbtt_packedchar* Glyph(std::uint32_t cp) const {
        auto it = glyphs.find(cp);
        if (it == glyphs.end()) it = glyphs.find(kMissing);
        return it == glyphs.end() ? nullptr : &it->second;
    }
};

// One character with its markup already resolved; Layout's lines are index ranges into a vector of
// these.
struct Font::Run {
    std::uint32_t codepoint;
    float size;
    Color color;
    bool bold;
    bool italic;
};

// Defaulted here, where Face is a complete type, so that the smart pointer holding it can destroy
// it.
Font::Font() = default;
Font::~Font() = default;

bool Font::Load(const std::string& path) {
    _loaded = false;
    // Built on the side and moved into `_face` only at the end, so an unreadable or unsuitable
    // file returns before the face or the atlas is replaced.
    auto face = std::make_unique<Face>();
    std::ifstream in(path, std::ios::binary);
    if (in) face->file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (face->file.empty()) {
        Log::Error("Font '" + path + "' can't be read; labels are not drawn");
        return false;
    }
    int offset = stbtt_GetFontOffsetForIndex(face->file.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&face->info, face->file.data(), offset)) {
        Log::Error("Font '" + path + "' is not a TrueType font; labels are not drawn");
        return false;
    }
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&face->info, &ascent, &descent, &lineGap);
    face->ascent = static_cast<float>(ascent);
    face->descent = static_cast<float>(descent);
    face->lineGap = static_cast<float>(lineGap);
    // The scale for a one-pixel em is 1 / unitsPerEm, so its inverse recovers the units: 1/2048
    // gives 2048.
    face->unitsPerEm = 1.0f / stbtt_ScaleForMappingEmToPixels(&face->info, 1.0f);

    std::vector<int> codepoints = AtlasCodepoints();
    std::vector<stbtt_packedchar> packed(codepoints.size());
    stbtt_pack_range range{};
    // STBTT_POINT_SIZE makes the packer measure the em rather than the ascent-to-descent height.
    // Layout relies on this when it scales glyphs by size / kBakedEmPixels.
    range.font_size = STBTT_POINT_SIZE(kBakedEmPixels);
    range.array_of_unicode_codepoints = codepoints.data();
    range.num_chars = static_cast<int>(codepoints.size());
    // The range only borrows both vectors, so neither may be resized before packing is done.
    range.chardata_for_range = packed.data();

    _atlas.assign(static_cast<std::size_t>(kAtlasSize) * kAtlasSize, 0);
    stbtt_pack_context context;
    // Stride 0 means tightly packed rows. The one pixel of padding keeps neighbouring letters from
    // bleeding into each other when the atlas is sampled with filtering.
    if (!stbtt_PackBegin(&context, _atlas.data(), kAtlasSize, kAtlasSize, 0, 1, nullptr)) {
        Log::Error("Font '" + path + "' can't be baked; labels are not drawn");
        return false;
    }
    stbtt_PackSetOversampling(&context, 1, 1);
    int ok = stbtt_PackFontRanges(&context, face->file.data(), 0, &range, 1);
    stbtt_PackEnd(&context);
    if (!ok) Log::Warning("Font '" + path + "': some letters did not fit the atlas");
    // A space has no ink but does have an advance, so it is kept. A letter that did not fit still
    // has the zeros `packed` began with; it is left out and drawn as '?'.
    for (std::size_t i = 0; i < codepoints.size(); ++i)
        if (packed[i].x1 > packed[i].x0 || packed[i].xadvance > 0.0f)
            face->glyphs[static_cast<std::uint32_t>(codepoints[i])] = packed[i];
    _atlasSize = kAtlasSize;
    _face = std::move(face);
    _loaded = true;
    return true;
}

// Lists characters in text order, once per occurrence. Without a face the list is empty.
std::vector<std::uint32_t> Font::MissingCharacters(const std::string& text) const {
    std::vector<std::uint32_t> missing;
    if (!_face) return missing;
    for (const Run& run : Parse(text, 1.0f, Color::White())) {
        const std::uint32_t cp = run.codepoint;
        if (cp == '\n' || cp == ' ') continue;
        const bool baked = _face->glyphs.count(cp) > 0;
        // Being baked isn't enough: for a character the font lacks, the packer bakes glyph 0, the
        // font's placeholder shape, so the font itself is asked as well.
        if (!baked || stbtt_FindGlyphIndex(&_face->info, static_cast<int>(cp)) == 0) missing.push_back(cp);
    }
    return missing;
}

float Font::LineHeight(float fontSize) const {
    if (!_face) return fontSize * 1.2f;
    // Descent is negative, so subtracting it adds. With ascent 0.8, descent -0.2 and gap 0.1 of an
    // em, size 20 gives a line height of 22.
    return (_face->ascent - _face->descent + _face->lineGap) / _face->unitsPerEm * fontSize;
}

// Colours and sizes are stacks whose bottom entry is the label's own value. A size tag replaces
// the size outright instead of scaling it, and an unknown tag stays in the text as written.
std::vector<Font::Run> Font::Parse(const std::string& text, float fontSize, const Color& color) const {
    std::vector<Run> runs;
    std::vector<Color> colors{color};
    std::vector<float> sizes{fontSize};
    int bold = 0, italic = 0;
    const std::vector<std::uint32_t> cps = DecodeUtf8(text);
    for (std::size_t i = 0; i < cps.size(); ++i) {
        if (cps[i] == '<') {
            // The search gives up at another '<' or after 63 characters, so in "a < b <i>c" the
            // first '<' stays text and the second still opens a tag.
            std::size_t close = i + 1;
            while (close < cps.size() && cps[close] != '>' && cps[close] != '<' && close - i < 64) ++close;
            if (close < cps.size() && cps[close] == '>') {
                std::string tag;
                for (std::size_t k = i + 1; k < close; ++k)
                    tag += cps[k] < 0x80 ? static_cast<char>(cps[k]) : '?';
                std::string lower = tag;
                std::transform(lower.begin(), lower.end(), lower.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                bool known = true;
                Color c;
                // Bold and italic are counted, so in "<b><b>x</b>y</b>" the y is still bold. A
                // stray closing tag stops at zero.
                if (lower == "b")
                    ++bold;
                else if (lower == "/b")
                    bold = std::max(0, bold - 1);
                else if (lower == "i")
                    ++italic;
                else if (lower == "/i")
                    italic = std::max(0, italic - 1);
                else if (lower.rfind("color=", 0) == 0 && ParseColor(lower.substr(6), c))
                    colors.push_back(Multiply(c, color));
                else if (lower == "/color") {
                    // The bottom entry is never popped, which keeps `colors.back()` valid after a
                    // stray closing tag.
                    if (colors.size() > 1) colors.pop_back();
                } else if (lower.rfind("size=", 0) == 0 && std::atof(lower.c_str() + 5) > 0.0)
                    sizes.push_back(static_cast<float>(std::atof(lower.c_str() + 5)));
                else if (lower == "/size") {
                    if (sizes.size() > 1) sizes.pop_back();
                } else
                    known = false;
                if (known) {
                    // Lands on the '>', and the loop's increment steps past it. For an unknown tag
                    // only the '<' is added below, and its other characters follow in later
                    // passes.
                    i = close;
                    continue;
                }
            }
        }
        runs.push_back({cps[i], sizes.back(), colors.back(), bold > 0, italic > 0});
    }
    return runs;
}

// Doesn't wrap: a newline adds nothing, so the lines of a text are summed into one width.
float Font::MeasureWidth(const std::string& text, float fontSize) const {
    if (!_face) return 0.0f;
    float width = 0.0f;
    std::uint32_t previous = 0;
    for (const Run& r : Parse(text, fontSize, Color::White())) {
        const stbtt_packedchar* g = _face->Glyph(r.codepoint);
        if (!g || r.codepoint == '\n') continue;
        const float k = r.size / kBakedEmPixels;
        if (previous)
            width += static_cast<float>(stbtt_GetCodepointKernAdvance(
                         &_face->info, static_cast<int>(previous), static_cast<int>(r.codepoint))) *
                     r.size / _face->unitsPerEm;
        width += g->xadvance * k;
        previous = r.codepoint;
    }
    return width;
}

std::vector<GlyphQuad> Font::Layout(const std::string& text, float fontSize, const Rect& rect,
                                    TextAlignment alignment, const Color& color) const {
    std::vector<GlyphQuad> quads;
    if (!_face || text.empty() || fontSize <= 0.0f) return quads;
    const std::vector<Run> runs = Parse(text, fontSize, color);
    const Face& face = *_face;

    // The pen's step from letter i to the next, including their kerning. Wrapping and placing both
    // use it, so a line's measured width agrees with where its letters land.
    auto advance = [&](std::size_t i) {
        const stbtt_packedchar* g = face.Glyph(runs[i].codepoint);
        float a = g ? g->xadvance * runs[i].size / kBakedEmPixels : 0.0f;
        if (i + 1 < runs.size() && runs[i + 1].codepoint != '\n')
            a += static_cast<float>(stbtt_GetCodepointKernAdvance(&face.info,
                                                                  static_cast<int>(runs[i].codepoint),
                                                                  static_cast<int>(runs[i + 1].codepoint))) *
                 runs[i].size / face.unitsPerEm;
        return a;
    };

    // Lines: [begin, end) of runs, broken at '\n' and wrapped at spaces to the width.
    struct Line {
        std::size_t begin, end;
        float width;
        float size;  // the largest letter size on it
    };
    std::vector<Line> lines;
    const bool wrap = rect.width > 0.0f;
    std::size_t begin = 0;
    // The `<=` lets a text ending in '\n' produce a last empty line, and a text made only of tags
    // produce one.
    while (begin <= runs.size()) {
        float width = 0.0f;
        std::size_t i = begin, lastSpace = std::string::npos;
        float widthAtSpace = 0.0f;
        for (; i < runs.size() && runs[i].codepoint != '\n'; ++i) {
            float a = advance(i);
            // The small tolerance keeps rounding from wrapping a line that fits exactly. `i >
            // begin` lets a letter wider than the rectangle have a line to itself; without it the
            // loop would never get past that letter.
            if (wrap && width + a > rect.width + 0.001f && i > begin) {
                if (lastSpace != std::string::npos) {
                    // With advances of 10 and a width of 35, "ab cd" overflows at the 'd' only if
                    // four letters fit; here the 'c' would reach 40, so the line ends at the space
                    // with width 20 and the next begins at 'c'.
                    lines.push_back({begin, lastSpace, widthAtSpace, 0.0f});
                    i = lastSpace + 1;
                } else {
                    lines.push_back({begin, i, width, 0.0f});
                }
                begin = i;
                width = 0.0f;
                // A remembered space lies before the new `begin`, so it must not serve for the
                // next break.
                lastSpace = std::string::npos;
                --i;  // the loop's ++i
                continue;
            }
            if (runs[i].codepoint == ' ') {
                lastSpace = i;
                // The width before the space, so that the space dropped at a break doesn't push
                // centred or right-aligned text aside.
                widthAtSpace = width;
            }
            width += a;
        }
        lines.push_back({begin, i, width, 0.0f});
        if (i >= runs.size()) break;
        begin = i + 1;
    }
    for (Line& line : lines) {
        line.size = 0.0f;
        for (std::size_t i = line.begin; i < line.end; ++i) line.size = std::max(line.size, runs[i].size);
        // An empty line has no letters to measure, so it takes the label's size and keeps its
        // height.
        if (line.size <= 0.0f) line.size = fontSize;
    }

    const float ascentPerEm = face.ascent / face.unitsPerEm;
    const float descentPerEm = face.descent / face.unitsPerEm;  // negative
    float blockHeight = 0.0f;
    for (const Line& line : lines) blockHeight += LineHeight(line.size);

    // Baseline of the first line, from the rectangle's top.
    float top;
    switch (alignment) {
        case TextAlignment::TopLeft:
        case TextAlignment::Top:
        case TextAlignment::TopRight: top = rect.yMax(); break;
        case TextAlignment::BottomLeft:
        case TextAlignment::Bottom:
        case TextAlignment::BottomRight: top = rect.yMin() + blockHeight; break;
        default: top = rect.center().y + blockHeight * 0.5f; break;
    }
    float baseline = top;
    for (std::size_t li = 0; li < lines.size(); ++li) {
        const Line& line = lines[li];
        const float lineHeight = LineHeight(line.size);
        // What remains of the line height is the font's line gap. Ascent, descent and gap are all
        // taken off the baseline in each pass, so it drops by exactly one line height per line.
        const float gap = lineHeight - (ascentPerEm - descentPerEm) * line.size;
        baseline -= ascentPerEm * line.size;
        float x;
        switch (alignment) {
            case TextAlignment::TopLeft:
            case TextAlignment::Left:
            case TextAlignment::BottomLeft: x = rect.xMin(); break;
            case TextAlignment::TopRight:
            case TextAlignment::Right:
            case TextAlignment::BottomRight: x = rect.xMax() - line.width; break;
            default: x = rect.center().x - line.width * 0.5f; break;
        }
        for (std::size_t i = line.begin; i < line.end; ++i) {
            const Run& r = runs[i];
            const stbtt_packedchar* g = face.Glyph(r.codepoint);
            if (!g) continue;
            const float k = r.size / kBakedEmPixels;
            if (g->x1 > g->x0 && r.codepoint != ' ') {
                GlyphQuad q;
                // The packer's offsets run downwards from the baseline, so the bottom one is
                // negated to get the lower edge. With baseline 100, k 0.5, yoff -14 and yoff2 2,
                // the quad spans 99 to 107.
                q.rect = Rect{x + g->xoff * k, baseline - g->yoff2 * k, (g->xoff2 - g->xoff) * k,
                              (g->yoff2 - g->yoff) * k};
                const float size = static_cast<float>(_atlasSize);
                q.uv = {g->x0 / size, g->y0 / size, g->x1 / size, g->y1 / size};
                q.color = r.color;
                q.slant = r.italic ? kItalicSlant * q.rect.height : 0.0f;
                quads.push_back(q);
                // Bold is the same quad drawn again slightly to the right, 0.6 further at size 20.
                // The advance doesn't change, so bold text measures the same as plain.
                if (r.bold) {
                    q.rect.x += kBoldOffset * r.size;
                    quads.push_back(q);
                }
            }
            x += advance(i);
        }
        baseline -= -descentPerEm * line.size + gap;
    }

    if (alignment == TextAlignment::Midline && !quads.empty()) {
        // The middle of the ink, not of the line boxes, sits on the rectangle's middle.
        float low = quads.front().rect.yMin(), high = quads.front().rect.yMax();
        for (const GlyphQuad& q : quads) {
            low = std::min(low, q.rect.yMin());
            high = std::max(high, q.rect.yMax());
        }
        // With the rectangle's middle at 50 and ink from 44 to 60, the ink's middle is 52 and
        // every quad moves down by 2.
        const float shift = rect.center().y - (low + high) * 0.5f;
        for (GlyphQuad& q : quads) q.rect.y += shift;
    }
    return quads;
}

}  // namespace engine
