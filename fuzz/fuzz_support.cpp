/*
 * Gives the fuzz harnesses a scratch copy of the content and the means to put each input into it.
 * FuzzResources runs once at start-up and returns file paths; WriteParts then splits an input over
 * those paths and empties the resource store, so the next load sees the new bytes.
 */
#include "fuzz/fuzz_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <stdlib.h>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/world.h"
#include "foundation/register_types.h"

namespace fuzz {
namespace {
namespace fs = std::filesystem;

struct Copy {
    std::string dir;
    Copy() {
        // mkdtemp replaces the six X's inside this buffer, so afterwards `pattern` holds the real
        // folder name and `dir` is "content" below it.
        std::string pattern = (fs::temp_directory_path() / "crownrun-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        dir = pattern + "/content";
        fs::copy(CROWNRUN_CONTENT_DIR, dir, fs::copy_options::recursive);
    }
    ~Copy() {
        std::error_code ec;
        // Removes the temporary folder itself, one level above `dir`; the error code keeps a
        // failed removal from throwing out of the destructor.
        fs::remove_all(fs::path(dir).parent_path(), ec);
    }
};
}  // namespace

const std::string& ContentCopy() {
    static Copy copy;
    return copy.dir;
}

void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string_view> Split(const std::uint8_t* data, std::size_t size, std::size_t parts) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> out;
    constexpr std::string_view kSeparator = "\n@@\n";
    // The +1 keeps a place for the remainder: with parts = 2, "a\n@@\nb\n@@\nc" gives "a" and
    // "b\n@@\nc". The pieces are views into `data`, valid only as long as it is.
    while (out.size() + 1 < parts) {
        auto at = text.find(kSeparator);
        if (at == std::string_view::npos) break;
        out.push_back(text.substr(0, at));
        text.remove_prefix(at + kSeparator.size());
    }
    out.push_back(text);
    return out;
}

std::vector<std::string> FuzzResources(std::initializer_list<const char*> names) {
    KORVEN::RegisterGameTypes();
    const std::string& content = ContentCopy();
    engine::Resources::SetContentRoot(content);
    fs::create_directories(content + "/resources/Fuzz");
    static engine::World world;
    std::vector<std::string> paths;
    for (const char* name : names) paths.push_back(content + "/resources/Fuzz/" + name);
    return paths;
}

void WriteParts(const std::uint8_t* data, std::size_t size, const std::vector<std::string>& files) {
    auto parts = Split(data, size, files.size());
    for (std::size_t i = 0; i < files.size(); ++i) WriteFile(files[i], i < parts.size() ? parts[i] : "");
    engine::Resources::Clear();
}

void QuietLog() {
    static engine::LogCapture* capture = new engine::LogCapture;  // for the process's life
    capture->Clear();
}

}  // namespace fuzz
