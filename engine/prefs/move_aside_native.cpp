// Moving a damaged file aside: renameat2 with RENAME_NOREPLACE, so a file the user
// already has under the chosen name is never replaced.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>

#include "engine/core/format.h"
#include "engine/prefs/move_aside.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAsideSuffix = ".corrupt-";
constexpr const char* kSidecarSuffixes[] = {"-wal", "-shm"};

// rename() that fails with EEXIST instead of replacing the target.
bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // The file system cannot refuse by itself; check first.
    if (PathTaken(to)) {
        errno = EEXIST;
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

bool PathTaken(const std::string& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

MovedAside MoveFileAside(const std::string& path) {
    MovedAside result;
    for (int n = 1;; ++n) {
        std::string aside = path + kAsideSuffix + std::to_string(n);
        bool taken = PathTaken(aside);
        for (const char* suffix : kSidecarSuffixes) taken = taken || PathTaken(aside + suffix);
        if (taken) continue;
        if (RenameWithoutReplacing(path, aside)) {
            result.aside = aside;
            break;
        }
        if (errno == EEXIST) continue;
        result.failure = std::strerror(errno);
        return result;
    }
    // A WAL left beside the fresh file would be replayed into it, so it must go too.
    for (const char* suffix : kSidecarSuffixes) {
        std::string from = path + suffix;
        if (!PathTaken(from)) continue;
        if (!RenameWithoutReplacing(from, result.aside + suffix)) {
            result.failure = Format("{0}: {1}", from, std::strerror(errno));
            return result;
        }
    }
    return result;
}

ReadingCopy::ReadingCopy(const std::string& path) {
    std::error_code error;
    std::string pattern = (fs::temp_directory_path(error) / "crownrun-store-XXXXXX").string();
    if (error || ::mkdtemp(pattern.data()) == nullptr) {
        _failure = Format("no temporary folder for a copy: {0}", std::strerror(errno));
        return;
    }
    _folder = pattern;
    std::string copy = (fs::path(_folder) / fs::path(path).filename()).string();
    if (!fs::copy_file(path, copy, error)) {
        _failure = Format("can't copy it: {0}", error.message());
        return;
    }
    if (PathTaken(path + "-wal") && !fs::copy_file(path + "-wal", copy + "-wal", error)) {
        _failure = Format("can't copy its -wal file: {0}", error.message());
        return;
    }
    _path = copy;
}

ReadingCopy::~ReadingCopy() {
    std::error_code error;
    if (!_folder.empty()) fs::remove_all(_folder, error);
}

}  // namespace engine
