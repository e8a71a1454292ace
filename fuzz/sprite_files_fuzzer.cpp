// The sprite loader with the resource store: the input is two sprite files ("Fuzz/A",
// "Fuzz/B") separated by "\n@@\n", beside the shipped resources, so a sprite can name
// the other, itself or a shipped texture (loops included). Loading must end with a
// sprite or the file's one error, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "engine/core/resources.h"
#include "engine/core/world.h"
#include "engine/render/texture.h"
#include "foundation/register_types.h"
#include "fuzz/fuzz_support.h"

namespace {
std::string g_a, g_b;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    KORVEN::RegisterGameTypes();
    const std::string& content = fuzz::ContentCopy();
    engine::Resources::SetContentRoot(content);
    std::filesystem::create_directories(content + "/resources/Fuzz");
    g_a = content + "/resources/Fuzz/A.sprite.json";
    g_b = content + "/resources/Fuzz/B.sprite.json";
    // Loaders and asset types register with the first world.
    static engine::World world;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    auto parts = fuzz::Split(data, size, 2);
    fuzz::WriteFile(g_a, parts[0]);
    fuzz::WriteFile(g_b, parts.size() > 1 ? parts[1] : "");
    engine::Resources::Clear();
    if (auto* sprite = engine::Resources::Load<engine::Sprite>("Fuzz/A")) {
        if (!sprite->texture.get()) __builtin_trap();  // a sprite that loads has its texture
        (void)sprite->size();
    }
    (void)engine::Resources::Load<engine::Sprite>("Fuzz/B");
    return 0;
}
