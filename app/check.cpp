#include "app/check.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/content_limits.h"
#include "app/content_rules.h"
#include "engine/anim/animator_controller.h"
#include "engine/audio/synth.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene_format.h"
#include "engine/core/world.h"
#include "engine/render/texture.h"
#include "foundation/register_types.h"

namespace crownrun {
namespace {

namespace fs = std::filesystem;

bool EndsWith(const std::string& s, const std::string& suffix) {
    // The size test comes first because the subtraction is unsigned: a 3-letter name against a
    // 4-letter suffix would wrap to a huge start position, and compare would throw.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string PngProblem(const std::string& file) {
    std::string wrong = engine::CheckPngFile(file);
    return wrong.empty() ? std::string() : file + ": " + wrong;
}

// The synth logs its one error instead of returning it.
std::string CheckSound(const std::string& file, engine::LogCapture& log) {
    // Clearing first keeps an error left by an earlier file from being blamed on this one.
    log.Clear();
    if (engine::LoadSoundFile(file)) return {};
    for (const auto& line : log.lines())
        if (line.level == engine::LogLevel::Error) return line.message;
    // Reached when loading failed without logging an error, so the failure still yields a line.
    return file + ": the sound can't be made";
}

// A sprite is read as the game reads it, through the resource store, so a texture it
// names is loaded too and a loop through the two is found.
std::string CheckSprite(const std::string& file, engine::LogCapture& log) {
    log.Clear();
    std::string path = engine::Resources::PathOfFile(file);
    if (path.empty()) return file + ": a sprite must lie under the resources folder";
    if (engine::Resources::LoadAsset(path)) return {};
    for (const auto& line : log.lines())
        if (line.level == engine::LogLevel::Error) return line.message;
    return file + ": the sprite can't be read";
}

}  // namespace

std::vector<std::string> CheckContent(const std::string& contentDir) {
    std::vector<std::string> problems;
    KORVEN::RegisterGameTypes();
    std::error_code ec;
    if (!fs::is_directory(contentDir, ec)) {
        problems.push_back(contentDir + ": the content folder does not exist");
        return problems;
    }
    engine::Resources::SetContentRoot(contentDir);
    // Loaders and asset types register with the first world.
    engine::World world;
    engine::LogCapture quiet;  // problems are reported as lines, not log output
    std::vector<std::string> files;
    for (auto it = fs::recursive_directory_iterator(contentDir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec))
            files.push_back(it->path().generic_string());
        else if (!it->is_directory(ec))
            // A FIFO or a device would block a reader or never end; the game refuses it.
            problems.push_back(it->path().generic_string() +
                               ": is not a regular file (a FIFO, a device or a socket), so it is not read");
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::string problem;
        if (EndsWith(file, ".controller.json"))
            problem = engine::AnimatorController::CheckFile(file);
        else if (EndsWith(file, ".sound.json"))
            problem = CheckSound(file, quiet);
        else if (EndsWith(file, ".png"))
            problem = PngProblem(file);
        else if (EndsWith(file, ".sprite.json"))
            problem = CheckSprite(file, quiet);
        else if (EndsWith(file, ".prefab.json") || EndsWith(file, ".asset.json") ||
                 (file.find("/scenes/") != std::string::npos && EndsWith(file, ".json")))
            problem = engine::CheckContentFile(file);
        if (!problem.empty()) problems.push_back(problem);
    }
    // The game's limits on scene data need files that read; a broken file is reported
    // above, and its rules would only repeat it.
    if (problems.empty()) {
        problems = CheckContentRules(contentDir);
        auto limits = CheckContentLimits(contentDir);
        problems.insert(problems.end(), limits.begin(), limits.end());
    }
    return problems;
}

int CheckCommand(const std::vector<std::string>& args) {
    std::string content = "content";
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A trailing --content with no folder after it fails this test and ends as an unknown
        // argument, status 2.
        if (args[i] == "--content" && i + 1 < args.size()) {
            content = args[++i];
        } else if (args[i] == "--help" || args[i] == "-h") {
            std::printf(
                "Usage: crownrun check [--content DIR]\n\nValidates every content file; prints one line per "
                "problem (file, object, field).\nExit status: 0 when the content is good, 3 when it is not, "
                "2 "
                "for bad arguments.\n");
            return 0;
        } else {
            std::fprintf(stderr, "crownrun check: unknown argument '%s' (try --help)\n", args[i].c_str());
            return 2;
        }
    }
    auto problems = CheckContent(content);
    for (const auto& p : problems) std::printf("%s\n", p.c_str());
    if (problems.empty()) std::printf("content is good: %s\n", content.c_str());
    return problems.empty() ? 0 : 3;
}

}  // namespace crownrun
