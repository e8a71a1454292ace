// Moving a damaged store file out of the way, never over anything: the policy every
// local store of the engine follows for a file it can't use (stored settings, the
// analytics queue). Native builds only.
#pragma once

#include <string>

namespace engine {

struct MovedAside {
    /// Where the file now is ("" when it could not be moved).
    std::string aside;
    /// Why moving failed ("" on success).
    std::string failure;
};

/// Renames `path` and its SQLite sidecars ("-wal", "-shm") to the first free
/// "<path>.corrupt-<n>" (n from 1), replacing nothing that exists.
MovedAside MoveFileAside(const std::string& path);

/// A private copy of a store file and its "-wal" in a new temporary folder, removed with
/// this object. SQLite can't read a WAL-mode file beside which it may not write, so a
/// store that can't be written is read from such a copy.
class ReadingCopy {
public:
    explicit ReadingCopy(const std::string& path);
    ~ReadingCopy();
    ReadingCopy(const ReadingCopy&) = delete;
    ReadingCopy& operator=(const ReadingCopy&) = delete;
    /// The copy ("" when it could not be made; then failure() says why).
    [[nodiscard]] const std::string& path() const { return _path; }
    [[nodiscard]] const std::string& failure() const { return _failure; }

private:
    std::string _folder, _path, _failure;
};

/// True when something (a file, a folder, a dangling link) exists at `path`.
[[nodiscard]] bool PathTaken(const std::string& path);

}  // namespace engine
