// The data-asset loader (materials, the settings asset, every registered asset type):
// the input is two asset files ("Fuzz/A", "Fuzz/B") separated by "\n@@\n", beside the
// shipped resources, so a field of one can name the other, itself or a shipped asset.
// Loading must end with the asset or the file's one error, and CheckContentFile must
// agree with the load.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "engine/core/resources.h"
#include "engine/core/scene_format.h"
#include "engine/core/world.h"
#include "engine/render/material.h"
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
    g_a = content + "/resources/Fuzz/A.asset.json";
    g_b = content + "/resources/Fuzz/B.asset.json";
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
    std::string error = engine::CheckContentFile(g_a);
    engine::Resources::Clear();
    engine::Asset* asset = engine::Resources::LoadAsset("Fuzz/A");
    if ((asset != nullptr) != error.empty()) __builtin_trap();  // the check and the load agree
    if (auto* material = dynamic_cast<engine::Material*>(asset)) (void)material->color;
    (void)engine::Resources::LoadAsset("Fuzz/B");
    return 0;
}
