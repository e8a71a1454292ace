// SQLite analytics queue: one table of events in WAL mode, in a file of its own.
//
// Durability: each event is its own transaction, committed before Append returns; with
// WAL and synchronous=NORMAL the commit is in the WAL (the kernel's page cache) then, so
// it survives the process being killed. Analytics can lose an event to a power cut, so
// the queue never forces syncs of its own.
//
// A file that is not a database, fails the quick check or holds other tables is moved
// aside with the stored settings' helper, never written over. A file that can be read
// but not written is never moved aside: its events are read into memory, new ones are
// kept there, and one warning says so.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include <unistd.h>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/platform/analytics.h"
#include "engine/prefs/move_aside.h"
#include "engine/prefs/sqlite_library.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr int kBusyTimeoutMilliseconds = 2000;
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS events ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " kind TEXT NOT NULL,"
    " status INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " time INTEGER NOT NULL)";
constexpr const char* kColumns[] = {"id", "kind", "status", "name", "time"};

struct DatabaseCloser {
    void operator()(sqlite3* db) const { sqlite::close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite::finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

Statement Prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite::prepare_v2(db, sql, -1, &statement, nullptr);
    return Statement(statement);
}

std::optional<std::string> QueryText(sqlite3* db, const char* sql) {
    Statement statement = Prepare(db, sql);
    if (!statement) return std::nullopt;
    int rc = sqlite::step(statement.get());
    if (rc == SQLITE_DONE) return std::string();
    if (rc != SQLITE_ROW) return std::nullopt;
    const unsigned char* text = sqlite::column_text(statement.get(), 0);
    return std::string(text != nullptr ? reinterpret_cast<const char*>(text) : "");
}

std::string ColumnText(sqlite3_stmt* row, int column) {
    const unsigned char* text = sqlite::column_text(row, column);
    auto size = static_cast<std::size_t>(sqlite::column_bytes(row, column));
    return text ? std::string(reinterpret_cast<const char*>(text), size) : std::string();
}

bool HasOurSchema(sqlite3* db) {
    auto tables = QueryText(
        db, "SELECT group_concat(name) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
    if (!tables || *tables != "events") return false;
    Statement columns = Prepare(db, "SELECT name FROM pragma_table_info('events') ORDER BY cid");
    if (!columns) return false;
    std::size_t index = 0;
    while (sqlite::step(columns.get()) == SQLITE_ROW) {
        if (index >= std::size(kColumns) || ColumnText(columns.get(), 0) != kColumns[index]) return false;
        ++index;
    }
    return index == std::size(kColumns);
}

// The quick check's report opens with a "*** in database main ***" heading line.
std::string FirstProblem(const std::string& report) {
    std::size_t start = 0;
    while (start < report.size()) {
        std::size_t end = report.find('\n', start);
        if (end == std::string::npos) end = report.size();
        if (report.compare(start, 3, "***") != 0) return report.substr(start, end - start);
        start = end + 1;
    }
    return report;
}

// Why the queue at `path` can't be written ("" when it can, or when there is no file).
std::string WhyReadOnly(const std::string& path) {
    auto denied = [](const std::string& file) {
        return ::access(file.c_str(), W_OK) != 0 && errno != ENOENT;
    };
    fs::path folder = fs::path(path).parent_path();
    if (folder.empty()) folder = ".";
    if (::access(path.c_str(), F_OK) != 0) return {};
    if (denied(path)) return Format("the file can't be written: {0}", std::strerror(errno));
    if (denied(folder.string())) return Format("its folder can't be written: {0}", std::strerror(errno));
    if (denied(path + "-wal")) return Format("its -wal file can't be written: {0}", std::strerror(errno));
    return {};
}

struct OpenAttempt {
    Database db;
    bool damaged = false;  // the file itself is the trouble: move it aside
    std::string reason;
};

OpenAttempt Failed(sqlite3* db, std::string reason = {}) {
    OpenAttempt attempt;
    int code = db ? sqlite::extended_errcode(db) & 0xff : SQLITE_CANTOPEN;
    attempt.damaged = code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
    attempt.reason =
        reason.empty() ? std::string(db ? sqlite::errmsg(db) : sqlite::errstr(code)) : std::move(reason);
    return attempt;
}

OpenAttempt TryOpen(const std::string& path) {
    std::error_code error;
    if (fs::is_directory(path, error)) return Failed(nullptr, "it is a folder");
    sqlite3* raw = nullptr;
    int rc = sqlite::open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Database db(raw);
    if (rc != SQLITE_OK) return Failed(db.get());
    sqlite::extended_result_codes(db.get(), 1);
    sqlite::busy_timeout(db.get(), kBusyTimeoutMilliseconds);
    // Until the file is known to be sound, closing must not fold a WAL into it.
    sqlite::db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    auto check = QueryText(db.get(), "PRAGMA quick_check(1)");
    if (!check) return Failed(db.get());
    if (*check != "ok") {
        OpenAttempt attempt = Failed(db.get(), "quick check: " + FirstProblem(*check));
        attempt.damaged = true;
        return attempt;
    }
    auto objects = QueryText(db.get(), "SELECT count(*) FROM sqlite_master");
    if (!objects) return Failed(db.get());
    // A file of another shape, or ours with a trigger, a view or an index added (which
    // could drop or rewrite what is queued), is not damaged but not ours: left alone.
    if (*objects != "0" && !HasOurSchema(db.get())) {
        OpenAttempt attempt = Failed(db.get(), "its tables are not an analytics queue");
        attempt.damaged = false;
        return attempt;
    }
    auto others = QueryText(db.get(),
                            "SELECT group_concat(type || ' ' || name) FROM sqlite_master WHERE NOT "
                            "(type = 'table' AND name IN ('events', 'sqlite_sequence'))");
    if (!others) return Failed(db.get());
    if (!others->empty()) {
        OpenAttempt attempt = Failed(db.get(), "it holds " + *others + " besides the queue");
        attempt.damaged = false;
        return attempt;
    }
    auto mode = QueryText(db.get(), "PRAGMA journal_mode=WAL");
    if (!mode) return Failed(db.get());
    const char* synchronous = *mode == "wal" ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL";
    if (sqlite::exec(db.get(), synchronous, nullptr, nullptr, nullptr) != SQLITE_OK) return Failed(db.get());
    if (sqlite::exec(db.get(), kCreateTable, nullptr, nullptr, nullptr) != SQLITE_OK) return Failed(db.get());
    sqlite::db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    OpenAttempt attempt;
    attempt.db = std::move(db);
    return attempt;
}

class SqliteQueue final : public AnalyticsQueue {
public:
    SqliteQueue(Database db, std::string path) : _db(std::move(db)), _path(std::move(path)) {
        _insert = Prepare(_db.get(), "INSERT INTO events (kind, status, name, time) VALUES (?1, ?2, ?3, ?4)");
        _select = Prepare(_db.get(), "SELECT kind, status, name, time FROM events ORDER BY id");
        _clear = Prepare(_db.get(), "DELETE FROM events");
    }
    [[nodiscard]] bool Ready() const { return _insert && _select && _clear; }

    void Append(const AnalyticsEvent& event) override {
        sqlite3_stmt* s = _insert.get();
        sqlite::bind_text64(s, 1, event.kind.data(), event.kind.size(), SQLITE_STATIC, SQLITE_UTF8);
        sqlite::bind_int(s, 2, static_cast<int>(event.status));
        sqlite::bind_text64(s, 3, event.name.c_str(), event.name.size(), SQLITE_STATIC, SQLITE_UTF8);
        sqlite::bind_int64(s, 4, event.time);
        if (sqlite::step(s) != SQLITE_DONE) Report("queue an event");
        sqlite::reset(s);
        sqlite::clear_bindings(s);
    }

    std::vector<AnalyticsEvent> Events() const override {
        std::vector<AnalyticsEvent> out;
        sqlite3_stmt* s = _select.get();
        int rc;
        while ((rc = sqlite::step(s)) == SQLITE_ROW) {
            AnalyticsEvent e;
            e.kind = ColumnText(s, 0);
            e.status = static_cast<ProgressionStatus>(sqlite::column_int(s, 1));
            e.name = ColumnText(s, 2);
            e.time = sqlite::column_int64(s, 3);
            out.push_back(std::move(e));
        }
        if (rc != SQLITE_DONE) Report("read the queue");
        sqlite::reset(s);
        return out;
    }

    void Clear() override {
        if (sqlite::step(_clear.get()) != SQLITE_DONE) Report("clear the queue");
        sqlite::reset(_clear.get());
    }

private:
    void Report(const char* action) const {
        Log::Error(Format("Analytics: cannot {0} in '{1}' ({2})", action, _path, sqlite::errmsg(_db.get())));
    }

    // Declared first so the statements are finalized before the database closes.
    Database _db;
    Statement _insert, _select, _clear;
    std::string _path;
};

std::unique_ptr<AnalyticsQueue> InMemory(const std::string& path, const std::string& reason) {
    Log::Error(Format("Analytics: cannot open '{0}' ({1}); events are kept in memory only", path, reason));
    return CreateMemoryAnalyticsQueue();
}

// The events of a queue file that can't be written, in a memory queue that keeps the
// session's events too.
std::unique_ptr<AnalyticsQueue> ReadOnlyQueue(const std::string& path, const std::string& why) {
    auto memory = CreateMemoryAnalyticsQueue();
    ReadingCopy copy(path);
    sqlite3* raw = nullptr;
    int rc = copy.path().empty() ? SQLITE_CANTOPEN
                                 : sqlite::open_v2(copy.path().c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    Database db(raw);
    std::string failure;
    if (copy.path().empty()) {
        failure = copy.failure();
    } else if (rc != SQLITE_OK) {
        failure = db ? sqlite::errmsg(db.get()) : sqlite::errstr(rc);
    } else if (auto check = QueryText(db.get(), "PRAGMA quick_check(1)"); !check || *check != "ok") {
        failure = check ? "quick check: " + FirstProblem(*check) : std::string(sqlite::errmsg(db.get()));
    } else if (auto objects = QueryText(db.get(), "SELECT count(*) FROM sqlite_master");
               objects && *objects != "0") {
        if (!HasOurSchema(db.get())) {
            failure = "its tables are not an analytics queue";
        } else {
            SqliteQueue reader(std::move(db), path);
            if (reader.Ready())
                for (const auto& event : reader.Events()) memory->Append(event);
        }
    }
    if (!failure.empty())
        Log::Warning(
            Format("Analytics: '{0}' is read-only ({1}) and can't be read ({2}); events are kept in "
                   "memory only",
                   path, why, failure));
    else
        Log::Warning(
            Format("Analytics: '{0}' is read-only ({1}); events are kept in memory only", path, why));
    return memory;
}

std::unique_ptr<AnalyticsQueue> MakeQueue(OpenAttempt attempt, const std::string& path) {
    auto queue = std::make_unique<SqliteQueue>(std::move(attempt.db), path);
    if (!queue->Ready()) return InMemory(path, "cannot prepare its statements");
    return queue;
}

}  // namespace

std::unique_ptr<AnalyticsQueue> OpenSqliteAnalyticsQueue(const std::string& path) {
    // Without SQLite nothing can be read or written: the file is left as it is.
    if (std::string why; !sqlite::Load(why)) return InMemory(path, why);
    fs::path folder = fs::path(path).parent_path();
    std::error_code error;
    if (!folder.empty()) fs::create_directories(folder, error);

    if (std::string why = WhyReadOnly(path); !why.empty() && !fs::is_directory(path, error))
        return ReadOnlyQueue(path, why);
    OpenAttempt attempt = TryOpen(path);
    if (attempt.db && sqlite::db_readonly(attempt.db.get(), "main") == 1) {
        attempt.db.reset();
        return ReadOnlyQueue(path, "SQLite opened it read-only");
    }
    if (attempt.db) return MakeQueue(std::move(attempt), path);
    if (!attempt.damaged) return InMemory(path, attempt.reason);

    MovedAside moved = MoveFileAside(path);
    if (!moved.failure.empty())
        return InMemory(path, Format("{0}; moving it aside failed: {1}", attempt.reason, moved.failure));
    Log::Warning(Format("Analytics: '{0}' is unreadable ({1}); moved it to '{2}' and starting an empty queue",
                        path, attempt.reason, moved.aside));
    OpenAttempt fresh = TryOpen(path);
    if (!fresh.db) return InMemory(path, fresh.reason);
    return MakeQueue(std::move(fresh), path);
}

}  // namespace engine
