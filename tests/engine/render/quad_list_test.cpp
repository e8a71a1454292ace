// Quads are drawn in the order added, in runs that share a texture; plain quads opaque at
// every corner form runs of their own, drawn without blending, and nothing else does.
#include <gtest/gtest.h>

#include "engine/render/gpu.h"

using namespace engine;

namespace {

void Add(QuadList& list, const QuadTexture& texture, float alpha, float lastCornerAlpha = -1.0f) {
    const Vector3 corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const Vector2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const Color c{0.2f, 0.4f, 0.6f, alpha};
    const Color colors[4] = {c, c, c, {0.2f, 0.4f, 0.6f, lastCornerAlpha < 0.0f ? alpha : lastCornerAlpha}};
    list.Add(texture, corners, uvs, colors);
}

TEST(QuadList, OpaquePlainQuadsRunWithoutBlendingInTheirPlace) {
    QuadList list;
    const QuadTexture plain{}, font{QuadTexture::Kind::Font, nullptr};
    Add(list, plain, 1.0f);
    Add(list, plain, 1.0f);
    Add(list, plain, 0.5f);         // a dimmer: blended
    Add(list, plain, 1.0f, 0.99f);  // a gradient to a corner not quite opaque: blended
    Add(list, font, 1.0f);          // letters are blended at their soft edges
    Add(list, plain, 1.0f);
    struct Expected {
        QuadTexture::Kind kind;
        int first, count;
        bool opaque;
    };
    const Expected expected[] = {{QuadTexture::Kind::White, 0, 12, true},
                                 {QuadTexture::Kind::White, 12, 12, false},
                                 {QuadTexture::Kind::Font, 24, 6, false},
                                 {QuadTexture::Kind::White, 30, 6, true}};
    ASSERT_EQ(list.runs.size(), std::size(expected));
    for (std::size_t i = 0; i < list.runs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list.runs[i].texture.kind, expected[i].kind);
        EXPECT_EQ(list.runs[i].first, expected[i].first);
        EXPECT_EQ(list.runs[i].count, expected[i].count);
        EXPECT_EQ(list.runs[i].opaque, expected[i].opaque);
    }
    EXPECT_EQ(list.quadCount(), 6);
}

}  // namespace
