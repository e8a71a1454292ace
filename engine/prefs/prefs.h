// Stored settings: the game's persistent key-value store of integers and texts.
//
// One store is installed for the process (PlayerPrefs::Install); with none installed an
// in-memory store is used. Keys are case-sensitive. A key holds one value: writing an
// integer replaces a text under the same key and the other way round. Reading a key that
// is absent, or that holds the other kind, gives the default.
//
// The SQLite store (sqlite_prefs_store) guarantees: a written value survives a crash of
// the process as soon as the write call returns without a WriteFailure; after Save() it
// survives a power loss too. Only a file SQLite finds corrupt is moved aside (with a
// warning; the store starts empty). On a full disk, an I/O error or a lock the file is
// kept as it is, the session plays on from what it holds, and changes are tried again
// at the next write and at Save and close. A file with anything besides our table is
// refused and never written. It never crashes and never silently overwrites the user's
// file.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class PrefsStore {
public:
    virtual ~PrefsStore() = default;
    [[nodiscard]] virtual std::optional<int> GetInt(std::string_view key) const = 0;
    [[nodiscard]] virtual std::optional<std::string> GetString(std::string_view key) const = 0;
    virtual void SetInt(std::string_view key, int value) = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    [[nodiscard]] virtual bool HasKey(std::string_view key) const = 0;
    /// Every key held, in byte order (a replay starts from what the store held).
    [[nodiscard]] virtual std::vector<std::string> Keys() const = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    virtual void DeleteAll() = 0;
    /// Makes every write so far durable against power loss.
    virtual void Save() = 0;
    /// Why the last write or Save did not reach the file ("" when it did, and for a store
    /// meant to live in memory).
    [[nodiscard]] virtual std::string WriteFailure() const { return {}; }
};

/// A store that lives in memory only (tests, --fresh runs).
std::unique_ptr<PrefsStore> CreateMemoryPrefsStore();

/// Opens (or creates) the SQLite store at `path`, creating its folder when needed.
/// A corrupt file is renamed to "<path>.corrupt-<n>" with a warning and a new empty store
/// is made in its place; when even that fails, or the file is not ours, an in-memory
/// store is returned with an error logged.
std::unique_ptr<PrefsStore> OpenSqlitePrefsStore(const std::string& path);

/// The default store path: $XDG_DATA_HOME/crownrun/prefs.sqlite, else
/// ~/.local/share/crownrun/prefs.sqlite.
[[nodiscard]] std::string DefaultPrefsPath();

/// The stored settings the game reads and writes; each world installs its own store.
class PlayerPrefs {
public:
    static void Install(std::unique_ptr<PrefsStore> store);
    [[nodiscard]] static PrefsStore& Store();

    [[nodiscard]] static int GetInt(std::string_view key, int defaultValue = 0);
    [[nodiscard]] static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    static void SetInt(std::string_view key, int value);
    static void SetString(std::string_view key, std::string_view value);
    [[nodiscard]] static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    static void Save();
    /// Why the last write or Save did not reach the installed store's file ("" when it did).
    [[nodiscard]] static std::string WriteFailure();

    /// Observes every write (key, value as text) and every Save (key "", value "save")
    /// once the store has it or has refused it (WriteFailure); used by the simulator's trace.
    using Observer = std::function<void(std::string_view key, std::string_view value, bool isSave)>;
    static void SetObserver(Observer observer);
};

}  // namespace engine
