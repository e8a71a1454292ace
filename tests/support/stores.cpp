#include "support/stores.h"

#include <sqlite3.h>

namespace test_support {

void MakeStoreThatEatsWrites(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value NOT NULL) "
                 "WITHOUT ROWID;"
                 "CREATE TRIGGER eat AFTER INSERT ON prefs BEGIN DELETE FROM prefs WHERE key = NEW.key; END",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

}  // namespace test_support
