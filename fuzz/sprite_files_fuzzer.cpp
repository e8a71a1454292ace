// The sprite loader with the resource store: the input is two sprite files ("Fuzz/A",
// "Fuzz/B") separated by "\n@@\n", beside the shipped resources, so a sprite can name
// the other, itself or a shipped texture (loops included). Loading must end with a
// sprite or the file's one error, whatever the bytes.
#include <cstddef>
#include <cstdint>

#include "engine/core/resources.h"
#include "engine/render/texture.h"
#include "fuzz/fuzz_support.h"

namespace {
std::vector<std::string> g_files;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    g_files = fuzz::FuzzResources({"A.sprite.json", "B.sprite.json"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    fuzz::WriteParts(data, size, g_files);
    if (auto* sprite = engine::Resources::Load<engine::Sprite>("Fuzz/A")) {
        if (!sprite->texture.get()) __builtin_trap();  // a sprite that loads has its texture
        (void)sprite->size();
    }
    (void)engine::Resources::Load<engine::Sprite>("Fuzz/B");
    return 0;
}
