// The game over any stored settings: the input is "key=value" lines (a whole number is
// stored as an integer, anything else as a text), the store a player's file could hold.
// The shipped game boots on it and plays a second of frames; nothing a store holds may
// crash it.
//
// The scene files do not depend on the input, so each is read once per process and every
// input plays on fresh copies of the objects it holds (what loading the file makes), with
// a new world, store and analytics queue: no input leaves anything the next one sees.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/instantiator.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/scene_format.h"
#include "engine/core/scene_manager.h"
#include "engine/core/world.h"
#include "engine/platform/analytics.h"
#include "engine/prefs/prefs.h"
#include "foundation/register_types.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr int kFrames = 60;
constexpr float kFrameSeconds = 1.0f / 60.0f;

std::unique_ptr<engine::PrefsStore> StoreFrom(std::string_view text) {
    auto store = engine::CreateMemoryPrefsStore();
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        std::string key(line.substr(0, equals)), value(line.substr(equals + 1));
        char* rest = nullptr;
        long long number = std::strtoll(value.c_str(), &rest, 10);
        if (!value.empty() && *rest == '\0' && number >= INT32_MIN && number <= INT32_MAX)
            store->SetInt(key, static_cast<int>(number));
        else
            store->SetString(key, value);
    }
    return store;
}

// Every shipped scene, read once; a scene's builder fills it with a copy, as its file would.
void CacheSceneFiles() {
    namespace fs = std::filesystem;
    for (const auto& entry : fs::directory_iterator(fs::path(fuzz::ContentCopy()) / "scenes")) {
        if (entry.path().extension() != ".json") continue;
        std::string error;
        auto roots = std::make_shared<std::vector<std::unique_ptr<engine::GameObject>>>(
            engine::LoadSceneTemplates(entry.path().string(), error));
        if (!error.empty()) continue;  // a bad shipped scene keeps failing as its file does
        engine::SceneManager::RegisterBuilder(entry.path().stem().string(), [roots](engine::Scene& scene) {
            engine::Instantiator copier;
            for (auto& root : copier.CopyTrees(*roots)) scene.AdoptRoot(std::move(root));
        });
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    KORVEN::RegisterGameTypes();
    engine::Resources::SetContentRoot(fuzz::ContentCopy());
    CacheSceneFiles();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    engine::PlayerPrefs::Install(StoreFrom(std::string_view(reinterpret_cast<const char*>(data), size)));
    engine::Analytics::InstallQueue(engine::CreateMemoryAnalyticsQueue());
    {
        engine::World world;
        (void)engine::SceneManager::LoadScene("Main");
        for (int frame = 0; frame < kFrames; ++frame) world.Step(kFrameSeconds);
    }
    return 0;
}
