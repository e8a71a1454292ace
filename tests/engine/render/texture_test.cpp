// Render assets from content: a PNG's pixel size and pixels, sprites over it, material
// data assets, and files that can't be read.
#include "engine/render/texture.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <unistd.h>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/world.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"

using namespace engine;

namespace {

namespace fs = std::filesystem;

// Gives each test a content root of its own in the temporary folder, filled by Write and WritePng,
// so that Resources loads real files by path. The former root comes back afterwards.
class RenderAssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's files.
        folder = fs::temp_directory_path() / ("crownrun-render-" + std::to_string(::getpid()));
        // WritePng makes no folders, so the UI folder it writes to must exist beforehand; Write
        // creates the ones it needs.
        fs::create_directories(folder / "resources" / "UI");
        previous = Resources::ContentRoot();
        Resources::SetContentRoot(folder.string());
    }
    void TearDown() override {
        Resources::SetContentRoot(previous);
        fs::remove_all(folder);
    }
    void Write(const std::string& relative, const std::string& text) {
        fs::create_directories((folder / "resources" / relative).parent_path());
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before anything loads it. Binary mode and the string's own length keep PNG
        // bytes, zeros included, as they are.
        std::ofstream(folder / "resources" / relative, std::ios::binary) << text;
    }
    // A w x h PNG whose pixel (x, y) is (x, y, 7, 255).
    void WritePng(const std::string& relative, int w, int h) {
        // Rows go in from the top, four bytes a pixel. The casts wrap above 255, so a coordinate
        // can be told from its byte as long as w and h are at most 256.
        std::vector<std::uint8_t> rgba;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 255});
        std::string file = (folder / "resources" / relative).string();
        // The stride is w * 4 because rows have no padding; stb returns 0 when it can't write.
        ASSERT_NE(stbi_write_png(file.c_str(), w, h, 4, rgba.data(), w * 4), 0);
    }

    World world;  // registers the loaders
    fs::path folder;
    std::string previous;
};

TEST_F(RenderAssetsTest, PngTextureKnowsItsPixelSizeAndPixelsFromTheTop) {
    WritePng("UI/coin.png", 24, 10);
    auto* texture = Resources::Load<Texture>("UI/coin");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 24);
    EXPECT_EQ(texture->height, 10);
    const std::vector<std::uint8_t>& pixels = texture->Pixels();
    ASSERT_EQ(pixels.size(), 24u * 10u * 4u);
    // (3 * 24 + 5) * 4 = 308. Counting rows from the bottom would give 6 in the second byte
    // instead of 3.
    std::size_t at = (3u * 24u + 5u) * 4u;  // x 5, y 3
    EXPECT_EQ(pixels[at + 0], 5);
    EXPECT_EQ(pixels[at + 1], 3);
    EXPECT_EQ(pixels[at + 2], 7);
    EXPECT_EQ(texture->type(), TypeRegistry::Find("Texture"));
}

TEST_F(RenderAssetsTest, SpriteIsItsRectangleOrTheWholeTexture) {
    WritePng("UI/atlas.png", 64, 32);
    // The last two numbers of the rectangle are its size, 16 x 8; the next sprite has no rectangle
    // and takes the atlas's 64 x 32.
    Write("UI/star.sprite.json", R"({"texture": "UI/atlas", "rect": [16, 0, 16, 8]})");
    Write("UI/whole.sprite.json", R"({"texture": "UI/atlas"})");
    auto* star = Resources::Load<Sprite>("UI/star");
    auto* whole = Resources::Load<Sprite>("UI/whole");
    ASSERT_NE(star, nullptr);
    ASSERT_NE(whole, nullptr);
    // Compares pointers: a second load of the path must give the very object the sprite refers to.
    EXPECT_EQ(star->texture.get(), Resources::Load<Texture>("UI/atlas"));
    EXPECT_EQ(star->size(), Vector2(16, 8));
    EXPECT_EQ(whole->size(), Vector2(64, 32));
}

TEST_F(RenderAssetsTest, MaterialDataAssetGivesItsColourToRenderersInScenes) {
    Write("Materials/Red.asset.json", R"({"type": "Material", "fields": {"color": [1, 0, 0, 1]}})");
    Write("Gate.prefab.json", R"({"name": "Gate", "components": [{"type": "MeshRenderer",
        "fields": {"mesh": "box", "sharedMaterial": {"asset": "Materials/Red"}}}]})");
    auto* red = Resources::Load<Material>("Materials/Red");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->color, (Color{1, 0, 0, 1}));
    world.CreateScene("Level");
    auto* prefab = Resources::Load<GameObject>("Gate");
    ASSERT_NE(prefab, nullptr);
    auto* gate = Instantiate(*prefab)->GetComponent<MeshRenderer>();
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->mesh(), "box");
    // Pointer equality shows that the clone shares the loaded material instead of holding a copy.
    EXPECT_EQ(gate->sharedMaterial(), red);
    EXPECT_EQ(gate->color(), (Color{1, 0, 0, 1}));
}

TEST_F(RenderAssetsTest, UnreadableFilesLoadNothingWithOneErrorNamingThem) {
    Write("UI/broken.png", "not a png at all");
    Write("UI/lost.sprite.json", R"({"texture": "UI/nowhere"})");
    // This sprite's texture is the file that already fails in the first case, and its own load
    // must still log exactly one error, under the sprite's name.
    Write("UI/odd.sprite.json", R"({"texture": "UI/broken", "size": 3})");
    struct Case {
        const char* path;
        const char* file;
    };
    for (const Case& c : {Case{"UI/broken", "UI/broken.png"}, Case{"UI/lost", "UI/lost.sprite.json"},
                          Case{"UI/odd", "UI/odd.sprite.json"}}) {
        // A fresh capture for each case keeps the earlier errors out of the count.
        LogCapture capture;
        EXPECT_EQ(Resources::LoadAsset(c.path), nullptr) << c.path;
        EXPECT_EQ(capture.Count(LogLevel::Error), 1) << c.path;
        EXPECT_TRUE(capture.Contains(LogLevel::Error, c.file)) << c.path;
    }
}

// The size is read at load; the pixels only when first asked for, so a file whose body is
// damaged loads, and says so (once) when its pixels are wanted, and the content check finds it.
TEST_F(RenderAssetsTest, PngWithADamagedBodyFailsWhenItsPixelsAreWanted) {
    WritePng("UI/whole.png", 40, 30);
    std::string good = (folder / "resources" / "UI" / "whole.png").string();
    std::ifstream in(good, std::ios::binary);
    // The parentheses around the first iterator keep the line from being parsed as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A PNG states its size in the header at its start, so half the file still tells 40 x 30 while
    // the image data breaks off.
    Write("UI/cut.png", bytes.substr(0, bytes.size() / 2));
    EXPECT_EQ(CheckPngFile(good), "");
    EXPECT_NE(CheckPngFile((folder / "resources" / "UI" / "cut.png").string()), "");

    // Capturing starts after the content checks, so the counts below cover the load and the two
    // requests for pixels.
    LogCapture capture;
    auto* texture = Resources::Load<Texture>("UI/cut");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 40);
    EXPECT_EQ(capture.Count(LogLevel::Error), 0) << "nothing decoded yet";
    EXPECT_TRUE(texture->Pixels().empty());
    // Asking again must give the same empty result without a second error.
    EXPECT_TRUE(texture->Pixels().empty());
    EXPECT_EQ(capture.Count(LogLevel::Error), 1);
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "cut.png"));
    EXPECT_FALSE(texture->HasPixels());
}

}  // namespace
