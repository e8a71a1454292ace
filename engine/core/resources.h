// Resources: loads assets by path from the content folder's "resources" tree.
//
// A path names a file without its extension, relative to "<content>/resources"
// ("Confettis/ConfettiBlastRainbow"). Loaders are registered per file suffix; the core
// knows prefabs (".prefab.json", loaded as a template GameObject) and data assets
// (".asset.json": {"type": ..., "fields": {...}}). LoadAll returns the assets of a folder
// and its subfolders in the order of their paths (byte order), so a folder's order is its
// file names' order. Loaded assets are kept for the program run; a file that cannot be
// read logs one error naming it and yields nothing.
//
// Every asset is loaded inside a ReadingScope (LoadAsset opens one; a reader of a
// content file opens one for as long as it reads); an asset that needs itself, directly
// or through others of any kind, or assets nested deeper than kMaxNestedReads, make
// LoadAsset throw AssetNestingError to the outermost reader, which reports it as the
// file's one error. Outside a reader LoadAsset never throws.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/game_object.h"

namespace engine {

/// A prefab: a template object tree loaded from content.
class Prefab : public Asset {
public:
    [[nodiscard]] GameObject* root() const { return _root.get(); }
    std::unique_ptr<GameObject> _root;
};

/// Thrown by LoadAsset, only inside a ReadingScope, for a cycle or too deep a nesting.
struct AssetNestingError {
    std::string message;
};

class Resources {
public:
    /// How many content files may be read inside one another (prefab in prefab ...).
    static constexpr std::size_t kMaxNestedReads = 32;

    /// Marks the content file being read (and its resource path, empty for a scene).
    class ReadingScope {
    public:
        ReadingScope(std::string path, std::string file);
        ~ReadingScope();
        ReadingScope(const ReadingScope&) = delete;
        ReadingScope& operator=(const ReadingScope&) = delete;
        /// True when no other reader is open around this one: it reports the error.
        [[nodiscard]] bool outermost() const { return _outermost; }

    private:
        bool _outermost;
        bool _pushed;
    };

    /// The resource path of a file under the resources folder ("" for any other file).
    [[nodiscard]] static std::string PathOfFile(std::string_view file);

    /// Reads a file into an asset; nullptr (after logging) on failure.
    using Loader = std::function<std::unique_ptr<Asset>(const std::string& file, const std::string& path)>;

    static void SetContentRoot(std::string dir);
    [[nodiscard]] static const std::string& ContentRoot();

    static void RegisterLoader(std::string suffix, Loader loader);

    /// The asset at `path`, loading it on first use; nullptr when missing.
    [[nodiscard]] static Asset* LoadAsset(std::string_view path);
    /// Every asset under `folder` (recursively), in path order.
    [[nodiscard]] static std::vector<Asset*> LoadAllAssets(std::string_view folder);
    /// The assets under `folder` that can be data assets of `type`: those already loaded or
    /// added, and the data-asset files that declare `type` or a type derived from it. Files
    /// of other kinds are not opened and data assets of other types are not kept, so looking
    /// for one settings asset loads nothing else. As with LoadAllAssets, check each one's class.
    [[nodiscard]] static std::vector<Asset*> LoadDataAssetsOfType(std::string_view folder,
                                                                  const TypeInfo& type);

    template <class T>
    [[nodiscard]] static T* Load(std::string_view path) {
        Asset* a = LoadAsset(path);
        if constexpr (std::is_same_v<T, GameObject>) {
            auto* p = dynamic_cast<Prefab*>(a);
            return p ? p->root() : nullptr;
        } else {
            return dynamic_cast<T*>(a);
        }
    }
    template <class T>
    [[nodiscard]] static std::vector<T*> LoadAll(std::string_view folder) {
        std::vector<T*> out;
        for (Asset* a : LoadAllAssets(folder)) {
            if constexpr (std::is_same_v<T, GameObject>) {
                if (auto* p = dynamic_cast<Prefab*>(a)) out.push_back(p->root());
            } else if (auto* t = dynamic_cast<T*>(a)) {
                out.push_back(t);
            }
        }
        return out;
    }

    /// Adds an asset made in memory under `path` (tests, generated content).
    static Asset* Add(std::string path, std::unique_ptr<Asset> asset);
    /// Removes one asset from the store; Refs to it read empty afterwards.
    static void Unload(Asset* asset);
    /// Forgets every asset (tests).
    static void Clear();
};

}  // namespace engine
