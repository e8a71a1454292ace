#include "engine/core/resources.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include <dirent.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <time.h>

#include "engine/core/content_file.h"
#include "engine/core/log.h"
#include "engine/core/scene_format.h"
#include "engine/core/type_registry.h"

namespace engine {
namespace {

struct Store {
    std::string root;
    std::vector<std::pair<std::string, Resources::Loader>> loaders;
    std::map<std::string, std::unique_ptr<Asset>, std::less<>> assets;
    std::vector<std::unique_ptr<Asset>> unnamed;
    std::map<std::string, bool, std::less<>> missing;  // paths known to have no file
    struct Reading {
        std::string path, file;
    };
    std::vector<Reading> reading;  // the files being read, outermost first
    // The folders assets were looked for in: each name's kind (d_type), or unlisted when
    // the folder could not be listed. A listing serves the rest of the outermost read it
    // was made in as it is; a later read or walk first asks the folder whether it changed
    // (one stat, where a listing is four calls and more), so files changed between reads
    // are seen.
    struct Listing {
        bool listed = false;
        std::map<std::string, unsigned char, std::less<>> kinds;
        // The folder when it was listed. Only a folder whose names last changed well
        // before its listing is trusted later: file times come from a coarse clock, so
        // a change just after a listing may leave them as they were. (A time set back by
        // hand still moves the change time.)
        dev_t device = 0;
        ino_t inode = 0;
        timespec modified{}, changed{};
        bool settled = false;
        unsigned long long checkedIn = 0;  // the read or walk that last listed or checked it
    };
    std::map<std::string, Listing, std::less<>> listings;
    unsigned long long pass = 1;  // counts outermost reads and walks
};

// Never destroyed: a process that ends need not take every loaded asset apart first
// (the store lives as long as the process, and nothing an asset holds outlives it).
Store& S() {
    static Store& store = *[] {
        auto* made = new Store;
        Store& s = *made;
        const char* env = std::getenv("CROWNRUN_CONTENT");
        s.root = env && *env ? env : "content";
        s.loaders.emplace_back(".prefab.json",
                               [](const std::string& file, const std::string&) -> std::unique_ptr<Asset> {
                                   auto root = LoadPrefabFile(file);
                                   if (!root) return nullptr;
                                   auto prefab = std::make_unique<Prefab>();
                                   prefab->SetName(root->name());
                                   prefab->_root = std::move(root);
                                   return prefab;
                               });
        s.loaders.emplace_back(".asset.json", [](const std::string& file, const std::string&) {
            return LoadDataAssetFile(file);
        });
        return made;
    }();
    return store;
}

std::string ResourcesDir() { return S().root + "/resources"; }

std::string BaseName(std::string_view path) {
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Throws when reading `path` now would read a file inside itself or nest too deep.
void CheckNesting(const Store& s, std::string_view path) {
    // With no reader open nobody would catch the error, so LoadAsset must not throw here.
    if (s.reading.empty()) return;
    auto chain = [&](std::size_t from) {
        std::string text;
        for (std::size_t i = from; i < s.reading.size(); ++i)
            if (!s.reading[i].path.empty()) text += s.reading[i].path + " -> ";
        return text + std::string(path);
    };
    // While "a" reads "b" and "b" asks for "a", the stack holds a and b; the match is at 0 and the
    // chain reads "a -> b -> a". Files with an empty path, such as scenes, are left out of the
    // text.
    for (std::size_t i = 0; i < s.reading.size(); ++i)
        if (s.reading[i].path == path) {
            const std::string& file = s.reading[i].file;
            bool prefab = file.size() > 12 && file.compare(file.size() - 12, 12, ".prefab.json") == 0;
            throw AssetNestingError{file + (prefab ? ": prefab cycle " : ": asset cycle ") + chain(i)};
        }
    // The outermost file counts too: with 32 files open, the 33rd is refused.
    if (s.reading.size() >= Resources::kMaxNestedReads)
        throw AssetNestingError{s.reading.front().file + ": assets nested more than " +
                                std::to_string(Resources::kMaxNestedReads) + " deep: " + chain(0)};
}

constexpr const char* kDataAssetSuffix = ".asset.json";

// True when `file` is a regular file once links are followed (std::filesystem's
// is_regular_file, without splitting the path into a path object first: a load asks this
// of every kind of file an asset could be, and the splitting cost more than the asking).
bool IsRegularFile(const std::string& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// How long before its listing a folder must have last changed for the listing to be
// trusted in later reads: well above any file system's clock step.
constexpr time_t kSettledSeconds = 3;

// The names in `dir` with their kinds; unlisted when it can't be read.
Store::Listing ListFolder(const std::string& dir) {
    Store::Listing listing;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    DIR* folder = ::opendir(dir.c_str());
    if (!folder) return listing;
    struct stat info {};
    if (::fstat(::dirfd(folder), &info) == 0) {
        listing.device = info.st_dev;
        listing.inode = info.st_ino;
        listing.modified = info.st_mtim;
        listing.changed = info.st_ctim;
        listing.settled = info.st_mtim.tv_sec + kSettledSeconds < now.tv_sec;
    }
    listing.listed = true;
    while (const dirent* entry = ::readdir(folder)) listing.kinds.emplace(entry->d_name, entry->d_type);
    ::closedir(folder);
    return listing;
}

// The listing of `dir` for this read or walk: the one it already made, a settled one
// whose folder has not changed since, or a new one.
const Store::Listing& FolderListing(Store& s, std::string_view dir) {
    auto at = s.listings.find(dir);
    if (at != s.listings.end() && at->second.checkedIn != s.pass) {
        const Store::Listing& kept = at->second;
        struct stat info {};
        const bool unchanged = kept.listed && kept.settled && ::stat(std::string(dir).c_str(), &info) == 0 &&
                               info.st_dev == kept.device && info.st_ino == kept.inode &&
                               SameTime(info.st_mtim, kept.modified) && SameTime(info.st_ctim, kept.changed);
        if (!unchanged) {
            s.listings.erase(at);
            at = s.listings.end();
        }
    }
    if (at == s.listings.end()) at = s.listings.emplace(std::string(dir), ListFolder(std::string(dir))).first;
    at->second.checkedIn = s.pass;
    return at->second;
}

// IsRegularFile for the file an asset may be in. While a file is being read (a scene or
// prefab names dozens of assets, each looked for as every kind of file it could be), its
// folder is listed once instead of asking after every name; a link, or a name whose kind
// the listing does not give, is still asked after.
bool IsAssetFile(Store& s, const std::string& file) {
    const std::size_t slash = file.rfind('/');
    if (s.reading.empty() || slash == std::string::npos) return IsRegularFile(file);
    const Store::Listing& listing = FolderListing(s, std::string_view(file).substr(0, slash));
    if (!listing.listed) return IsRegularFile(file);
    auto entry = listing.kinds.find(std::string_view(file).substr(slash + 1));
    if (entry == listing.kinds.end()) return false;
    return entry->second == DT_REG || (entry->second != DT_DIR && IsRegularFile(file));
}

// The regular files under `base`/`folder` (links to files followed, links to folders not,
// as std::filesystem's walk does; a folder that can't be read is passed over), as paths
// relative to `base`, in no particular order.
std::vector<std::string> FilesUnder(Store& s, const std::string& base, const std::string& folder) {
    std::vector<std::string> files;
    std::vector<std::string> open{folder};
    // A walk outside any read checks each folder's listing once (a walk within one uses
    // the read's listings).
    if (s.reading.empty()) ++s.pass;
    while (!open.empty()) {
        std::string rel = std::move(open.back());
        open.pop_back();
        const std::string dir = rel.empty() ? base : base + "/" + rel;
        const Store::Listing& listing = FolderListing(s, dir);
        if (!listing.listed) continue;
        for (const auto& [name, entryKind] : listing.kinds) {
            if (name == "." || name == "..") continue;
            std::string child = rel.empty() ? name : rel + "/" + name;
            unsigned char kind = entryKind;
            if (kind == DT_UNKNOWN) {
                struct stat info {};
                if (::lstat((dir + "/" + name).c_str(), &info) != 0) continue;
                kind = S_ISDIR(info.st_mode)   ? DT_DIR
                       : S_ISLNK(info.st_mode) ? DT_LNK
                       : S_ISREG(info.st_mode) ? DT_REG
                                               : DT_UNKNOWN;
            }
            if (kind == DT_DIR)
                open.push_back(std::move(child));
            else if (kind == DT_REG || (kind == DT_LNK && IsRegularFile(dir + "/" + name)))
                files.push_back(std::move(child));
        }
    }
    return files;
}

// The resource paths under `folder`, on disk or added in memory, in path order, each with
// the suffix of its file ("" for one only in memory).
std::vector<std::pair<std::string, std::string>> PathsUnder(std::string_view folder) {
    Store& s = S();
    std::vector<std::pair<std::string, std::string>> paths;
    const std::string base = ResourcesDir();
    for (const std::string& rel : FilesUnder(s, base, std::string(folder))) {
        for (auto& entry : s.loaders) {
            const std::string& suffix = entry.first;
            if (rel.size() > suffix.size() &&
                rel.compare(rel.size() - suffix.size(), suffix.size(), suffix) == 0) {
                paths.emplace_back(rel.substr(0, rel.size() - suffix.size()), suffix);
                break;
            }
        }
    }
    // Assets added in memory under the folder count too.
    std::string prefix = folder.empty() ? std::string() : std::string(folder) + "/";
    for (auto& [path, asset] : s.assets)
        if (path.compare(0, prefix.size(), prefix) == 0) paths.emplace_back(path, "");
    // One entry a path, as LoadAsset keeps one asset a path.
    std::stable_sort(paths.begin(), paths.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    paths.erase(std::unique(paths.begin(), paths.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                paths.end());
    return paths;
}

// True only when the data-asset file plainly names a registered type other than `type`
// (or one not derived from it). A file that cannot be read this way is loaded in full, so
// its problem is reported as before.
bool DeclaresOtherType(const std::string& file, const TypeInfo& type) {
    std::string text, error;
    if (!ReadFileText(file, text, error)) return false;
    nlohmann::json doc;
    JsonProblem problem;
    if (!ParseJsonText(text, doc, problem) || !doc.is_object()) return false;
    auto it = doc.find("type");
    if (it == doc.end() || !it->is_string()) return false;
    const TypeInfo* declared = TypeRegistry::Find(it->get<std::string>());
    return declared && !declared->IsA(type);
}

}  // namespace

// A loader that opens its own scope for the file LoadAsset is reading adds nothing.
Resources::ReadingScope::ReadingScope(std::string path, std::string file) : _outermost(S().reading.empty()) {
    auto& reading = S().reading;
    _pushed = reading.empty() || reading.back().path != path || reading.back().file != file;
    if (_pushed)
        reading.push_back({std::move(path), std::move(file)});
    else
        _outermost = false;  // the scope around it reports
}

Resources::ReadingScope::~ReadingScope() {
    if (!_pushed) return;
    Store& s = S();
    s.reading.pop_back();
    if (s.reading.empty()) ++s.pass;
}

// Compares text only: `file` must begin with the content root exactly as it was set, and another
// spelling of the same place gives "". With root "content",
// "content/resources/ui/Button.prefab.json" gives "ui/Button".
std::string Resources::PathOfFile(std::string_view file) {
    std::string base = ResourcesDir() + "/";
    if (file.size() <= base.size() || file.compare(0, base.size(), base) != 0) return {};
    std::string_view rel = file.substr(base.size());
    for (const auto& entry : S().loaders) {
        const std::string& suffix = entry.first;
        if (rel.size() > suffix.size() && rel.compare(rel.size() - suffix.size(), suffix.size(), suffix) == 0)
            return std::string(rel.substr(0, rel.size() - suffix.size()));
    }
    return {};
}

// Clears first, since both the kept assets and the known-missing paths belong to the old root. Raw
// asset pointers handed out earlier dangle afterwards.
void Resources::SetContentRoot(std::string dir) {
    Clear();
    S().root = std::move(dir);
}

const std::string& Resources::ContentRoot() { return S().root; }

void Resources::RegisterLoader(std::string suffix, Loader loader) {
    for (auto& entry : S().loaders)
        if (entry.first == suffix) {
            // The entry keeps its place, as its suffix length is unchanged.
            entry.second = std::move(loader);
            return;
        }
    // Longer suffixes first, so ".prefab.json" wins over a plain ".json".
    S().loaders.emplace_back(std::move(suffix), std::move(loader));
    std::stable_sort(S().loaders.begin(), S().loaders.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    // A path found missing so far may have a file with the new suffix.
    S().missing.clear();
}

Asset* Resources::LoadAsset(std::string_view path) {
    Store& s = S();
    if (auto it = s.assets.find(path); it != s.assets.end()) return it->second.get();
    if (s.missing.count(path)) return nullptr;
    CheckNesting(s, path);
    for (auto& [suffix, loader] : s.loaders) {
        std::string file = ResourcesDir() + "/" + std::string(path) + suffix;
        if (!IsAssetFile(s, file)) continue;
        // Every kind of asset that names another (a sprite its texture, a prefab its
        // parts) is read inside a scope, so a loop through any of them is found here.
        std::unique_ptr<Asset> asset;
        {
            ReadingScope scope(std::string(path), file);
            try {
                asset = loader(file, std::string(path));
            } catch (const AssetNestingError& e) {
                if (!scope.outermost()) throw;
                Log::Error(e.message);
            }
        }
        if (!asset) {
            s.missing[std::string(path)] = true;
            return nullptr;
        }
        asset->_path = std::string(path);
        if (asset->name().empty()) asset->SetName(BaseName(path));
        Asset* raw = asset.get();
        s.assets[std::string(path)] = std::move(asset);
        return raw;
    }
    s.missing[std::string(path)] = true;
    return nullptr;
}

std::vector<Asset*> Resources::LoadAllAssets(std::string_view folder) {
    std::vector<Asset*> out;
    // PathsUnder returns a separate list, so loads that add to the store don't disturb the loop.
    // Paths that fail to load are left out.
    for (const auto& [path, suffix] : PathsUnder(folder))
        if (Asset* a = LoadAsset(path)) out.push_back(a);
    return out;
}

std::vector<Asset*> Resources::LoadDataAssetsOfType(std::string_view folder, const TypeInfo& type) {
    Store& s = S();
    std::vector<Asset*> out;
    for (const auto& [path, suffix] : PathsUnder(folder)) {
        // Assets in the store need no reading, so they pass without a type check, prefabs
        // included.
        if (auto it = s.assets.find(path); it != s.assets.end()) {
            out.push_back(it->second.get());
            continue;
        }
        // A file of a fitting type is parsed twice, here for its type and again in LoadAsset; that
        // is the price of not loading the others.
        if (suffix != kDataAssetSuffix || DeclaresOtherType(ResourcesDir() + "/" + path + suffix, type))
            continue;
        if (Asset* a = LoadAsset(path)) out.push_back(a);
    }
    return out;
}

// Takes ownership. A named asset replaces, and destroys, one already held under the same path; an
// unnamed one stays until Unload or Clear.
Asset* Resources::Add(std::string path, std::unique_ptr<Asset> asset) {
    Asset* raw = asset.get();
    if (path.empty()) {
        S().unnamed.push_back(std::move(asset));
        return raw;
    }
    asset->_path = path;
    if (asset->name().empty()) asset->SetName(BaseName(path));
    S().missing.erase(path);
    S().assets[std::move(path)] = std::move(asset);
    return raw;
}

// Searches by address, and an unknown pointer changes nothing. The path is not marked missing, so
// a later LoadAsset can read its file again.
void Resources::Unload(Asset* asset) {
    Store& s = S();
    for (auto it = s.assets.begin(); it != s.assets.end(); ++it)
        if (it->second.get() == asset) {
            s.assets.erase(it);
            return;
        }
    for (auto it = s.unnamed.begin(); it != s.unnamed.end(); ++it)
        if (it->get() == asset) {
            s.unnamed.erase(it);
            return;
        }
}

void Resources::Clear() {
    S().assets.clear();
    S().unnamed.clear();
    S().missing.clear();
    S().listings.clear();
}

}  // namespace engine
