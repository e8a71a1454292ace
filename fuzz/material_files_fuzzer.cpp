// The data-asset loader (materials, the settings asset, every registered asset type):
// the input is two asset files ("Fuzz/A", "Fuzz/B") separated by "\n@@\n", beside the
// shipped resources, so a field of one can name the other, itself or a shipped asset.
// Loading must end with the asset or the file's one error, and CheckContentFile must
// agree with the load.
#include <cstddef>
#include <cstdint>

#include "engine/core/resources.h"
#include "engine/core/scene_format.h"
#include "engine/render/material.h"
#include "fuzz/fuzz_support.h"

namespace {
std::vector<std::string> g_files;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    g_files = fuzz::FuzzResources({"A.asset.json", "B.asset.json"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    fuzz::WriteParts(data, size, g_files);
    std::string error = engine::CheckContentFile(g_files[0]);
    engine::Resources::Clear();
    engine::Asset* asset = engine::Resources::LoadAsset("Fuzz/A");
    if ((asset != nullptr) != error.empty()) __builtin_trap();  // the check and the load agree
    if (auto* material = dynamic_cast<engine::Material*>(asset)) (void)material->color;
    (void)engine::Resources::LoadAsset("Fuzz/B");
    return 0;
}
