/*
 * Sets up storage that fails on purpose: a mounted tmpfs that can be filled until little space is
 * left, and a SQLite table that loses each row it is given.
 */
#include "support/stores.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sqlite3.h>
#include <unistd.h>

namespace test_support {

namespace fs = std::filesystem;

SmallDisk::SmallDisk(const std::string& where) : _where(where) {
    fs::create_directories(where);
    _mounted = geteuid() == 0 &&
               std::system(("mount -t tmpfs -o size=256k tmpfs '" + where + "' 2>/dev/null").c_str()) == 0;
}

SmallDisk::~SmallDisk() {
    if (_mounted) (void)!std::system(("umount '" + _where + "'").c_str());
}

void SmallDisk::Fill(std::size_t spare) {
    std::ofstream out(_where + "/filler", std::ios::binary);
    std::string block(1024, 'f');
    // Each block is flushed before the free space is read again, as buffered bytes would not show
    // in it.
    while (fs::space(_where).available > spare + block.size())
        out.write(block.data(), block.size()), out.flush();
}

void SmallDisk::Free() { fs::remove(_where + "/filler"); }

void MakeStoreThatEatsWrites(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // The trigger fires after the insert, so the statement succeeds and yet a later read finds no
    // row.
    sqlite3_exec(db,
                 "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value NOT NULL) "
                 "WITHOUT ROWID;"
                 "CREATE TRIGGER eat AFTER INSERT ON prefs BEGIN DELETE FROM prefs WHERE key = NEW.key; END",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

}  // namespace test_support
