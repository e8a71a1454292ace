// Web store: stored settings in the page's local storage, one item a key.
//
// In the browser OpenSqlitePrefsStore returns this store: its "path" is the prefix of the
// item names (DefaultPrefsPath gives "crownrun.prefs."), so --prefs still selects a
// separate set of settings. An item holds "i" and the integer in decimal, or "s" and the
// text. Names and texts cross into JavaScript one character a byte, so any bytes come
// back as they went in, at the price of non-ASCII text looking odd in the dev tools.
//
// setItem has stored the item when it returns and the browser persists it on its own,
// so Save has nothing to add. Where local storage is missing or refused (node, some
// private windows) the store logs an error and keeps its settings in memory. Where it can
// be read but not written (full, over its quota), what it holds is still read: the
// changes it refuses are kept in memory over it for the session (WriteFailure says why,
// one warning says so) and tried again at the next change of that key.
#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include <emscripten.h>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/prefs/prefs.h"

// Every function answers -2 when local storage throws (refused, or over its quota).
// clang-format off
// 0: no local storage; 1: it can be read but a write is refused (full); 2: both.
EM_JS(int, crownrun_prefs_storage_usable, (), {
    try {
        if (typeof localStorage === "undefined" || localStorage === null) return 0;
        var probe = "crownrun.prefs.probe";
        localStorage.getItem(probe);
    } catch (e) {
        return 0;
    }
    try {
        localStorage.setItem(probe, probe);
        localStorage.removeItem(probe);
        return 2;
    } catch (e) {
        return 1;
    }
});

// Copies the item into out when it fits; its length, -1 when absent.
EM_JS(int, crownrun_prefs_item_read, (const char* name, int nameLength, char* out, int capacity), {
    try {
        var key = "";
        for (var i = 0; i < nameLength; ++i) key += String.fromCharCode(HEAPU8[name + i]);
        var value = localStorage.getItem(key);
        if (value === null) return -1;
        if (value.length <= capacity)
            for (var j = 0; j < value.length; ++j) HEAPU8[out + j] = value.charCodeAt(j) & 255;
        return value.length;
    } catch (e) {
        return -2;
    }
});

EM_JS(int, crownrun_prefs_item_write, (const char* name, int nameLength, const char* value, int valueLength), {
    try {
        var key = "";
        for (var i = 0; i < nameLength; ++i) key += String.fromCharCode(HEAPU8[name + i]);
        var text = "";
        for (var j = 0; j < valueLength; ++j) text += String.fromCharCode(HEAPU8[value + j]);
        localStorage.setItem(key, text);
        return 0;
    } catch (e) {
        return -2;
    }
});

EM_JS(int, crownrun_prefs_item_remove, (const char* name, int nameLength), {
    try {
        var key = "";
        for (var i = 0; i < nameLength; ++i) key += String.fromCharCode(HEAPU8[name + i]);
        localStorage.removeItem(key);
        return 0;
    } catch (e) {
        return -2;
    }
});

// The names after the prefix of every item that has it, one a line, into out when they
// fit; their length.
EM_JS(int, crownrun_prefs_list_prefixed, (const char* prefix, int prefixLength, char* out, int capacity), {
    try {
        var start = "";
        for (var i = 0; i < prefixLength; ++i) start += String.fromCharCode(HEAPU8[prefix + i]);
        var names = [];
        for (var j = 0; j < localStorage.length; ++j) {
            var key = localStorage.key(j);
            if (key !== null && key.lastIndexOf(start, 0) === 0) names.push(key.substring(start.length));
        }
        var text = names.join("\n");
        if (text.length <= capacity)
            for (var k = 0; k < text.length; ++k) HEAPU8[out + k] = text.charCodeAt(k) & 255;
        return text.length;
    } catch (e) {
        return -2;
    }
});

// Removes every item whose name starts with the prefix, and no other.
EM_JS(int, crownrun_prefs_remove_prefixed, (const char* prefix, int prefixLength), {
    try {
        var start = "";
        for (var i = 0; i < prefixLength; ++i) start += String.fromCharCode(HEAPU8[prefix + i]);
        var doomed = [];
        for (var j = 0; j < localStorage.length; ++j) {
            var key = localStorage.key(j);
            if (key !== null && key.lastIndexOf(start, 0) === 0) doomed.push(key);
        }
        for (var k = 0; k < doomed.length; ++k) localStorage.removeItem(doomed[k]);
        return 0;
    } catch (e) {
        return -2;
    }
});
// clang-format on

namespace engine {
namespace {

constexpr char kIntMark = 'i';
constexpr char kTextMark = 's';
constexpr int kAbsent = -1;
constexpr int kRefused = -2;
constexpr size_t kFirstReadCapacity = 64;

class LocalStoragePrefsStore final : public PrefsStore {
public:
    // `writable`: a trial write at open was taken; when not, the player is told at once
    // rather than at the first change, which may come minutes later.
    LocalStoragePrefsStore(std::string prefix, bool writable) : _prefix(std::move(prefix)) {
        if (!writable) {
            _refusing = true;
            Refused("take a trial write");
        }
    }

    std::optional<int> GetInt(std::string_view key) const override {
        auto item = Read(key);
        if (!item || item->empty() || (*item)[0] != kIntMark) return std::nullopt;
        int value = 0;
        const char* begin = item->data() + 1;
        const char* end = item->data() + item->size();
        auto [stop, error] = std::from_chars(begin, end, value);
        if (error != std::errc() || stop != end) return std::nullopt;
        return value;
    }

    std::optional<std::string> GetString(std::string_view key) const override {
        auto item = Read(key);
        if (!item || item->empty() || (*item)[0] != kTextMark) return std::nullopt;
        return item->substr(1);
    }

    void SetInt(std::string_view key, int value) override { Write(key, kIntMark + std::to_string(value)); }

    void SetString(std::string_view key, std::string_view value) override {
        std::string item(1, kTextMark);
        item.append(value);
        Write(key, item);
    }

    bool HasKey(std::string_view key) const override { return Read(key).has_value(); }

    // What storage lists, with the changes it refused laid over it.
    std::vector<std::string> Keys() const override {
        std::vector<std::string> keys;
        if (!_clearedAll) {
            std::string text(kFirstReadCapacity * 4, '\0');
            for (;;) {
                const int length =
                    crownrun_prefs_list_prefixed(_prefix.data(), Length(_prefix), text.data(), Length(text));
                if (length == kRefused) {
                    Log::Error(
                        Format("Stored settings: cannot list the keys in local storage ('{0}')", _prefix));
                    text.clear();
                    break;
                }
                const bool fits = length <= Length(text);
                text.resize(static_cast<size_t>(length));
                if (fits) break;
            }
            for (std::size_t from = 0; from < text.size();) {
                std::size_t end = text.find('\n', from);
                if (end == std::string::npos) end = text.size();
                keys.push_back(text.substr(from, end - from));
                from = end + 1;
            }
        }
        for (const auto& [key, item] : _unsaved) {
            const auto at = std::find(keys.begin(), keys.end(), key);
            if (item && at == keys.end()) keys.push_back(key);
            if (!item && at != keys.end()) keys.erase(at);
        }
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    void DeleteKey(std::string_view key) override {
        std::string name = Name(key);
        if (crownrun_prefs_item_remove(name.data(), Length(name)) == kRefused)
            Keep(key, std::nullopt);
        else
            _unsaved.erase(std::string(key));
    }

    void DeleteAll() override {
        _unsaved.clear();
        if (crownrun_prefs_remove_prefixed(_prefix.data(), Length(_prefix)) == kRefused) {
            // What is stored can't be told apart from what was cleared: the session reads
            // nothing of it from now on.
            _clearedAll = true;
            Refused("delete every key");
        }
    }

    // A hidden page may be closed next: one more try for what was refused.
    void Save() override {
        if (_clearedAll) return;
        std::map<std::string, std::optional<std::string>, std::less<>> unsaved;
        unsaved.swap(_unsaved);
        for (auto& [key, item] : unsaved) {
            if (item)
                Write(key, *item);
            else
                DeleteKey(key);
        }
    }

    std::string WriteFailure() const override {
        return _unsaved.empty() && !_clearedAll && !_refusing ? "" : _failure;
    }

private:
    static int Length(const std::string& text) { return static_cast<int>(text.size()); }

    std::string Name(std::string_view key) const {
        std::string name = _prefix;
        name.append(key);
        return name;
    }

    std::optional<std::string> Read(std::string_view key) const {
        if (auto kept = _unsaved.find(key); kept != _unsaved.end()) return kept->second;
        if (_clearedAll) return std::nullopt;
        std::string name = Name(key);
        std::string item(kFirstReadCapacity, '\0');
        // Retried when the item is longer than the buffer, or grew in another tab meanwhile.
        for (;;) {
            int length = crownrun_prefs_item_read(name.data(), Length(name), item.data(), Length(item));
            if (length == kAbsent) return std::nullopt;
            if (length == kRefused) {
                Log::Error(
                    Format("Stored settings: cannot read '{0}' in local storage ('{1}')", key, _prefix));
                return std::nullopt;
            }
            if (length <= Length(item)) {
                item.resize(static_cast<size_t>(length));
                return item;
            }
            item.resize(static_cast<size_t>(length));
        }
    }

    void Write(std::string_view key, const std::string& item) {
        std::string name = Name(key);
        if (crownrun_prefs_item_write(name.data(), Length(name), item.data(), Length(item)) == kRefused) {
            Keep(key, item);
        } else {
            _unsaved.erase(std::string(key));
            _refusing = false;
        }
    }

    void Keep(std::string_view key, std::optional<std::string> item) {
        _unsaved[std::string(key)] = std::move(item);
        Refused(Format("write '{0}'", key));
    }

    void Refused(const std::string& what) {
        _failure = "local storage refused to " + what + " (full, or over its quota)";
        if (_told) return;
        _told = true;
        Log::Warning(
            Format("Stored settings: local storage ('{0}') refuses writes (full, or over its "
                   "quota); this session keeps its changes in memory",
                   _prefix));
    }

    std::string _prefix;
    // Changes local storage refused, over what it holds (nullopt: deleted).
    std::map<std::string, std::optional<std::string>, std::less<>> _unsaved;
    bool _clearedAll = false;
    bool _refusing = false;  // the trial write at open was refused and none has been taken since
    bool _told = false;
    std::string _failure;
};

}  // namespace

std::unique_ptr<PrefsStore> OpenSqlitePrefsStore(const std::string& path) {
    // A full storage is still read: the progress it holds is the player's.
    const int usable = crownrun_prefs_storage_usable();
    if (usable == 0) {
        Log::Error(Format(
            "Stored settings: local storage is not available for '{0}'; settings are kept in memory only",
            path));
        return CreateMemoryPrefsStore();
    }
    return std::make_unique<LocalStoragePrefsStore>(path, usable == 2);
}

std::string DefaultPrefsPath() { return "crownrun.prefs."; }

}  // namespace engine
