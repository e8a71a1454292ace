// SQLite store: one table of keys, each holding an integer or a text, in WAL mode.
//
// Durability: every write is a transaction of its own, committed before the call returns.
// With WAL and synchronous=NORMAL a commit is in the WAL file (the kernel's page cache)
// at that point, so it survives the process being killed, though not a power loss.
// Save() runs a FULL checkpoint: SQLite syncs the WAL before copying it into the
// database and syncs the database once it is copied, so every commit so far is on disk.
// Two syncs per Save rather than one per write (synchronous=FULL) keep writes cheap
// enough to make from gameplay.
//
// A file that cannot be opened, is not a database, fails the quick check or holds a
// table of another shape is renamed aside (with its -wal and -shm), never written over.
// A file the process may read but not write (or in a folder it may not write) is never
// moved aside: its settings are read into memory, the session's changes stay there, and
// one warning says that settings will not be saved and why.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/prefs/move_aside.h"
#include "engine/prefs/prefs.h"
#include "engine/prefs/sqlite_library.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr int kBusyTimeoutMilliseconds = 2000;
constexpr const char* kKindInt = "int";
constexpr const char* kKindText = "text";

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " kind TEXT NOT NULL CHECK (kind IN ('int', 'text')),"
    " value NOT NULL"
    ") WITHOUT ROWID";

struct DatabaseCloser {
    void operator()(sqlite3* db) const { sqlite::close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite::finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Leaves a statement ready for its next use however the current one ends.
class StatementUse {
public:
    explicit StatementUse(sqlite3_stmt* statement) : _statement(statement) {}
    ~StatementUse() {
        sqlite::reset(_statement);
        sqlite::clear_bindings(_statement);
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

private:
    sqlite3_stmt* _statement;
};

// An empty view may have no data pointer, and SQLite binds a null pointer as NULL.
int BindText(sqlite3_stmt* statement, int index, std::string_view text) {
    const char* data = text.data() != nullptr ? text.data() : "";
    return sqlite::bind_text64(statement, index, data, text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

Statement Prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite::prepare_v2(db, sql, -1, &statement, nullptr);
    return Statement(statement);
}

// Runs a statement that returns at most one text row; its text, or nothing on error.
std::optional<std::string> QueryText(sqlite3* db, const char* sql) {
    Statement statement = Prepare(db, sql);
    if (!statement) return std::nullopt;
    int rc = sqlite::step(statement.get());
    if (rc == SQLITE_DONE) return std::string();
    if (rc != SQLITE_ROW) return std::nullopt;
    const unsigned char* text = sqlite::column_text(statement.get(), 0);
    return std::string(text != nullptr ? reinterpret_cast<const char*>(text) : "");
}

// The quick check's report opens with a "*** in database main ***" heading line.
std::string FirstProblem(const std::string& report) {
    size_t start = 0;
    while (start < report.size()) {
        size_t end = report.find('\n', start);
        if (end == std::string::npos) end = report.size();
        if (report.compare(start, 3, "***") != 0) return report.substr(start, end - start);
        start = end + 1;
    }
    return report;
}

bool Execute(sqlite3* db, const char* sql) {
    return sqlite::exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool IsRegularFile(const std::string& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// Errors that say nothing about the file itself: moving it aside would not help.
bool IsPassingTrouble(int code) {
    switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOMEM:
        case SQLITE_FULL:
        case SQLITE_INTERRUPT: return true;
        default: return false;
    }
}

struct OpenAttempt {
    Database db;
    bool damaged = false;
    bool readOnly = false;  // a write was refused: the file is not damaged
    std::string reason;
};

OpenAttempt Failed(sqlite3* db, const std::string& path, std::string reason = {}) {
    OpenAttempt attempt;
    int code = db != nullptr ? sqlite::extended_errcode(db) : SQLITE_CANTOPEN;
    if (reason.empty()) reason = db != nullptr ? sqlite::errmsg(db) : sqlite::errstr(code);
    attempt.reason = std::move(reason);
    attempt.readOnly = (code & 0xff) == SQLITE_READONLY;
    attempt.damaged = !IsPassingTrouble(code) && !attempt.readOnly && IsRegularFile(path);
    return attempt;
}

// The table as made by kCreateTable, column by column.
bool HasOurSchema(sqlite3* db) {
    Statement columns = Prepare(db, "SELECT name, type, pk FROM pragma_table_info('prefs') ORDER BY cid");
    if (!columns) return false;
    struct Column {
        const char* name;
        const char* type;
        int primaryKey;
    };
    static constexpr Column kExpected[] = {{"key", "TEXT", 1}, {"kind", "TEXT", 0}, {"value", "", 0}};
    int index = 0;
    while (sqlite::step(columns.get()) == SQLITE_ROW) {
        if (index >= static_cast<int>(std::size(kExpected))) return false;
        const Column& expected = kExpected[index++];
        auto text = [&](int column) {
            const unsigned char* value = sqlite::column_text(columns.get(), column);
            return std::string(value != nullptr ? reinterpret_cast<const char*>(value) : "");
        };
        if (text(0) != expected.name || text(1) != expected.type ||
            sqlite::column_int(columns.get(), 2) != expected.primaryKey)
            return false;
    }
    return index == static_cast<int>(std::size(kExpected));
}

OpenAttempt TryOpen(const std::string& path) {
    std::error_code error;
    if (fs::is_directory(path, error)) return Failed(nullptr, path, "it is a folder");

    sqlite3* raw = nullptr;
    int rc = sqlite::open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Database db(raw);
    if (rc != SQLITE_OK) return Failed(db.get(), path);
    sqlite::extended_result_codes(db.get(), 1);
    sqlite::busy_timeout(db.get(), kBusyTimeoutMilliseconds);
    // Until the file is known to be sound, closing must not fold a WAL into it.
    sqlite::db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    auto check = QueryText(db.get(), "PRAGMA quick_check(1)");
    if (!check) return Failed(db.get(), path);
    if (*check != "ok") {
        OpenAttempt attempt = Failed(db.get(), path, "quick check: " + FirstProblem(*check));
        attempt.damaged = true;
        return attempt;
    }

    auto objects = QueryText(db.get(), "SELECT count(*) FROM sqlite_master");
    if (!objects) return Failed(db.get(), path);
    bool fresh = *objects == "0";
    if (!fresh && !HasOurSchema(db.get())) {
        OpenAttempt attempt = Failed(db.get(), path, "its tables are not a settings store");
        attempt.damaged = true;
        return attempt;
    }

    auto mode = QueryText(db.get(), "PRAGMA journal_mode=WAL");
    if (!mode) return Failed(db.get(), path);
    // Where WAL is refused (some network file systems) every commit is synced instead.
    const char* synchronous = *mode == "wal" ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL";
    if (!Execute(db.get(), synchronous)) return Failed(db.get(), path);
    if (fresh && !Execute(db.get(), kCreateTable)) return Failed(db.get(), path);

    sqlite::db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    OpenAttempt attempt;
    attempt.db = std::move(db);
    return attempt;
}

// A new directory entry is only durable once its folder is synced; SQLite syncs the
// folder for its journals but not for the database file itself.
void SyncFolderOf(const std::string& path) {
    fs::path folder = fs::path(path).parent_path();
    if (folder.empty()) folder = ".";
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Why the store at `path` can't be written ("" when it can). SQLite would open such a
// file read-only without a word, and then every write fails.
std::string WhyReadOnly(const std::string& path) {
    auto denied = [](const std::string& file) {
        return ::access(file.c_str(), W_OK) != 0 && errno != ENOENT;
    };
    fs::path folder = fs::path(path).parent_path();
    if (folder.empty()) folder = ".";
    if (denied(path)) return Format("the file can't be written: {0}", std::strerror(errno));
    if (PathTaken(path) && denied(folder.string()))
        return Format("its folder can't be written: {0}", std::strerror(errno));
    if (denied(path + "-wal")) return Format("its -wal file can't be written: {0}", std::strerror(errno));
    return {};
}

// The settings of a store that can't be written, read into a memory store; the reason
// when they can't be read either.
std::unique_ptr<PrefsStore> ReadIntoMemory(const std::string& path, std::string& failure) {
    ReadingCopy copy(path);
    if (copy.path().empty()) {
        failure = copy.failure();
        return nullptr;
    }
    sqlite3* raw = nullptr;
    int rc = sqlite::open_v2(copy.path().c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    Database db(raw);
    if (rc != SQLITE_OK) {
        failure = db ? sqlite::errmsg(db.get()) : sqlite::errstr(rc);
        return nullptr;
    }
    sqlite::busy_timeout(db.get(), kBusyTimeoutMilliseconds);
    auto check = QueryText(db.get(), "PRAGMA quick_check(1)");
    if (!check) {
        failure = sqlite::errmsg(db.get());
        return nullptr;
    }
    if (*check != "ok") {
        failure = "quick check: " + FirstProblem(*check);
        return nullptr;
    }
    auto store = CreateMemoryPrefsStore();
    auto objects = QueryText(db.get(), "SELECT count(*) FROM sqlite_master");
    if (objects && *objects == "0") return store;
    if (!HasOurSchema(db.get())) {
        failure = "its tables are not a settings store";
        return nullptr;
    }
    Statement rows = Prepare(db.get(), "SELECT key, kind, value FROM prefs");
    if (!rows) {
        failure = sqlite::errmsg(db.get());
        return nullptr;
    }
    while ((rc = sqlite::step(rows.get())) == SQLITE_ROW) {
        auto text = [&](int column) {
            const unsigned char* value = sqlite::column_text(rows.get(), column);
            return std::string(value != nullptr ? reinterpret_cast<const char*>(value) : "",
                               static_cast<size_t>(sqlite::column_bytes(rows.get(), column)));
        };
        std::string key = text(0), kind = text(1);
        if (kind == kKindInt && sqlite::column_type(rows.get(), 2) == SQLITE_INTEGER) {
            sqlite3_int64 value = sqlite::column_int64(rows.get(), 2);
            if (value >= INT_MIN && value <= INT_MAX) store->SetInt(key, static_cast<int>(value));
        } else if (kind == kKindText && sqlite::column_type(rows.get(), 2) == SQLITE_TEXT) {
            store->SetString(key, text(2));
        }
    }
    if (rc != SQLITE_DONE) {
        failure = sqlite::errmsg(db.get());
        return nullptr;
    }
    return store;
}

std::unique_ptr<PrefsStore> ReadOnlyStore(const std::string& path, const std::string& why) {
    std::string failure;
    auto store = ReadIntoMemory(path, failure);
    if (!store) {
        Log::Error(
            Format("Stored settings: '{0}' is read-only ({1}) and can't be read ({2}); starting from "
                   "defaults, and settings will not be saved",
                   path, why, failure));
        return CreateMemoryPrefsStore();
    }
    Log::Warning(
        Format("Stored settings: '{0}' is read-only ({1}); playing with the settings it holds, but "
               "settings will not be saved",
               path, why));
    return store;
}

class SqlitePrefsStore final : public PrefsStore {
public:
    SqlitePrefsStore(Database db, std::string path, bool newEntry)
        : _db(std::move(db)), _path(std::move(path)), _folderNeedsSync(newEntry) {
        _select = Prepare(_db.get(), "SELECT kind, value FROM prefs WHERE key = ?1");
        _upsert = Prepare(_db.get(), "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)");
        _delete = Prepare(_db.get(), "DELETE FROM prefs WHERE key = ?1");
        _deleteAll = Prepare(_db.get(), "DELETE FROM prefs");
        _keys = Prepare(_db.get(), "SELECT key FROM prefs ORDER BY CAST(key AS BLOB)");
    }

    [[nodiscard]] bool Ready() const { return _select && _upsert && _delete && _deleteAll && _keys; }

    std::optional<int> GetInt(std::string_view key) const override {
        std::optional<int> result;
        Lookup(key, [&](sqlite3_stmt* row) {
            if (!IsKind(row, kKindInt) || sqlite::column_type(row, 1) != SQLITE_INTEGER) return;
            sqlite3_int64 value = sqlite::column_int64(row, 1);
            if (value >= INT_MIN && value <= INT_MAX) result = static_cast<int>(value);
        });
        return result;
    }

    std::optional<std::string> GetString(std::string_view key) const override {
        std::optional<std::string> result;
        Lookup(key, [&](sqlite3_stmt* row) {
            if (!IsKind(row, kKindText) || sqlite::column_type(row, 1) != SQLITE_TEXT) return;
            const unsigned char* text = sqlite::column_text(row, 1);
            auto size = static_cast<size_t>(sqlite::column_bytes(row, 1));
            result = std::string(reinterpret_cast<const char*>(text), size);
        });
        return result;
    }

    void SetInt(std::string_view key, int value) override {
        StatementUse use(_upsert.get());
        BindText(_upsert.get(), 1, key);
        BindText(_upsert.get(), 2, kKindInt);
        sqlite::bind_int64(_upsert.get(), 3, value);
        Finish(_upsert.get(), "write", key);
    }

    void SetString(std::string_view key, std::string_view value) override {
        StatementUse use(_upsert.get());
        BindText(_upsert.get(), 1, key);
        BindText(_upsert.get(), 2, kKindText);
        BindText(_upsert.get(), 3, value);
        Finish(_upsert.get(), "write", key);
    }

    bool HasKey(std::string_view key) const override {
        bool found = false;
        Lookup(key, [&](sqlite3_stmt*) { found = true; });
        return found;
    }

    std::vector<std::string> Keys() const override {
        std::vector<std::string> keys;
        StatementUse use(_keys.get());
        int rc = SQLITE_ROW;
        while ((rc = sqlite::step(_keys.get())) == SQLITE_ROW) {
            const unsigned char* text = sqlite::column_text(_keys.get(), 0);
            auto size = static_cast<size_t>(sqlite::column_bytes(_keys.get(), 0));
            if (text) keys.emplace_back(reinterpret_cast<const char*>(text), size);
        }
        if (rc != SQLITE_DONE) Report("list", "the keys");
        return keys;
    }

    void DeleteKey(std::string_view key) override {
        StatementUse use(_delete.get());
        BindText(_delete.get(), 1, key);
        Finish(_delete.get(), "delete", key);
    }

    void DeleteAll() override {
        StatementUse use(_deleteAll.get());
        Finish(_deleteAll.get(), "delete", "every key");
    }

    void Save() override {
        int rc = sqlite::wal_checkpoint_v2(_db.get(), nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
        if (rc != SQLITE_OK)
            Log::Error(Format("Stored settings: cannot save '{0}' ({1})", _path, sqlite::errmsg(_db.get())));
        if (_folderNeedsSync) {
            SyncFolderOf(_path);
            _folderNeedsSync = false;
        }
    }

private:
    static bool IsKind(sqlite3_stmt* row, const char* kind) {
        const unsigned char* text = sqlite::column_text(row, 0);
        return text != nullptr && std::strcmp(reinterpret_cast<const char*>(text), kind) == 0;
    }

    template <class OnRow>
    void Lookup(std::string_view key, OnRow&& onRow) const {
        StatementUse use(_select.get());
        BindText(_select.get(), 1, key);
        int rc = sqlite::step(_select.get());
        if (rc == SQLITE_ROW)
            onRow(_select.get());
        else if (rc != SQLITE_DONE)
            Report("read", key);
    }

    void Finish(sqlite3_stmt* statement, const char* action, std::string_view key) {
        if (sqlite::step(statement) != SQLITE_DONE) Report(action, key);
    }

    void Report(const char* action, std::string_view key) const {
        Log::Error(Format("Stored settings: cannot {0} '{1}' in '{2}' ({3})", action, key, _path,
                          sqlite::errmsg(_db.get())));
    }

    // Declared first so the statements are finalized before the database closes.
    Database _db;
    Statement _select, _upsert, _delete, _deleteAll, _keys;
    std::string _path;
    bool _folderNeedsSync;
};

std::unique_ptr<PrefsStore> InMemory(const std::string& path, const std::string& reason) {
    Log::Error(
        Format("Stored settings: cannot open '{0}' ({1}); settings are kept in memory only", path, reason));
    return CreateMemoryPrefsStore();
}

std::unique_ptr<PrefsStore> MakeStore(OpenAttempt attempt, const std::string& path, bool newEntry) {
    auto store = std::make_unique<SqlitePrefsStore>(std::move(attempt.db), path, newEntry);
    if (!store->Ready()) return InMemory(path, "cannot prepare its statements");
    return store;
}

}  // namespace

std::unique_ptr<PrefsStore> OpenSqlitePrefsStore(const std::string& path) {
    // Without SQLite nothing can be read or written: the file is left as it is.
    if (std::string why; !sqlite::Load(why)) return InMemory(path, why);
    fs::path folder = fs::path(path).parent_path();
    std::error_code error;
    // A failure here shows up as a failed open, which says why.
    if (!folder.empty()) fs::create_directories(folder, error);

    bool existed = PathTaken(path);
    if (existed && !fs::is_directory(path, error)) {
        if (std::string why = WhyReadOnly(path); !why.empty()) return ReadOnlyStore(path, why);
    }
    OpenAttempt attempt = TryOpen(path);
    if (attempt.db && sqlite::db_readonly(attempt.db.get(), "main") == 1) {
        attempt.db.reset();
        return ReadOnlyStore(path, "SQLite opened it read-only");
    }
    if (attempt.db) return MakeStore(std::move(attempt), path, !existed);
    if (attempt.readOnly) return ReadOnlyStore(path, attempt.reason);
    if (!attempt.damaged) return InMemory(path, attempt.reason);

    MovedAside moved = MoveFileAside(path);
    if (!moved.failure.empty()) {
        std::string reason = Format("{0}; moving it aside failed: {1}", attempt.reason, moved.failure);
        if (!moved.aside.empty()) reason += Format("; the file is now '{0}'", moved.aside);
        return InMemory(path, reason);
    }
    Log::Warning(
        Format("Stored settings: '{0}' is unreadable ({1}); moved it to '{2}' and starting from defaults",
               path, attempt.reason, moved.aside));

    OpenAttempt fresh = TryOpen(path);
    if (!fresh.db) return InMemory(path, fresh.reason);
    return MakeStore(std::move(fresh), path, true);
}

// An unset, empty or relative XDG_DATA_HOME is ignored, as the XDG base directory rules
// say. With no home folder at all the store goes under the working directory.
std::string DefaultPrefsPath() {
    const fs::path relative = fs::path("crownrun") / "prefs.sqlite";
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/')
        return (fs::path(data) / relative).string();
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        const passwd* user = getpwuid(getuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] == '\0') return relative.string();
    return (fs::path(home) / ".local" / "share" / relative).string();
}

}  // namespace engine
