// PlayerPrefs and the in-memory store. The facade is used from the frame loop only, so
// it holds no lock; the installed store and the observer belong to the current world.
#include "engine/prefs/prefs.h"

#include <map>
#include <utility>
#include <variant>

#include "engine/core/world_local.h"

namespace engine {
namespace {

class MemoryPrefsStore final : public PrefsStore {
public:
    std::optional<int> GetInt(std::string_view key) const override {
        auto it = _values.find(key);
        if (it == _values.end()) return std::nullopt;
        if (const int* value = std::get_if<int>(&it->second)) return *value;
        return std::nullopt;
    }

    std::optional<std::string> GetString(std::string_view key) const override {
        auto it = _values.find(key);
        if (it == _values.end()) return std::nullopt;
        if (const std::string* value = std::get_if<std::string>(&it->second)) return *value;
        return std::nullopt;
    }

    void SetInt(std::string_view key, int value) override { Put(key, value); }
    void SetString(std::string_view key, std::string_view value) override { Put(key, std::string(value)); }

    bool HasKey(std::string_view key) const override { return _values.find(key) != _values.end(); }

    std::vector<std::string> Keys() const override {
        std::vector<std::string> keys;
        keys.reserve(_values.size());
        for (const auto& entry : _values) keys.push_back(entry.first);
        return keys;
    }

    void DeleteKey(std::string_view key) override {
        auto it = _values.find(key);
        if (it != _values.end()) _values.erase(it);
    }

    void DeleteAll() override { _values.clear(); }
    void Save() override {}

private:
    using Stored = std::variant<int, std::string>;

    void Put(std::string_view key, Stored value) {
        auto it = _values.find(key);
        if (it == _values.end())
            _values.emplace(std::string(key), std::move(value));
        else
            it->second = std::move(value);
    }

    // std::less<> lets lookups take a string_view without building a string.
    std::map<std::string, Stored, std::less<>> _values;
};

struct PrefsState {
    std::shared_ptr<PrefsStore> store;  // shared with the process-wide one until a world installs its own
    PlayerPrefs::Observer observer;
};

PrefsState& State() {
    static WorldLocal<PrefsState> state;
    return *state;
}

void Notify(std::string_view key, std::string_view value, bool isSave) {
    // A copy, so an observer may replace itself while it runs.
    PlayerPrefs::Observer observer = State().observer;
    if (observer) observer(key, value, isSave);
}

}  // namespace

std::unique_ptr<PrefsStore> CreateMemoryPrefsStore() { return std::make_unique<MemoryPrefsStore>(); }

// Installing nothing goes back to a fresh in-memory store.
void PlayerPrefs::Install(std::unique_ptr<PrefsStore> store) { State().store = std::move(store); }

PrefsStore& PlayerPrefs::Store() {
    auto& store = State().store;
    if (!store) store = CreateMemoryPrefsStore();
    return *store;
}

int PlayerPrefs::GetInt(std::string_view key, int defaultValue) {
    return Store().GetInt(key).value_or(defaultValue);
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    if (auto value = Store().GetString(key)) return std::move(*value);
    return std::string(defaultValue);
}

void PlayerPrefs::SetInt(std::string_view key, int value) {
    Store().SetInt(key, value);
    Notify(key, std::to_string(value), false);
}

void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    Store().SetString(key, value);
    Notify(key, value, false);
}

bool PlayerPrefs::HasKey(std::string_view key) { return Store().HasKey(key); }
void PlayerPrefs::DeleteKey(std::string_view key) { Store().DeleteKey(key); }
void PlayerPrefs::DeleteAll() { Store().DeleteAll(); }

void PlayerPrefs::Save() {
    Store().Save();
    Notify("", "save", true);
}

std::string PlayerPrefs::WriteFailure() { return Store().WriteFailure(); }

void PlayerPrefs::SetObserver(Observer observer) { State().observer = std::move(observer); }

}  // namespace engine
