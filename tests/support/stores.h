// Settings stores tests set up on disk.
#pragma once

#include <cstddef>
#include <string>

namespace test_support {

/// A small file system of its own (a 256 KB tmpfs), so filling it touches nothing else;
/// only root may mount one, so a test checks mounted() and skips without it.
class SmallDisk {
public:
    explicit SmallDisk(const std::string& where);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    [[nodiscard]] bool mounted() const { return _mounted; }

    /// Fills what is free, leaving `spare` bytes.
    void Fill(std::size_t spare);
    void Free();

private:
    std::string _where;
    bool _mounted = false;
};

/// A SQLite file shaped as a settings store, with a trigger that deletes every row
/// written: a store that is not the game's and must never be written.
void MakeStoreThatEatsWrites(const std::string& path);

}  // namespace test_support
