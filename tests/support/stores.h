// Settings stores tests set up on disk.
#pragma once

#include <string>

namespace test_support {

/// A SQLite file shaped as a settings store, with a trigger that deletes every row
/// written: a store that is not the game's and must never be written.
void MakeStoreThatEatsWrites(const std::string& path);

}  // namespace test_support
