// The scene and prefab loader with the resource store: the input is a scene file, then
// optionally two prefab files ("Fuzz/A", "Fuzz/B"), separated by "\n@@\n". Both prefabs
// sit beside the shipped resources, so the scene, the two prefabs and the shipped ones
// can name each other (cycles included). Loading must end with the file's one error or
// its objects, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "engine/core/game_object.h"
#include "engine/core/resources.h"
#include "engine/core/scene_format.h"
#include "engine/core/world.h"
#include "foundation/register_types.h"
#include "fuzz/fuzz_support.h"

namespace {
std::string g_scene, g_prefabA, g_prefabB;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    KORVEN::RegisterGameTypes();
    const std::string& content = fuzz::ContentCopy();
    engine::Resources::SetContentRoot(content);
    std::filesystem::create_directories(content + "/resources/Fuzz");
    g_scene = content + "/scenes/Fuzz.json";
    g_prefabA = content + "/resources/Fuzz/A.prefab.json";
    g_prefabB = content + "/resources/Fuzz/B.prefab.json";
    // Loaders and asset types register with the first world.
    static engine::World world;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    auto parts = fuzz::Split(data, size, 3);
    fuzz::WriteFile(g_scene, parts[0]);
    fuzz::WriteFile(g_prefabA, parts.size() > 1 ? parts[1] : "");
    fuzz::WriteFile(g_prefabB, parts.size() > 2 ? parts[2] : "");
    engine::Resources::Clear();
    std::string error;
    auto roots = engine::LoadSceneTemplates(g_scene, error);
    if (!error.empty() && !roots.empty()) __builtin_trap();  // a bad file loads nothing
    (void)engine::CheckContentFile(g_prefabA);
    (void)engine::Resources::Load<engine::GameObject>("Fuzz/B");
    return 0;
}
