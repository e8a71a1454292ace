// The baked outlines: a letter's outline where its copies would show, its texels at the
// font atlas's place within a block on every level, and each letter and opacity baked once.
#include "engine/render/outline_atlas.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

using namespace engine;

namespace {

constexpr int kSize = OutlineAtlas::kSize;
constexpr float kWidth = 2.88f;  // the HUD's outline width, in font atlas texels

// A font atlas holding one solid 20 x 30 "letter" at (x0, y0), and a neighbour beside it.
struct FontAtlas {
    std::vector<std::uint8_t> coverage =
        std::vector<std::uint8_t>(static_cast<std::size_t>(kSize) * kSize, 0);
    void Box(int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) coverage[static_cast<std::size_t>(y) * kSize + x] = 255;
    }
};

struct Texel {
    int strongest, added;
};

Texel At(const OutlineAtlas& atlas, const Vector4& uv, int dx, int dy) {
    // (dx, dy): texels from the cell's top left, which is kRoom up and left of the letter.
    const int x = static_cast<int>(std::lround(uv.x * kSize)) + dx;
    const int y = static_cast<int>(std::lround(uv.y * kSize)) + dy;
    const std::uint8_t* t = &atlas.texels(0)[(static_cast<std::size_t>(y) * kSize + x) * 2];
    return {t[0], t[1]};
}

TEST(OutlineAtlas, TheRimLiesWithinTheOutlineWidthOfTheLetter) {
    FontAtlas font;
    font.Box(101, 203, 121, 233);
    font.Box(122, 203, 142, 233);  // one texel of padding away, as the font packs them
    OutlineAtlas atlas(kWidth);
    Vector4 uv;
    ASSERT_TRUE(atlas.Find(font.coverage, kSize, 101, 203, 121, 233, 230, uv));
    const int room = OutlineAtlas::kRoom;
    EXPECT_NEAR((uv.z - uv.x) * kSize, 20 + 2 * room, 1e-3);
    EXPECT_NEAR((uv.w - uv.y) * kSize, 30 + 2 * room, 1e-3);
    // Inside the letter and a texel or two beyond its edge, copies cover: the strongest in
    // full; beyond the outline's width nothing, though the neighbour's ink is near.
    const int middle = room + 15;
    EXPECT_EQ(At(atlas, uv, room + 10, middle).strongest, 255);
    EXPECT_GT(At(atlas, uv, room - 2, middle).strongest, 200) << "left of the letter";
    EXPECT_GT(At(atlas, uv, room + 21, middle).strongest, 200) << "right of the letter";
    EXPECT_EQ(At(atlas, uv, 0, middle).strongest, 0) << "beyond the outline on the left";
    EXPECT_EQ(At(atlas, uv, room + 20 + room - 1, middle).strongest, 0)
        << "beyond the outline on the right: the neighbour's ink is not this letter's";
    // Where copies overlap in full, the others add what the opacity leaves: 230 shows
    // 1 - (25/255)^n of the copies, more than the strongest one's 230.
    const Texel inside = At(atlas, uv, room + 10, middle);
    EXPECT_GT(inside.added, 15);
    EXPECT_LE(inside.added, 255 - 230 + 1);
}

TEST(OutlineAtlas, ALetterAndOpacityIsBakedOnceAndKeepsItsPlaceWithinABlock) {
    FontAtlas font;
    font.Box(101, 203, 121, 233);
    font.Box(305, 17, 330, 44);
    OutlineAtlas atlas(kWidth);
    Vector4 first, again, other, faint;
    const auto covers = [](const OutlineAtlas::Area& a, const Vector4& uv) {
        return a.x <= uv.x * kSize && a.y <= uv.y * kSize && uv.z * kSize <= a.x + a.width &&
               uv.w * kSize <= a.y + a.height;
    };
    ASSERT_TRUE(atlas.Find(font.coverage, kSize, 101, 203, 121, 233, 230, first));
    EXPECT_TRUE(covers(atlas.TakeChanged(), first)) << "what was baked is to be uploaded";
    ASSERT_TRUE(atlas.Find(font.coverage, kSize, 101, 203, 121, 233, 230, again));
    EXPECT_EQ(atlas.TakeChanged().width, 0) << "found, not baked again";
    EXPECT_EQ(first, again);
    ASSERT_TRUE(atlas.Find(font.coverage, kSize, 305, 17, 330, 44, 230, other));
    ASSERT_TRUE(atlas.Find(font.coverage, kSize, 101, 203, 121, 233, 128, faint));
    const OutlineAtlas::Area changed = atlas.TakeChanged();
    EXPECT_TRUE(covers(changed, other) && covers(changed, faint));
    EXPECT_FALSE(covers(changed, first)) << "the part uploaded already is not again";
    EXPECT_NE(first, faint) << "another opacity is another bake";
    // Each level's texels meet the font atlas's: a cell starts where the letter's room
    // does, within a block of the last level's texels.
    const int block = 1 << (OutlineAtlas::kLevels - 1);
    for (const auto& [uv, x0, y0] : {std::tuple{first, 101, 203}, std::tuple{other, 305, 17}}) {
        const int x = static_cast<int>(std::lround(uv.x * kSize)),
                  y = static_cast<int>(std::lround(uv.y * kSize));
        EXPECT_EQ(((x - (x0 - OutlineAtlas::kRoom)) % block + block) % block, 0);
        EXPECT_EQ(((y - (y0 - OutlineAtlas::kRoom)) % block + block) % block, 0);
    }
    // Cells do not overlap.
    EXPECT_TRUE(first.z <= other.x || other.z <= first.x || first.w <= other.y || other.w <= first.y);
}

TEST(OutlineAtlas, RefusesLettersOutsideTheFontAtlasAndWhenFull) {
    FontAtlas font;
    OutlineAtlas atlas(kWidth);
    Vector4 uv;
    EXPECT_FALSE(atlas.Find(font.coverage, kSize, 1000, 10, 1030, 40, 255, uv));
    EXPECT_FALSE(atlas.Find(font.coverage, kSize, 10, 10, 10, 40, 255, uv));
    EXPECT_FALSE(atlas.Find(font.coverage, 512, 10, 10, 30, 40, 255, uv)) << "another size of font atlas";
    int baked = 0;
    while (baked < 1000 &&
           atlas.Find(font.coverage, kSize, 10, 10, 110, 110, static_cast<std::uint8_t>(baked), uv))
        ++baked;
    EXPECT_GT(baked, 40);
    EXPECT_LT(baked, 256) << "a full atlas refuses";
}

}  // namespace
