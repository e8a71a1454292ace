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
// Reads are served from the values read whole at open; a change the file refuses (a
// full disk, a lock) stays queued and is tried again, so the trace and the game never
// take a refused write for a stored one.
//
// Only a file SQLite reports corrupt (not a database, a failed quick check, cut short of
// its pages) is renamed aside (with its -wal and -shm), never written over. A file with
// anything besides our one table is refused and left alone. A file the process may read
// but not write (or in a folder it may not write) is never moved aside: its settings are
// read into memory, the session's changes stay there, and one warning says that
// settings will not be saved and why.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <utility>
#include <vector>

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

// How long a lock held by another process is waited for: at open, Save and close; and
// by a write during play, which stalls a frame, until a write has failed.
constexpr int kBusyTimeoutMilliseconds = 1000;
constexpr int kPlayBusyTimeoutMilliseconds = 100;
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

// Only what SQLite finds wrong inside the file is damage. A full disk, an I/O error, a
// lock or a busy wait says nothing of what the file holds, and moving it aside for one
// would lose the player's progress.
bool IsDamage(int code) {
    int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

enum class Verdict {
    Usable,
    Damaged,     // move it aside
    NotOurs,     // another program's file, or ours with something added: never written
    ReadOnly,    // a write was refused: read it, keep changes in memory
    Trouble,     // anything passing: keep the file as it is
    Unopenable,  // no file can be made there (a folder, a missing folder)
};

struct OpenAttempt {
    Database db;
    Verdict verdict = Verdict::Usable;
    std::string reason;
    std::unique_ptr<PrefsStore> values;  // what the file holds, read whole
};

OpenAttempt Failed(sqlite3* db, const std::string& path, std::string reason = {}) {
    OpenAttempt attempt;
    int code = db != nullptr ? sqlite::extended_errcode(db) : SQLITE_CANTOPEN;
    if (reason.empty()) reason = db != nullptr ? sqlite::errmsg(db) : sqlite::errstr(code);
    attempt.reason = std::move(reason);
    if ((code & 0xff) == SQLITE_READONLY)
        attempt.verdict = Verdict::ReadOnly;
    else if ((code & 0xff) == SQLITE_CANTOPEN)
        attempt.verdict = Verdict::Unopenable;
    else if (IsDamage(code) && IsRegularFile(path))
        attempt.verdict = Verdict::Damaged;
    else
        attempt.verdict = Verdict::Trouble;
    return attempt;
}

OpenAttempt Judged(Verdict verdict, std::string reason) {
    OpenAttempt attempt;
    attempt.verdict = verdict;
    attempt.reason = std::move(reason);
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

// Why the file is not a settings store of ours ("" when it is). A trigger could delete
// what we write and a view could stand in for the table, so anything beside the one
// table makes it someone else's.
std::string WhyNotOurs(sqlite3* db) {
    if (!HasOurSchema(db)) return "its tables are not a settings store";
    Statement others =
        Prepare(db, "SELECT type, name FROM sqlite_master WHERE NOT (type = 'table' AND name = 'prefs')");
    if (!others) return sqlite::errmsg(db);
    if (sqlite::step(others.get()) == SQLITE_ROW) {
        auto text = [&](int column) {
            const unsigned char* value = sqlite::column_text(others.get(), column);
            return std::string(value != nullptr ? reinterpret_cast<const char*>(value) : "");
        };
        return Format("it holds a {0} '{1}' besides the settings table", text(0), text(1));
    }
    return {};
}

// SQLite writes the file in whole pages; one cut short reads as if the lost bytes were
// zeros, which passes its checks and loses values.
std::string WhyCutShort(sqlite3* db, const std::string& path) {
    auto pageSize = QueryText(db, "PRAGMA page_size");
    auto pageCount = QueryText(db, "PRAGMA page_count");
    std::error_code error;
    auto size = fs::file_size(path, error);
    if (!pageSize || !pageCount || error) return {};
    long long page = std::atoll(pageSize->c_str());
    long long pages = std::atoll(pageCount->c_str());
    if (page <= 0) return {};
    if (size % static_cast<unsigned long long>(page) != 0)
        return Format("the file is cut short: {0} bytes is not a whole number of {1}-byte pages",
                      static_cast<long long>(size), page);
    // Pages past the end of the file may still be in the WAL, waiting to be copied back.
    auto walSize = fs::file_size(path + "-wal", error);
    bool noWal = error || walSize == 0;
    if (noWal && static_cast<unsigned long long>(pages * page) > size)
        return Format("the file is cut short: {0} bytes of {1}", static_cast<long long>(size), pages * page);
    return {};
}

// Every row of our table into `into`; SQLite's result code (SQLITE_DONE when all read).
int ReadRows(sqlite3* db, PrefsStore& into) {
    Statement rows = Prepare(db, "SELECT key, kind, value FROM prefs");
    if (!rows) return sqlite::extended_errcode(db);
    int rc;
    while ((rc = sqlite::step(rows.get())) == SQLITE_ROW) {
        auto text = [&](int column) {
            const unsigned char* value = sqlite::column_text(rows.get(), column);
            return std::string(value != nullptr ? reinterpret_cast<const char*>(value) : "",
                               static_cast<size_t>(sqlite::column_bytes(rows.get(), column)));
        };
        std::string key = text(0), kind = text(1);
        if (kind == kKindInt && sqlite::column_type(rows.get(), 2) == SQLITE_INTEGER) {
            sqlite3_int64 value = sqlite::column_int64(rows.get(), 2);
            if (value >= INT_MIN && value <= INT_MAX) into.SetInt(key, static_cast<int>(value));
        } else if (kind == kKindText && sqlite::column_type(rows.get(), 2) == SQLITE_TEXT) {
            into.SetString(key, text(2));
        }
    }
    return rc;
}

// Opens the store and reads it whole; `busyMilliseconds` is how long a lock is waited for.
OpenAttempt TryOpen(const std::string& path, int busyMilliseconds = kBusyTimeoutMilliseconds) {
    std::error_code error;
    if (fs::is_directory(path, error)) return Judged(Verdict::Unopenable, "it is a folder");

    sqlite3* raw = nullptr;
    int rc = sqlite::open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Database db(raw);
    if (rc != SQLITE_OK) return Failed(db.get(), path);
    sqlite::extended_result_codes(db.get(), 1);
    sqlite::busy_timeout(db.get(), busyMilliseconds);
    // Until the file is known to be sound, closing must not fold a WAL into it.
    sqlite::db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    auto check = QueryText(db.get(), "PRAGMA quick_check(1)");
    if (!check) return Failed(db.get(), path);
    if (*check != "ok") return Judged(Verdict::Damaged, "quick check: " + FirstProblem(*check));
    if (std::string why = WhyCutShort(db.get(), path); !why.empty()) return Judged(Verdict::Damaged, why);

    auto objects = QueryText(db.get(), "SELECT count(*) FROM sqlite_master");
    if (!objects) return Failed(db.get(), path);
    bool fresh = *objects == "0";
    if (!fresh) {
        if (std::string why = WhyNotOurs(db.get()); !why.empty()) return Judged(Verdict::NotOurs, why);
    }
    auto values = CreateMemoryPrefsStore();
    if (!fresh && ReadRows(db.get(), *values) != SQLITE_DONE) return Failed(db.get(), path);

    auto mode = QueryText(db.get(), "PRAGMA journal_mode=WAL");
    if (!mode) return Failed(db.get(), path);
    // Where WAL is refused (some network file systems) every commit is synced instead.
    const char* synchronous = *mode == "wal" ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL";
    if (!Execute(db.get(), synchronous)) return Failed(db.get(), path);
    if (fresh && !Execute(db.get(), kCreateTable)) return Failed(db.get(), path);

    sqlite::db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    OpenAttempt attempt;
    attempt.db = std::move(db);
    attempt.values = std::move(values);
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

// The settings of a store that can't be opened where it is, read from a private copy
// into a memory store; the reason when they can't be read either.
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
    if (std::string why = WhyCutShort(db.get(), copy.path()); !why.empty()) {
        failure = why;
        return nullptr;
    }
    auto store = CreateMemoryPrefsStore();
    auto objects = QueryText(db.get(), "SELECT count(*) FROM sqlite_master");
    if (objects && *objects == "0") return store;
    if (std::string why = WhyNotOurs(db.get()); !why.empty()) {
        failure = why;
        return nullptr;
    }
    if (ReadRows(db.get(), *store) != SQLITE_DONE) {
        failure = sqlite::errmsg(db.get());
        return nullptr;
    }
    return store;
}

// A store whose changes never reach a file; every write says so.
class UnsavedStore final : public PrefsStore {
public:
    UnsavedStore(std::unique_ptr<PrefsStore> values, std::string why)
        : _values(std::move(values)), _why(std::move(why)) {}
    std::optional<int> GetInt(std::string_view key) const override { return _values->GetInt(key); }
    std::optional<std::string> GetString(std::string_view key) const override {
        return _values->GetString(key);
    }
    void SetInt(std::string_view key, int value) override { _values->SetInt(key, value); }
    void SetString(std::string_view key, std::string_view value) override { _values->SetString(key, value); }
    bool HasKey(std::string_view key) const override { return _values->HasKey(key); }
    std::vector<std::string> Keys() const override { return _values->Keys(); }
    void DeleteKey(std::string_view key) override { _values->DeleteKey(key); }
    void DeleteAll() override { _values->DeleteAll(); }
    void Save() override {}
    std::string WriteFailure() const override { return _why; }

private:
    std::unique_ptr<PrefsStore> _values;
    std::string _why;
};

std::unique_ptr<PrefsStore> ReadOnlyStore(const std::string& path, const std::string& why) {
    std::string failure;
    auto store = ReadIntoMemory(path, failure);
    if (!store) {
        Log::Error(
            Format("Stored settings: '{0}' is read-only ({1}) and can't be read ({2}); starting from "
                   "defaults, and settings will not be saved",
                   path, why, failure));
        return std::make_unique<UnsavedStore>(CreateMemoryPrefsStore(), "read-only: " + why);
    }
    Log::Warning(
        Format("Stored settings: '{0}' is read-only ({1}); playing with the settings it holds, but "
               "settings will not be saved",
               path, why));
    return std::make_unique<UnsavedStore>(std::move(store), "read-only: " + why);
}

// The settings as read at open, kept in memory, with every change written through to the
// file at once. A change the file refuses (a full disk, a lock) stays queued and is
// tried again at the next change, at Save and at close, so a passing trouble loses
// nothing and the file is never written from values it was not read for.
class SqlitePrefsStore final : public PrefsStore {
public:
    SqlitePrefsStore(std::string path, std::unique_ptr<PrefsStore> values, Database db, bool newEntry)
        : _path(std::move(path)), _values(std::move(values)), _folderNeedsSync(newEntry) {
        Adopt(std::move(db));
    }

    ~SqlitePrefsStore() override {
        if (_pending.empty()) return;
        if (Flush(true)) return;
        Log::Error(
            Format("Stored settings: {0} change(s) never reached '{1}' ({2}); the file keeps what "
                   "it held before them",
                   static_cast<long long>(_pending.size()), _path, _failure));
    }

    /// False when the file was opened but its statements could not be made.
    [[nodiscard]] bool Ready() const { return !_db || Prepared(); }

    /// Starts out with the file unopened for now (the open met a passing trouble).
    void StartTroubled(const std::string& reason) { Trouble(reason); }

    std::optional<int> GetInt(std::string_view key) const override { return _values->GetInt(key); }
    std::optional<std::string> GetString(std::string_view key) const override {
        return _values->GetString(key);
    }
    bool HasKey(std::string_view key) const override { return _values->HasKey(key); }
    std::vector<std::string> Keys() const override { return _values->Keys(); }

    void SetInt(std::string_view key, int value) override {
        _values->SetInt(key, value);
        Queue({Change::Int, std::string(key), value, {}});
    }

    void SetString(std::string_view key, std::string_view value) override {
        _values->SetString(key, value);
        Queue({Change::Text, std::string(key), 0, std::string(value)});
    }

    void DeleteKey(std::string_view key) override {
        _values->DeleteKey(key);
        Queue({Change::Delete, std::string(key), 0, {}});
    }

    void DeleteAll() override {
        _values->DeleteAll();
        Queue({Change::DeleteAll, {}, 0, {}});
    }

    void Save() override {
        if (!Flush(true)) return;
        int rc = sqlite::wal_checkpoint_v2(_db.get(), nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
        _saveFailure.clear();
        if (rc != SQLITE_OK) {
            _saveFailure = Format("cannot save it: {0}", sqlite::errmsg(_db.get()));
            Log::Error(Format("Stored settings: cannot save '{0}' ({1})", _path, sqlite::errmsg(_db.get())));
        }
        if (_folderNeedsSync) {
            SyncFolderOf(_path);
            _folderNeedsSync = false;
        }
    }

    // Nothing is missing from the file while no change waits for it.
    std::string WriteFailure() const override { return _pending.empty() ? _saveFailure : _failure; }

private:
    struct Change {
        enum Kind { Int, Text, Delete, DeleteAll } kind;
        std::string key;
        int number;
        std::string text;
    };

    [[nodiscard]] bool Prepared() const { return _upsert && _delete && _deleteAll; }

    void Adopt(Database db) {
        _upsert.reset();
        _delete.reset();
        _deleteAll.reset();
        _db = std::move(db);
        if (!_db) return;
        _upsert = Prepare(_db.get(), "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)");
        _delete = Prepare(_db.get(), "DELETE FROM prefs WHERE key = ?1");
        _deleteAll = Prepare(_db.get(), "DELETE FROM prefs");
    }

    void Queue(Change change) {
        // Only the last change of a key matters; clearing everything ends all before it.
        if (change.kind == Change::DeleteAll)
            _pending.clear();
        else
            _pending.erase(std::remove_if(_pending.begin(), _pending.end(),
                                          [&](const Change& c) {
                                              return c.kind != Change::DeleteAll && c.key == change.key;
                                          }),
                           _pending.end());
        _pending.push_back(std::move(change));
        Flush(false);
    }

    // Writes every queued change in one transaction; false (the changes kept) when the
    // file refuses. While in trouble a write during play does not wait for a lock.
    bool Flush(bool patient) {
        if (_pending.empty()) return _db != nullptr;
        if (!_db && !Reopen(patient)) return false;
        sqlite::busy_timeout(_db.get(), patient     ? kBusyTimeoutMilliseconds
                                        : _troubled ? 0
                                                    : kPlayBusyTimeoutMilliseconds);
        if (!Execute(_db.get(), "BEGIN IMMEDIATE")) return Trouble(sqlite::errmsg(_db.get()));
        for (const Change& change : _pending) {
            if (!Apply(change)) {
                std::string reason = sqlite::errmsg(_db.get());
                Execute(_db.get(), "ROLLBACK");
                return Trouble(reason);
            }
        }
        if (!Execute(_db.get(), "COMMIT")) {
            std::string reason = sqlite::errmsg(_db.get());
            Execute(_db.get(), "ROLLBACK");
            return Trouble(reason);
        }
        _pending.clear();
        if (_troubled) Log::Info(Format("Stored settings: '{0}' takes writes again", _path));
        _troubled = false;
        _failure.clear();
        return true;
    }

    bool Apply(const Change& change) {
        sqlite3_stmt* statement = change.kind == Change::Delete      ? _delete.get()
                                  : change.kind == Change::DeleteAll ? _deleteAll.get()
                                                                     : _upsert.get();
        StatementUse use(statement);
        if (change.kind != Change::DeleteAll) BindText(statement, 1, change.key);
        if (change.kind == Change::Int) {
            BindText(statement, 2, kKindInt);
            sqlite::bind_int64(statement, 3, change.number);
        } else if (change.kind == Change::Text) {
            BindText(statement, 2, kKindText);
            BindText(statement, 3, change.text);
        }
        return sqlite::step(statement) == SQLITE_DONE;
    }

    // Opens the file again after a trouble at open. What it holds now is not read over
    // the session's values: the session began from what it held then.
    bool Reopen(bool patient) {
        OpenAttempt attempt = TryOpen(_path, patient ? kBusyTimeoutMilliseconds : 0);
        if (!attempt.db) return Trouble(attempt.reason);
        Adopt(std::move(attempt.db));
        if (!Prepared()) {
            Adopt(nullptr);
            return Trouble("cannot prepare its statements");
        }
        return true;
    }

    bool Trouble(const std::string& reason) {
        _failure = reason;
        _troubled = true;
        if (!_told) {
            _told = true;
            Log::Warning(
                Format("Stored settings: cannot write '{0}' ({1}); playing on with the changes in "
                       "memory, and trying again at the next change and at exit",
                       _path, reason));
        }
        return false;
    }

    std::string _path;
    std::unique_ptr<PrefsStore> _values;
    std::vector<Change> _pending;
    // Declared before the statements so they are finalized before the database closes.
    Database _db;
    Statement _upsert, _delete, _deleteAll;
    bool _folderNeedsSync;
    bool _troubled = false;
    bool _told = false;
    std::string _failure;      // why the queued changes are not in the file
    std::string _saveFailure;  // why the last Save did not sync the file
};

std::unique_ptr<PrefsStore> InMemory(const std::string& path, const std::string& reason) {
    Log::Error(
        Format("Stored settings: cannot open '{0}' ({1}); settings are kept in memory only", path, reason));
    return std::make_unique<UnsavedStore>(CreateMemoryPrefsStore(), "kept in memory only: " + reason);
}

std::unique_ptr<PrefsStore> MakeStore(OpenAttempt attempt, const std::string& path, bool newEntry) {
    auto store =
        std::make_unique<SqlitePrefsStore>(path, std::move(attempt.values), std::move(attempt.db), newEntry);
    if (!store->Ready()) return InMemory(path, "cannot prepare its statements");
    return store;
}

// A store that met a passing trouble at open: played from what a copy of it holds, and
// written once the trouble passes; when even a copy can't be read, the file is left
// alone for the session, since writing into it from defaults would lose progress.
std::unique_ptr<PrefsStore> TroubledStore(const std::string& path, const std::string& reason) {
    std::string failure;
    auto values = ReadIntoMemory(path, failure);
    if (!values) {
        Log::Error(
            Format("Stored settings: cannot read '{0}' ({1}; a copy of it: {2}); the file is kept as it "
                   "is, starting from defaults, and settings will not be saved",
                   path, reason, failure));
        return std::make_unique<UnsavedStore>(CreateMemoryPrefsStore(), "not read: " + reason);
    }
    auto store = std::make_unique<SqlitePrefsStore>(path, std::move(values), nullptr, false);
    store->StartTroubled(reason);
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
    switch (attempt.verdict) {
        case Verdict::ReadOnly: return ReadOnlyStore(path, attempt.reason);
        case Verdict::NotOurs:
            Log::Error(
                Format("Stored settings: '{0}' is not a settings store of this game ({1}); it is left as "
                       "it is, and settings are kept in memory only",
                       path, attempt.reason));
            return std::make_unique<UnsavedStore>(CreateMemoryPrefsStore(),
                                                  "not a settings store: " + attempt.reason);
        case Verdict::Trouble:
            if (!existed) {
                auto store =
                    std::make_unique<SqlitePrefsStore>(path, CreateMemoryPrefsStore(), nullptr, true);
                store->StartTroubled(attempt.reason);
                return store;
            }
            return TroubledStore(path, attempt.reason);
        case Verdict::Unopenable: return InMemory(path, attempt.reason);
        case Verdict::Usable:
        case Verdict::Damaged: break;
    }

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
