// Stored settings: the memory and SQLite stores answer alike; the SQLite store keeps its
// values across a reopen and a killed process, and moves a bad file aside untouched.
#include "engine/prefs/prefs.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/log.h"
#include "support/stores.h"

namespace {

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::LogLevel;
using engine::PlayerPrefs;
using engine::PrefsStore;

// Owns one folder on disk for the length of a test. A fixture or test that declares it before its
// store gets the right teardown order, because C++ destroys later members first: the store closes
// its file, then the folder goes.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "crownrun-prefs-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable buffer, and the
        // name is kept once the folder exists.
        if (mkdtemp(pattern.data()) != nullptr) _path = pattern;
    }
    ~TempFolder() {
        // The error_code overload reports trouble without throwing, which matters because an
        // exception leaving a destructor ends the process.
        std::error_code error;
        if (!_path.empty()) fs::remove_all(_path, error);
    }
    // A copy would delete the folder while the other object still used it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    [[nodiscard]] std::string operator/(const std::string& name) const {
        return (fs::path(_path) / name).string();
    }
    [[nodiscard]] const std::string& path() const { return _path; }

private:
    std::string _path;
};

// A file that can't be opened reads as an empty string, so a test comparing contents should know
// the expected text isn't empty. Binary mode keeps the bytes as they are.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The same seed gives the same bytes on each run, so a failure can be repeated. Tests that make
// several files give them different seeds, which lets a swapped file show up in the comparison.
std::string Garbage(size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(generator() & 0xff);
    return bytes;
}

// Directory iteration has no promised order. Sorting lets a listing taken before an action be
// compared with one taken after it.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Opens a SQLite store and fails the test when opening it logged anything.
std::unique_ptr<PrefsStore> OpenQuietly(const std::string& path) {
    LogCapture capture;
    auto store = engine::OpenSqlitePrefsStore(path);
    // The message after << is evaluated when the check has failed, and then there is at least one
    // line, so front() has something to return.
    EXPECT_TRUE(capture.lines().empty()) << capture.lines().front().message;
    return store;
}

using Value = std::variant<int, std::string>;

struct ValueCase {
    const char* name;
    std::string key;
    Value value;
};

// The keys differ from one another, so the cases can sit in one store together. The zero-byte text
// passes its length, 3, to the constructor; without it the string would stop at the zero and hold
// just "a".
const std::vector<ValueCase>& ValueCases() {
    static const std::vector<ValueCase> cases = {
        {"zero", "Zero", 0},
        {"negative", "Lives", -3},
        {"smallest int", "Min", INT_MIN},
        {"largest int", "Max", INT_MAX},
        {"plain text", "PlayerName", std::string("Ada")},
        {"empty text", "Nickname", std::string()},
        {"empty key", "", 42},
        {"utf-8 text", "Greeting", std::string("h\xc3\xa9llo \xe2\x9c\x93")},
        {"text with a zero byte", "Blob", std::string("a\0b", 3)},
        {"key and text that read as SQL", "k'); DROP TABLE prefs; --",
         std::string("'; DELETE FROM prefs; --")},
        {"key with spaces and dots", "level 1.best time", 93},
        {"long text", "Long", std::string(100000, 'x')},
    };
    return cases;
}

// The alternative held by the variant picks the setter, so a case is written as the kind that
// ExpectCase later looks for.
void WriteCase(PrefsStore& store, const ValueCase& c) {
    if (const int* i = std::get_if<int>(&c.value))
        store.SetInt(c.key, *i);
    else
        store.SetString(c.key, std::get<std::string>(c.value));
}

// Checks both sides of the kind rule: the getter of the written kind returns the value, and the
// other getter returns nullopt instead of a converted value. The text "Ada" must not read as an
// integer, nor 0 as "0".
void ExpectCase(const PrefsStore& store, const ValueCase& c) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(store.HasKey(c.key));
    if (const int* i = std::get_if<int>(&c.value)) {
        EXPECT_EQ(store.GetInt(c.key), *i);
        EXPECT_EQ(store.GetString(c.key), std::nullopt);
    } else {
        EXPECT_EQ(store.GetString(c.key), std::get<std::string>(c.value));
        EXPECT_EQ(store.GetInt(c.key), std::nullopt);
    }
}

// ---- behaviour shared by both stores ----

enum class Backend { Memory, Sqlite };

// GoogleTest finds this overload by argument lookup when it prints a parameter, so a failure names
// the backend.
void PrintTo(Backend backend, std::ostream* out) {
    *out << (backend == Backend::Memory ? "memory" : "sqlite");
}

// Runs its tests once per backend, which holds the memory store and the SQLite store to the same
// answers. A test added here must therefore be true of both.
class PrefsStoreTest : public testing::TestWithParam<Backend> {
protected:
    // The SQLite store is opened through OpenQuietly, so a log line while creating a new file
    // already fails the test.
    void SetUp() override {
        store = GetParam() == Backend::Memory ? engine::CreateMemoryPrefsStore()
                                              : OpenQuietly(folder / "prefs.sqlite");
    }

    // Must stay above the store: members are destroyed from last to first, and the SQLite file has
    // to be closed before its folder is removed.
    TempFolder folder;
    std::unique_ptr<PrefsStore> store;
};

// Writes the whole set before reading, so a key that overwrote another would be noticed. The
// second pass after Save shows that saving leaves the values in view unchanged.
TEST_P(PrefsStoreTest, IntegersAndTextsReadBackAsWritten) {
    for (const auto& c : ValueCases()) WriteCase(*store, c);
    for (const auto& c : ValueCases()) ExpectCase(*store, c);
    store->Save();
    for (const auto& c : ValueCases()) ExpectCase(*store, c);
}

TEST_P(PrefsStoreTest, AbsentKeyHasNoValue) {
    store->SetInt("Coins", 5);
    // Near misses of "Coins": a shorter key, a longer one, another case, a leading space, and the
    // empty key. A lookup by prefix, or one that trims or folds case, would find one of them.
    for (const char* key : {"Coin", "Coins2", "coins", " Coins", ""}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(store->HasKey(key));
        EXPECT_EQ(store->GetInt(key), std::nullopt);
        EXPECT_EQ(store->GetString(key), std::nullopt);
    }
}

// A key holds one value of one kind. The steps go from integer to text, from text back to integer,
// then from integer to integer, and after a change of kind the old getter must return nullopt.
TEST_P(PrefsStoreTest, WritingTheOtherKindReplacesTheValue) {
    store->SetInt("Score", 5);
    store->SetString("Score", "five");
    EXPECT_EQ(store->GetString("Score"), "five");
    EXPECT_EQ(store->GetInt("Score"), std::nullopt);

    store->SetInt("Score", 6);
    EXPECT_EQ(store->GetInt("Score"), 6);
    EXPECT_EQ(store->GetString("Score"), std::nullopt);
    EXPECT_TRUE(store->HasKey("Score"));

    store->SetInt("Score", 7);
    EXPECT_EQ(store->GetInt("Score"), 7);
}

// Three spellings hold 1, 2 and "three" side by side. Deleting one of them must leave the other
// two, so deletion has to match case as strictly as reading does.
TEST_P(PrefsStoreTest, KeysAreCaseSensitive) {
    store->SetInt("LevelIndex", 1);
    store->SetInt("levelindex", 2);
    store->SetString("LEVELINDEX", "three");
    EXPECT_EQ(store->GetInt("LevelIndex"), 1);
    EXPECT_EQ(store->GetInt("levelindex"), 2);
    EXPECT_EQ(store->GetString("LEVELINDEX"), "three");

    store->DeleteKey("levelindex");
    EXPECT_FALSE(store->HasKey("levelindex"));
    EXPECT_EQ(store->GetInt("LevelIndex"), 1);
    EXPECT_EQ(store->GetString("LEVELINDEX"), "three");
}

TEST_P(PrefsStoreTest, DeleteKeyRemovesOnlyThatKey) {
    for (const auto& c : ValueCases()) WriteCase(*store, c);
    store->DeleteKey("PlayerName");
    // Deleting a key that was never written must do nothing; the loop below would show damage to
    // the others.
    store->DeleteKey("NeverWritten");
    EXPECT_FALSE(store->HasKey("PlayerName"));
    EXPECT_EQ(store->GetString("PlayerName"), std::nullopt);
    for (const auto& c : ValueCases())
        if (c.key != "PlayerName") ExpectCase(*store, c);
}

// Byte order puts capital letters first: 'L' is 0x4C and 'l' is 0x6C, so "LevelIndex" comes before
// "levelIndex". "Sound" was deleted, and "Coins" is listed once although it was written as 40 and
// then as "forty".
TEST_P(PrefsStoreTest, KeysListsEveryKeyHeldInByteOrder) {
    EXPECT_TRUE(store->Keys().empty());
    store->SetInt("LevelIndex", 2);
    store->SetString("Sound", "True");
    store->SetInt("Coins", 40);
    store->SetInt("levelIndex", 1);
    store->DeleteKey("Sound");
    store->SetString("Coins", "forty");  // one key, whatever its kind
    EXPECT_EQ(store->Keys(), (std::vector<std::string>{"Coins", "LevelIndex", "levelIndex"}));
}

TEST_P(PrefsStoreTest, DeleteAllEmptiesTheStoreAndItStaysUsable) {
    for (const auto& c : ValueCases()) WriteCase(*store, c);
    store->DeleteAll();
    for (const auto& c : ValueCases()) EXPECT_FALSE(store->HasKey(c.key)) << c.name;
    store->SetInt("GameplayCount", 1);
    EXPECT_EQ(store->GetInt("GameplayCount"), 1);
}

// The generator's text becomes the end of the test name, as in
// Stores/PrefsStoreTest.KeysAreCaseSensitive/Memory. GoogleTest needs these names to be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Stores, PrefsStoreTest, testing::Values(Backend::Memory, Backend::Sqlite),
                         [](const testing::TestParamInfo<Backend>& info) {
                             return info.param == Backend::Memory ? "Memory" : "Sqlite";
                         });

// ---- the SQLite store on disk ----

class SqlitePrefsStoreTest : public testing::Test {
protected:
    // Must be declared before `path`, whose initializer uses it; members are initialized in the
    // order they are declared.
    TempFolder folder;
    std::string path = folder / "prefs.sqlite";
};

// Save is never called here, so closing the store has to be enough for the values to be found
// again.
TEST_F(SqlitePrefsStoreTest, ValuesSurviveCloseAndReopen) {
    {
        auto store = OpenQuietly(path);
        for (const auto& c : ValueCases()) WriteCase(*store, c);
        // These two keys check that the file keeps the last state and not an earlier one: a
        // changed kind stays changed, and a deleted key doesn't return.
        store->SetInt("Switched", 1);
        store->SetString("Switched", "now text");
        store->SetInt("Gone", 9);
        store->DeleteKey("Gone");
    }
    auto store = OpenQuietly(path);
    for (const auto& c : ValueCases()) ExpectCase(*store, c);
    EXPECT_EQ(store->GetString("Switched"), "now text");
    EXPECT_EQ(store->GetInt("Switched"), std::nullopt);
    EXPECT_FALSE(store->HasKey("Gone"));

    store->DeleteAll();
    // Closes the old store first. Assigning the new one directly would open the file a second time
    // before the old store was destroyed.
    store.reset();
    store = OpenQuietly(path);
    for (const auto& c : ValueCases()) EXPECT_FALSE(store->HasKey(c.key)) << c.name;
}

TEST_F(SqlitePrefsStoreTest, CreatesMissingFolders) {
    std::string nested = folder / "a/b/c/prefs.sqlite";
    {
        auto store = OpenQuietly(nested);
        store->SetInt("LevelIndex", 3);
    }
    EXPECT_TRUE(fs::is_regular_file(nested));
    // Reading the value back through a second store shows that the nested file is a working store
    // and not just an empty file.
    EXPECT_EQ(OpenQuietly(nested)->GetInt("LevelIndex"), 3);
}

TEST_F(SqlitePrefsStoreTest, FileIsInWriteAheadLogMode) {
    // The temporary store is destroyed at the end of this statement, so the file is closed before
    // the raw connection below looks at it.
    OpenQuietly(path)->SetInt("LevelIndex", 1);
    sqlite3* db = nullptr;
    // Asks SQLite itself through a read-only connection. Write-ahead log mode is recorded in the
    // database file, so it still shows after the store has closed.
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    // The text belongs to the statement and is gone once it is finalized, so it is compared first.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal");
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

// SIGKILL can't be caught, so the child runs no destructor, no Save and no close. Finding the 50th
// values afterwards shows that the setters themselves had put their data where a later process can
// read it.
TEST_F(SqlitePrefsStoreTest, WriteSurvivesTheProcessBeingKilledRightAfter) {
    constexpr int kWrites = 50;
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The store is opened after the fork, inside the child, because a SQLite connection must
        // not be carried across a fork. A failed EXPECT here would be recorded in the child and
        // lost to the parent.
        auto store = engine::OpenSqlitePrefsStore(path);
        for (int i = 1; i <= kWrites; ++i) {
            store->SetInt("GameplayCount", i);
            store->SetString("LastLevel", "Level_" + std::to_string(i));
        }
        kill(getpid(), SIGKILL);
        _exit(1);  // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must have died from the signal; a normal exit would mean the test proved something
    // weaker.
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(WTERMSIG(status), SIGKILL);

    auto store = OpenQuietly(path);
    EXPECT_EQ(store->GetInt("GameplayCount"), kWrites);
    EXPECT_EQ(store->GetString("LastLevel"), "Level_" + std::to_string(kWrites));
}

// The suffix is the first number not yet taken. With .corrupt-1 already there, the first bad file
// becomes .corrupt-2 and the next .corrupt-3, and the final reads show that none of the three
// replaced another.
TEST_F(SqlitePrefsStoreTest, SecondCorruptionTakesTheNextFreeSuffixAndOverwritesNothing) {
    // A file the user already has under the first name is left alone.
    WriteFile(path + ".corrupt-1", "the user's own file");
    std::string first = Garbage(4096, 1);
    WriteFile(path, first);
    {
        LogCapture capture;
        // Uses the fresh store and closes it within the statement, so the file can be overwritten
        // with the second garbage below.
        engine::OpenSqlitePrefsStore(path)->SetInt("LevelIndex", 2);
        EXPECT_TRUE(capture.Contains(LogLevel::Warning, path + ".corrupt-2"));
    }
    std::string second = Garbage(4096, 2);
    WriteFile(path, second);
    {
        LogCapture capture;
        auto store = engine::OpenSqlitePrefsStore(path);
        EXPECT_TRUE(capture.Contains(LogLevel::Warning, path + ".corrupt-3"));
        EXPECT_FALSE(store->HasKey("LevelIndex"));
    }
    EXPECT_EQ(ReadFile(path + ".corrupt-1"), "the user's own file");
    EXPECT_EQ(ReadFile(path + ".corrupt-2"), first);
    EXPECT_EQ(ReadFile(path + ".corrupt-3"), second);
}

// The companion files must leave together with the main one. SQLite would take a "-wal" left at
// the old name for the log of the new store, and the moved file would have lost part of its data.
TEST_F(SqlitePrefsStoreTest, WalAndShmOfACorruptFileMoveWithIt) {
    std::string main = Garbage(8192, 3), wal = Garbage(4096, 4), shm = Garbage(32768, 5);
    WriteFile(path, main);
    WriteFile(path + "-wal", wal);
    WriteFile(path + "-shm", shm);
    {
        LogCapture capture;
        auto store = engine::OpenSqlitePrefsStore(path);
        EXPECT_TRUE(capture.Contains(LogLevel::Warning, path + ".corrupt-1"));
        EXPECT_FALSE(store->HasKey("LevelIndex"));
        store->SetInt("LevelIndex", 4);
    }
    EXPECT_EQ(ReadFile(path + ".corrupt-1"), main);
    EXPECT_EQ(ReadFile(path + ".corrupt-1-wal"), wal);
    // For the shared-memory file the test asks that it was moved, without comparing its bytes.
    EXPECT_TRUE(fs::exists(path + ".corrupt-1-shm"));
    EXPECT_EQ(OpenQuietly(path)->GetInt("LevelIndex"), 4);
}

struct UnopenableCase {
    // Shown by SCOPED_TRACE, so a failure inside the loop tells which case it came from.
    const char* name;
    std::string blocker;  // made as a regular file, or a folder when it ends in '/'
    // Path of the store relative to the case's own folder.
    std::string store;
};

// A path that can't hold a file is an error and not a corrupt store: nothing is moved or created,
// and the caller still gets a working store in memory.
TEST_F(SqlitePrefsStoreTest, UnopenablePathFallsBackToMemoryWithAnError) {
    const UnopenableCase cases[] = {
        {"path under a regular file", "blocker", "blocker/prefs.sqlite"},
        {"path is a folder", "prefs.sqlite/", "prefs.sqlite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder per case, as "prefs.sqlite" is a folder in one of them and leftovers of the
        // other would change the listing.
        TempFolder here;
        if (c.blocker.back() == '/')
            fs::create_directory(here / c.blocker);
        else
            WriteFile(here / c.blocker, "not yours to move");
        // Taken after the blocker is made, so it is what the folder must still look like at the
        // end.
        std::vector<std::string> before = FolderEntries(here.path());
        std::string path = here / c.store;

        LogCapture capture;
        auto store = engine::OpenSqlitePrefsStore(path);
        ASSERT_NE(store, nullptr);
        EXPECT_TRUE(capture.Contains(LogLevel::Error, "'" + path + "'"));
        EXPECT_TRUE(capture.Contains(LogLevel::Error, "kept in memory only"));
        // Moving a file aside is logged as a warning, so none may appear here.
        EXPECT_EQ(capture.Count(LogLevel::Warning), 0);

        store->SetInt("LevelIndex", 8);
        EXPECT_EQ(store->GetInt("LevelIndex"), 8);
        store->Save();
        EXPECT_EQ(FolderEntries(here.path()), before);
        // A blocker that is a folder has no bytes to compare; for it the listing above is the
        // check.
        if (c.blocker.back() != '/') {
            EXPECT_EQ(ReadFile(here / c.blocker), "not yours to move");
        }
    }
}

// ---- files that are not a usable store ----

struct CorruptCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table can't capture anything. It gets a path
    // where no file exists yet and must leave a bad file there.
    void (*make)(const std::string& path);
};

void PrintTo(const CorruptCase& c, std::ostream* out) { *out << c.name; }

// Goes to SQLite directly, past the store, to build databases the store wouldn't make itself.
// sqlite3_open creates a missing file, and sqlite3_exec runs several statements in one call, which
// kOurTable relies on.
void RunSql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The damage runs from files that are no database at all to ones that look right at the start. The
// cases that begin with a real store close it in an inner block before reading the bytes, since
// until then some data may still sit in the write-ahead log.
const CorruptCase kCorruptCases[] = {
    {"RandomBytes", [](const std::string& path) { WriteFile(path, Garbage(8192, 7)); }},
    {"TextFile", [](const std::string& path) { WriteFile(path, "LevelIndex=3\nGameplayCount=10\n"); }},
    // A store cut one byte short still passes SQLite's own checks.
    {"CutOneByteShort",
     [](const std::string& path) {
         {
             auto store = engine::OpenSqlitePrefsStore(path);
             store->SetInt("LevelIndex", 3);
             store->SetInt("Coins", 169);
             store->Save();
         }
         std::string bytes = ReadFile(path);
         bytes.pop_back();
         WriteFile(path, bytes);
     }},
    {"CutByAWholePage",
     [](const std::string& path) {
         {
             auto store = engine::OpenSqlitePrefsStore(path);
             // 200 values of 40 bytes are 8000 bytes before counting keys, so taking 4096 off the
             // end can't make the new size negative and leaves a file that still begins as a
             // database.
             for (int i = 0; i < 200; ++i) store->SetString("key " + std::to_string(i), std::string(40, 'v'));
             store->Save();
         }
         std::string bytes = ReadFile(path);
         bytes.resize(bytes.size() - 4096);
         WriteFile(path, bytes);
     }},
    {"DamagedPage",
     [](const std::string& path) {
         {
             auto store = engine::OpenSqlitePrefsStore(path);
             for (int i = 0; i < 2000; ++i)
                 store->SetString("key " + std::to_string(i), std::string(40, 'v'));
         }
         std::string bytes = ReadFile(path);
         constexpr size_t kPage = 4096;
         // Starts at offset 4096, so the first page with the header and schema stays intact, then
         // replaces every second page: 4096, 12288, 20480 and so on. The bound keeps the last
         // replacement inside the file, which therefore keeps its length. Using the offset as seed
         // gives the pages different garbage that is the same on each run.
         for (size_t at = kPage; at + kPage <= bytes.size(); at += 2 * kPage)
             bytes.replace(at, kPage, Garbage(kPage, static_cast<unsigned>(at)));
         WriteFile(path, bytes);
     }},
};

class SqlitePrefsStoreCorruptTest : public testing::TestWithParam<CorruptCase> {
protected:
    TempFolder folder;
    std::string path = folder / "prefs.sqlite";
};

// The user's data must survive even when the store can't read it: the bad file is kept byte for
// byte under the new name, and play goes on with an empty store at the old path.
TEST_P(SqlitePrefsStoreCorruptTest, FileIsMovedAsideKeptAsItWasAndStoreStartsEmpty) {
    GetParam().make(path);
    const std::string original = ReadFile(path);
    // Guards the comparison further down, since two files that were both missing would compare as
    // equal.
    ASSERT_FALSE(original.empty());
    const std::string aside = path + ".corrupt-1";
    {
        LogCapture capture;
        auto store = engine::OpenSqlitePrefsStore(path);
        // One warning has to carry both names, where the file was and where it went, so the player
        // can find it.
        ASSERT_EQ(capture.Count(LogLevel::Warning), 1);
        EXPECT_TRUE(capture.Contains(LogLevel::Warning, "'" + path + "'"));
        EXPECT_TRUE(capture.Contains(LogLevel::Warning, "'" + aside + "'"));
        EXPECT_EQ(capture.Count(LogLevel::Error), 0);

        // "key 1" comes from the stores with many keys and "LevelIndex" from the short ones;
        // finding either would mean that part of a damaged file had been taken over.
        EXPECT_FALSE(store->HasKey("key 1"));
        EXPECT_FALSE(store->HasKey("LevelIndex"));
        store->SetInt("LevelIndex", 5);
    }
    EXPECT_EQ(ReadFile(aside), original);
    // A quiet second open shows that the replacement is a sound store and isn't moved aside in its
    // turn.
    EXPECT_EQ(OpenQuietly(path)->GetInt("LevelIndex"), 5);
}

INSTANTIATE_TEST_SUITE_P(Files, SqlitePrefsStoreCorruptTest, testing::ValuesIn(kCorruptCases),
                         [](const testing::TestParamInfo<CorruptCase>& info) { return info.param.name; });

// ---- files that are sound but not ours ----

struct NotOursCase {
    const char* name;
    // Whether the table in kOurTable is made first, so that the object added by `sql` is what sets
    // the database apart.
    bool besideOurTable;
    const char* sql;
};

void PrintTo(const NotOursCase& c, std::ostream* out) { *out << c.name; }

// The cases built on this table test the added object only while this text has the shape the store
// expects. If the store's schema changes, change it here too, or they would be refused for the
// table instead.
constexpr const char* kOurTable =
    "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL CHECK (kind IN ('int', 'text')),"
    " value NOT NULL) WITHOUT ROWID; INSERT INTO prefs VALUES ('LevelIndex', 'int', 3);";

// The first two cases are whole databases with other tables. The rest add one object to a proper
// settings table; the trigger shows why that matters, as it deletes a row right after it is
// inserted, so a write would succeed and still be lost.
const NotOursCase kNotOursCases[] = {
    {"AnotherProgramsDatabase", false, "CREATE TABLE scores (id INTEGER, points INTEGER)"},
    {"SettingsTableOfAnotherShape", false, "CREATE TABLE prefs (key TEXT PRIMARY KEY, value TEXT)"},
    {"TriggerThatDeletesWrites", true,
     "CREATE TRIGGER eat AFTER INSERT ON prefs BEGIN DELETE FROM prefs WHERE key = NEW.key; END"},
    {"ViewBesideTheTable", true, "CREATE VIEW everything AS SELECT * FROM prefs"},
    {"AnotherTableBesideOurs", true, "CREATE TABLE notes (text TEXT)"},
    {"IndexOnOurTable", true, "CREATE INDEX by_kind ON prefs (kind)"},
};

class SqlitePrefsStoreNotOursTest : public testing::TestWithParam<NotOursCase> {
protected:
    TempFolder folder;
    std::string path = folder / "prefs.sqlite";
};

// A sound database that belongs to something else is treated unlike a corrupt one: it gets an
// error and stays in place, instead of a warning and a new name.
TEST_P(SqlitePrefsStoreNotOursTest, IsRefusedWithAnErrorAndNeverWritten) {
    // The table has to exist first, because the trigger, view and index in the cases refer to it.
    if (GetParam().besideOurTable) RunSql(path, kOurTable);
    RunSql(path, GetParam().sql);
    const std::string original = ReadFile(path);
    std::vector<std::string> before = FolderEntries(folder.path());
    {
        LogCapture capture;
        auto store = engine::OpenSqlitePrefsStore(path);
        EXPECT_TRUE(capture.Contains(LogLevel::Error, "'" + path + "' is not a settings store of this game"));
        EXPECT_EQ(capture.Count(LogLevel::Warning), 0);
        store->SetInt("LevelIndex", 7);
        EXPECT_EQ(store->GetInt("LevelIndex"), 7);  // the session plays on in memory
        // The setter worked in memory, yet the store must still tell its caller that the value
        // didn't reach a file.
        EXPECT_NE(store->WriteFailure(), "");
        store->Save();
    }
    // Compared inside EXPECT_TRUE, so a failure prints the short message and not two binary files.
    EXPECT_TRUE(ReadFile(path) == original) << "the file was written";
    // The same names as before also means no "-wal", "-shm" or ".corrupt" file was left beside it.
    EXPECT_EQ(FolderEntries(folder.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Files, SqlitePrefsStoreNotOursTest, testing::ValuesIn(kNotOursCases),
                         [](const testing::TestParamInfo<NotOursCase>& info) { return info.param.name; });

// ---- passing trouble: a lock, a full disk ----

// A second process that holds SQLite's lock on a store until told to let go.
class LockHolder {
public:
    // `exclusive`: no reader gets in either; else only writers are kept out.
    LockHolder(const std::string& path, bool exclusive) {
        // _held carries the child's report to the parent, and _go carries the parent's signal to
        // let go. If a pipe can't be made, _child stays -1 and holding() stays false.
        if (pipe(_go) != 0 || pipe(_held) != 0) return;
        _child = fork();
        if (_child == 0) {
            sqlite3* db = nullptr;
            sqlite3_open(path.c_str(), &db);
            // In write-ahead log mode BEGIN EXCLUSIVE still lets readers in, so the exclusive case
            // also sets locking_mode=EXCLUSIVE. The UPDATE gives a row its own value, so it
            // touches the table without changing what is stored.
            const char* sql = exclusive ? "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                                          "UPDATE prefs SET value = value WHERE key = 'LevelIndex';"
                                        : "BEGIN IMMEDIATE";
            // Sent after the SQL has run. The parent waits for this byte in the constructor, so
            // the lock is either held or known to have failed before the test goes on.
            char ok = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? 'y' : 'n';
            (void)!write(_held[1], &ok, 1);
            // Blocks until Release writes a byte, which keeps the transaction open for as long as
            // the test wants.
            char ignored;
            (void)!read(_go[0], &ignored, 1);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            // _exit skips the exit handlers and buffered output that the child inherited from the
            // test program.
            _exit(0);
        }
        // Starts as 'n', so a read that brings nothing counts as no lock.
        char ok = 'n';
        (void)!read(_held[0], &ok, 1);
        _holding = ok == 'y';
    }
    ~LockHolder() { Release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    [[nodiscard]] bool holding() const { return _holding; }
    void Release() {
        // Covers a failed fork and a second call, so a test may release early and the destructor
        // can call this again.
        if (_child <= 0) return;
        (void)!write(_go[1], "x", 1);
        int status = 0;
        // Waits for the child to end, so the lock is gone when Release returns and a write
        // straight after can go through.
        waitpid(_child, &status, 0);
        _child = -1;
        for (int fd : {_go[0], _go[1], _held[0], _held[1]}) close(fd);
    }

private:
    // In both pairs index 0 is the reading end and index 1 the writing end.
    int _go[2] = {-1, -1}, _held[2] = {-1, -1};
    pid_t _child = -1;
    bool _holding = false;
};

// Leaves a closed store with level 3 and 169 coins, the numbers the lock and full-disk tests
// expect back. It must run before a LockHolder, whose UPDATE needs the table to exist.
void MakeProgress(const std::string& path) {
    auto store = OpenQuietly(path);
    store->SetInt("LevelIndex", 3);
    store->SetInt("Coins", 169);
    store->Save();
}

struct LockCase {
    const char* name;
    bool exclusive;
};

class SqlitePrefsStoreLockTest : public testing::TestWithParam<LockCase> {
protected:
    TempFolder folder;
    std::string path = folder / "prefs.sqlite";
};

// Both locks must give the same result: the values 3 and 169 are readable, new values are held in
// memory, and two failed writes cause one warning. After the release a single Save writes both
// pending changes, 4 and 200.
TEST_P(SqlitePrefsStoreLockTest, PlaysOnFromTheFileSaysSoOnceAndWritesOnceTheLockIsGone) {
    MakeProgress(path);
    LockHolder lock(path, GetParam().exclusive);
    ASSERT_TRUE(lock.holding());
    LogCapture capture;
    auto store = engine::OpenSqlitePrefsStore(path);
    EXPECT_EQ(store->GetInt("LevelIndex"), 3);
    EXPECT_EQ(store->GetInt("Coins"), 169);
    store->SetInt("Coins", 200);
    EXPECT_NE(store->WriteFailure(), "");
    store->SetInt("LevelIndex", 4);
    EXPECT_NE(store->WriteFailure(), "");
    EXPECT_EQ(store->GetInt("Coins"), 200);
    EXPECT_EQ(capture.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "cannot write '" + path + "'"));
    EXPECT_EQ(capture.Count(LogLevel::Error), 0);

    lock.Release();
    store->Save();
    EXPECT_EQ(store->WriteFailure(), "");
    store.reset();
    // A locked file must not be taken for a corrupt one.
    EXPECT_FALSE(fs::exists(path + ".corrupt-1"));
    auto reopened = OpenQuietly(path);
    EXPECT_EQ(reopened->GetInt("LevelIndex"), 4);
    EXPECT_EQ(reopened->GetInt("Coins"), 200);
}

TEST_F(SqlitePrefsStoreTest, ChangesStillHeldBackByALockAtCloseAreReportedAndTheFileKeepsItsProgress) {
    MakeProgress(path);
    LockHolder lock(path, false);
    ASSERT_TRUE(lock.holding());
    {
        LogCapture capture;
        auto store = engine::OpenSqlitePrefsStore(path);
        store->SetInt("LevelIndex", 4);
        // Closes the store while the capture is still listening, because the message about lost
        // changes comes from closing.
        store.reset();
        EXPECT_TRUE(capture.Contains(LogLevel::Error, "never reached '" + path + "'"));
    }
    lock.Release();
    EXPECT_EQ(OpenQuietly(path)->GetInt("LevelIndex"), 3);
}

INSTANTIATE_TEST_SUITE_P(Locks, SqlitePrefsStoreLockTest,
                         testing::Values(LockCase{"WriteLock", false}, LockCase{"ExclusiveLock", true}),
                         [](const testing::TestParamInfo<LockCase>& info) { return info.param.name; });

TEST(SqlitePrefsStoreFullDisk, AtStartUpKeepsTheFilePlaysFromItAndWritesOnceThereIsRoom) {
    TempFolder folder;
    // Declared after `folder`, so it is destroyed before the folder that contains it is removed.
    test_support::SmallDisk disk(folder / "disk");
    if (!disk.mounted()) GTEST_SKIP() << "can't mount a small tmpfs here (needs root)";
    std::string path = folder / "disk/prefs.sqlite";
    MakeProgress(path);
    disk.Fill(0);
    {
        LogCapture capture;
        auto store = engine::OpenSqlitePrefsStore(path);
        EXPECT_EQ(store->GetInt("LevelIndex"), 3);
        EXPECT_EQ(store->GetInt("Coins"), 169);
        // One line in total, whichever of the two levels it has.
        EXPECT_EQ(capture.Count(LogLevel::Warning) + capture.Count(LogLevel::Error), 1);
        for (const auto& line : capture.lines())
            EXPECT_EQ(line.message.find("moved it"), std::string::npos) << line.message;
        store->SetInt("Coins", 343);
        EXPECT_NE(store->WriteFailure(), "");
        EXPECT_FALSE(fs::exists(path + ".corrupt-1"));
        disk.Free();
        // No Save here: the next setter that finds room must also write the 343 coins held back
        // earlier, as the reopened store shows.
        store->SetInt("LevelIndex", 4);
        EXPECT_EQ(store->WriteFailure(), "");
    }
    auto reopened = OpenQuietly(path);
    EXPECT_EQ(reopened->GetInt("LevelIndex"), 4);
    EXPECT_EQ(reopened->GetInt("Coins"), 343);
}

TEST(SqlitePrefsStoreFullDisk, DuringPlayKeepsTheChangeAndWritesItWhenThereIsRoom) {
    TempFolder folder;
    test_support::SmallDisk disk(folder / "disk");
    if (!disk.mounted()) GTEST_SKIP() << "can't mount a small tmpfs here (needs root)";
    std::string path = folder / "disk/prefs.sqlite";
    MakeProgress(path);
    auto store = OpenQuietly(path);
    disk.Fill(0);
    // Starts after the quiet open, so it counts just what happens once the disk is full.
    LogCapture capture;
    // Enough to outgrow what SQLite had room for.
    store->SetString("Big", std::string(64 * 1024, 'b'));
    EXPECT_NE(store->WriteFailure(), "");
    EXPECT_EQ(capture.Count(LogLevel::Warning), 1);
    disk.Free();
    // In this test Save is what retries the held-back text, and an empty WriteFailure then says
    // that nothing is waiting.
    store->Save();
    EXPECT_EQ(store->WriteFailure(), "");
    store.reset();
    auto reopened = OpenQuietly(path);
    EXPECT_EQ(reopened->GetString("Big"), std::string(64 * 1024, 'b'));
    EXPECT_EQ(reopened->GetInt("LevelIndex"), 3);
}

// ---- where the store lives ----

class ScopedVariable {
public:
    // A null value unsets the variable, which is different from setting it to an empty string.
    ScopedVariable(const char* name, const char* value) : _name(name) {
        // Copies the old text, because the pointer from getenv may stop being valid when the
        // variable is changed.
        if (const char* old = getenv(name)) _old = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedVariable() {
        // An empty optional means the variable didn't exist, so it is removed again instead of
        // being left behind as an empty one.
        if (_old)
            setenv(_name, _old->c_str(), 1);
        else
            unsetenv(_name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // Kept as a pointer, so the name must outlive the object; the tests pass string literals.
    const char* _name;
    std::optional<std::string> _old;
};

// An absolute XDG_DATA_HOME is used, with or without a trailing slash. Unset, empty and relative
// values fall back to .local/share under HOME, so the store's place never depends on the working
// directory.
TEST(DefaultPrefsPath, FollowsXdgDataHomeElseHome) {
    struct Case {
        const char* dataHome;
        const char* expected;
    };
    const Case cases[] = {
        {"/data", "/data/crownrun/prefs.sqlite"},
        {"/data/", "/data/crownrun/prefs.sqlite"},
        {nullptr, "/home/ada/.local/share/crownrun/prefs.sqlite"},
        {"", "/home/ada/.local/share/crownrun/prefs.sqlite"},
        {"relative/data", "/home/ada/.local/share/crownrun/prefs.sqlite"},
    };
    ScopedVariable home("HOME", "/home/ada");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dataHome != nullptr ? c.dataHome : "(unset)");
        ScopedVariable dataHome("XDG_DATA_HOME", c.dataHome);
        EXPECT_EQ(engine::DefaultPrefsPath(), c.expected);
    }
}

// ---- the process-wide facade ----

class PlayerPrefsTest : public testing::Test {
protected:
    // The facade is shared by the whole process, so each test starts from an empty memory store
    // and can't see what another one wrote.
    void SetUp() override { PlayerPrefs::Install(engine::CreateMemoryPrefsStore()); }
    void TearDown() override {
        // The observer may hold references to locals of the finished test, so it is cleared before
        // the next Install.
        PlayerPrefs::SetObserver(nullptr);
        PlayerPrefs::Install(engine::CreateMemoryPrefsStore());
    }
};

// A stored value of the other kind counts as absent: with "three" under "LevelIndex", GetInt
// returns the given 7, not 0 and not an error.
TEST_F(PlayerPrefsTest, AbsentKeyOrOtherKindGivesTheDefault) {
    EXPECT_EQ(PlayerPrefs::GetInt("LevelIndex"), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("LevelIndex", 7), 7);
    EXPECT_EQ(PlayerPrefs::GetString("Name"), "");
    EXPECT_EQ(PlayerPrefs::GetString("Name", "guest"), "guest");

    PlayerPrefs::SetString("LevelIndex", "three");
    PlayerPrefs::SetInt("Name", 4);
    EXPECT_EQ(PlayerPrefs::GetInt("LevelIndex", 7), 7);
    EXPECT_EQ(PlayerPrefs::GetString("Name", "guest"), "guest");
    EXPECT_EQ(PlayerPrefs::GetInt("Name", 7), 4);
    EXPECT_EQ(PlayerPrefs::GetString("LevelIndex", "guest"), "three");

    PlayerPrefs::DeleteKey("Name");
    EXPECT_FALSE(PlayerPrefs::HasKey("Name"));
    EXPECT_TRUE(PlayerPrefs::HasKey("LevelIndex"));
    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("LevelIndex"));
}

TEST_F(PlayerPrefsTest, ReadsAndWritesTheInstalledStore) {
    TempFolder folder;
    std::string path = folder / "prefs.sqlite";
    auto installed = OpenQuietly(path);
    // Install takes over the pointer, so the address is noted first to check that Store() returns
    // this very object.
    PrefsStore* raw = installed.get();
    PlayerPrefs::Install(std::move(installed));
    EXPECT_EQ(&PlayerPrefs::Store(), raw);

    PlayerPrefs::SetInt("LevelIndex", 12);
    PlayerPrefs::SetString("Name", "Ada");
    PlayerPrefs::Save();
    PlayerPrefs::Install(engine::CreateMemoryPrefsStore());  // closes the file
    EXPECT_FALSE(PlayerPrefs::HasKey("LevelIndex"));

    auto reopened = OpenQuietly(path);
    EXPECT_EQ(reopened->GetInt("LevelIndex"), 12);
    EXPECT_EQ(reopened->GetString("Name"), "Ada");
}

// A null store must not leave the facade without one, as the calls after it would have nothing to
// work on.
TEST_F(PlayerPrefsTest, InstallingNothingGoesBackToMemory) {
    PlayerPrefs::Install(nullptr);
    PlayerPrefs::SetInt("GameplayCount", 2);
    EXPECT_EQ(PlayerPrefs::GetInt("GameplayCount"), 2);
}

// The order matters to an observer that reads the store back: when it is told of a write, the
// store must already hold the new value.
TEST_F(PlayerPrefsTest, ObserverSeesEveryWriteAndSaveAfterTheStoreHasIt) {
    using Call = std::tuple<std::string, std::string, bool, std::string>;
    std::vector<Call> calls;
    // Reading an integer with GetString gives the default, so "#int" means an integer is there,
    // while "#absent" would mean the observer ran too early. A text shows up as itself, for
    // example "Ada".
    PlayerPrefs::SetObserver([&](std::string_view key, std::string_view value, bool isSave) {
        // What the store holds at that moment, as the trace would read it back.
        std::string stored = isSave                     ? ""
                             : PlayerPrefs::HasKey(key) ? PlayerPrefs::GetString(key, "#int")
                                                        : "#absent";
        // The views are copied into strings, since they needn't stay valid after the call.
        calls.emplace_back(std::string(key), std::string(value), isSave, stored);
    });

    PlayerPrefs::SetInt("LevelIndex", 12);
    PlayerPrefs::SetInt("Lives", -3);
    PlayerPrefs::SetInt("Min", INT_MIN);
    PlayerPrefs::SetString("Name", "Ada");
    PlayerPrefs::SetString("Empty", "");
    PlayerPrefs::Save();

    // Integers reach the observer as decimal text, and a save comes with an empty key and the
    // value "save".
    const std::vector<Call> expected = {
        {"LevelIndex", "12", false, "#int"},
        {"Lives", "-3", false, "#int"},
        {"Min", "-2147483648", false, "#int"},
        {"Name", "Ada", false, "Ada"},
        {"Empty", "", false, ""},
        {"", "save", true, ""},
    };
    EXPECT_EQ(calls, expected);

    PlayerPrefs::SetObserver(nullptr);
    PlayerPrefs::SetInt("LevelIndex", 13);
    PlayerPrefs::Save();
    // The count stays at 6, so neither the write nor the save after removal was reported, though
    // the store did take the 13.
    EXPECT_EQ(calls.size(), expected.size());
    EXPECT_EQ(PlayerPrefs::GetInt("LevelIndex"), 13);
}

// ---- stores the process may read but not write ----

// Runs `body` in a child process that can't write `folder`'s entries: as "nobody" when we
// are root (root writes whatever the modes say), else under the modes the test set.
// The child's report comes back through a pipe.
std::string ReportFromChildWithoutWriteAccess(const std::function<std::string()>& body) {
    // The body has to return its findings as text, because a failed EXPECT inside the child would
    // never reach the parent's results.
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return "no pipe";
    pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        std::string report;
        constexpr uid_t kNobody = 65534;
        // Groups go first and the user id last: after giving up root the process may no longer
        // change its groups. Setting the saved ids as well leaves no way back to root.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
                               setresuid(kNobody, kNobody, kNobody) != 0))
            report = "can't become nobody";
        else
            report = body();
        (void)!write(pipeEnds[1], report.data(), report.size());
        _exit(0);
    }
    // While the parent kept its own writing end open, read would never see the end of the pipe and
    // the loop below wouldn't finish.
    close(pipeEnds[1]);
    std::string report;
    char buffer[512];
    ssize_t got;
    // Reads until the child's end is closed, so a report longer than the buffer arrives in pieces.
    // Waiting for the child before reading could hang if the report filled the pipe.
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        report.append(buffer, static_cast<size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return report;
}

struct ReadOnlyCase {
    const char* name;
    // `file` is applied to everything in the folder, the "-wal" and "-shm" files included;
    // `folder` decides whether new files can be made there.
    fs::perms file, folder;
    bool leaveWal;  // the last session was killed before its WAL was folded in
};

class SqlitePrefsStoreReadOnlyTest : public testing::TestWithParam<ReadOnlyCase> {};

TEST_P(SqlitePrefsStoreReadOnlyTest, IsReadIntoMemoryNeverMovedAsideAndSaysOnceThatNothingIsSaved) {
    const ReadOnlyCase& c = GetParam();
    TempFolder folder;
    std::string path = folder / "prefs.sqlite";
    if (c.leaveWal) {
        // The writer is killed so that its changes stay in the write-ahead log; a normal close
        // would fold them into the main file.
        pid_t writer = fork();
        if (writer == 0) {
            auto store = engine::OpenSqlitePrefsStore(path);
            store->SetInt("LevelIndex", 3);
            store->SetInt("Coins", 500);
            kill(getpid(), SIGKILL);
        }
        int status = 0;
        waitpid(writer, &status, 0);
        ASSERT_TRUE(fs::exists(path + "-wal"));
    } else {
        auto store = OpenQuietly(path);
        store->SetInt("LevelIndex", 3);
        store->SetInt("Coins", 500);
    }
    std::vector<std::string> before = FolderEntries(folder.path());
    for (const auto& entry : fs::directory_iterator(folder.path())) fs::permissions(entry.path(), c.file);
    // mkdtemp opens the folder to its owner alone, so this also lets the child enter it when it
    // runs as another user.
    fs::permissions(folder.path(), c.folder);

    std::string report = ReportFromChildWithoutWriteAccess([&] {
        LogCapture capture;
        auto store = engine::OpenSqlitePrefsStore(path);
        // A missing key shows as -1 in the report, which tells a store that started empty from one
        // that read 3 and 500.
        std::string out = "level " + std::to_string(store->GetInt("LevelIndex").value_or(-1)) + ", coins " +
                          std::to_string(store->GetInt("Coins").value_or(-1));
        store->SetInt("LevelIndex", 4);
        store->Save();
        out += ", then " + std::to_string(store->GetInt("LevelIndex").value_or(-1));
        out += ", " + std::to_string(capture.lines().size()) + " log line";
        for (const auto& line : capture.lines()) out += " | " + line.message;
        return out;
    });
    // Gives the owner full access again, since a folder without write permission couldn't be
    // emptied by TempFolder.
    fs::permissions(folder.path(), fs::perms::owner_all);

    // The new 4 is visible in the session although it can't be saved, and one log line covers the
    // open, the write and the Save.
    EXPECT_NE(report.find("level 3, coins 500, then 4, 1 log line | "), std::string::npos) << report;
    EXPECT_NE(report.find("'" + path + "' is read-only"), std::string::npos) << report;
    EXPECT_NE(report.find("settings will not be saved"), std::string::npos) << report;
    EXPECT_EQ(FolderEntries(folder.path()), before);
    // The file still holds what it held.
    EXPECT_EQ(OpenQuietly(path)->GetInt("LevelIndex"), 3);
}

// No mode here lets other users write, so a child running as "nobody" is kept out of both file and
// folder. Run as the owner, the owner bits decide: 0444 protects the file, and 0555 stops SQLite
// from creating files beside it.
INSTANTIATE_TEST_SUITE_P(
    Modes, SqlitePrefsStoreReadOnlyTest,
    testing::Values(ReadOnlyCase{"ReadOnlyFile", fs::perms(0444), fs::perms(0755), false},
                    ReadOnlyCase{"ReadOnlyFolder", fs::perms(0644), fs::perms(0555), false},
                    ReadOnlyCase{"ReadOnlyFileAndFolderWithAWal", fs::perms(0444), fs::perms(0555), true}),
    [](const testing::TestParamInfo<ReadOnlyCase>& info) { return std::string(info.param.name); });

}  // namespace
