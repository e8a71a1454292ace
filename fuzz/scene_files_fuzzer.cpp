// The scene and prefab loader with the resource store: the input is a scene file, then
// optionally two prefab files ("Fuzz/A", "Fuzz/B"), separated by "\n@@\n". Both prefabs
// sit beside the shipped resources, so the scene, the two prefabs and the shipped ones
// can name each other (cycles included). Loading must end with the file's one error or
// its objects, whatever the bytes.
#include <cstddef>
#include <cstdint>

#include "engine/core/game_object.h"
#include "engine/core/resources.h"
#include "engine/core/scene_format.h"
#include "fuzz/fuzz_support.h"

namespace {
std::vector<std::string> g_files;  // the scene, then the two prefabs
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    auto prefabs = fuzz::FuzzResources({"A.prefab.json", "B.prefab.json"});
    g_files = {fuzz::ContentCopy() + "/scenes/Fuzz.json", prefabs[0], prefabs[1]};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    fuzz::WriteParts(data, size, g_files);
    std::string error;
    auto roots = engine::LoadSceneTemplates(g_files[0], error);
    if (!error.empty() && !roots.empty()) __builtin_trap();  // a bad file loads nothing
    (void)engine::CheckContentFile(g_files[1]);
    (void)engine::Resources::Load<engine::GameObject>("Fuzz/B");
    return 0;
}
