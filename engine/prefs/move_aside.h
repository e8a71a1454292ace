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

/// True when something (a file, a folder, a dangling link) exists at `path`.
[[nodiscard]] bool PathTaken(const std::string& path);

}  // namespace engine
