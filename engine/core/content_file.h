// Reading content and input files. Only a regular file within a size limit is read, so
// a FIFO, a device or a file of gigabytes can neither block a command nor eat the
// machine; and JSON is parsed so that a key given twice in one object is an error, not
// a silent choice of the last one.
#pragma once

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

/// The largest content or input file read (the main scene is about 260 KB).
constexpr std::size_t kMaxContentFileBytes = std::size_t{32} << 20;

/// Reads the whole of `file` into `text`; false with `error` (what is wrong, without the
/// file's name) for a folder, a special file, a file larger than `limit` or a failed read.
[[nodiscard]] bool ReadFileText(const std::string& file, std::string& text, std::string& error,
                                std::size_t limit = kMaxContentFileBytes);

struct JsonProblem {
    std::string message;       // "syntax error at line L, column C: ..." or "duplicate key \"name\""
    std::size_t position = 0;  // the byte where reading stopped
    std::string token;         // the number beyond a double's range, when that was the problem
    int id = 0;                // what kind of syntax error (0 for a duplicate key)
};

enum class JsonNumbers {
    AsWritten,           // a number beyond a double's range is a syntax error
    BeyondRangeAsLimit,  // it reads as +-1e308, beyond every field's range, so the field
                         // that reads it reports the file, object and field
};

/// Parses `text` into `out`; false with `problem` on a syntax error or on a key that
/// appears twice in one object.
[[nodiscard]] bool ParseJsonText(const std::string& text, nlohmann::json& out, JsonProblem& problem,
                                 JsonNumbers numbers = JsonNumbers::AsWritten);

}  // namespace engine
