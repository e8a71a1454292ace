#include "engine/core/content_file.h"

#include <cerrno>
#include <cstring>
#include <unordered_set>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace {

using nlohmann::json;

class FileCloser {
public:
    explicit FileCloser(int fd) : _fd(fd) {}
    ~FileCloser() {
        if (_fd >= 0) ::close(_fd);
    }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    int _fd;
};

// Builds the document as nlohmann::json's own parser does and stops at the first key
// an object already holds.
class NoDuplicateKeys {
public:
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    explicit NoDuplicateKeys(json& out) : _dom(out, /*allow_exceptions=*/false) {}

    bool null() { return _dom.null(); }
    bool boolean(bool v) { return _dom.boolean(v); }
    bool number_integer(number_integer_t v) { return _dom.number_integer(v); }
    bool number_unsigned(number_unsigned_t v) { return _dom.number_unsigned(v); }
    bool number_float(number_float_t v, const string_t& s) { return _dom.number_float(v, s); }
    bool string(string_t& v) { return _dom.string(v); }
    bool binary(binary_t& v) { return _dom.binary(v); }
    bool start_object(std::size_t n) {
        Push(true);
        return _dom.start_object(n);
    }
    bool key(string_t& k) {
        Level& level = _levels[_depth - 1];
        if (!level.keys.insert(k).second) {
            duplicate = k;
            return false;
        }
        return _dom.key(k);
    }
    bool end_object() {
        --_depth;
        return _dom.end_object();
    }
    bool start_array(std::size_t n) {
        Push(false);
        return _dom.start_array(n);
    }
    bool end_array() {
        --_depth;
        return _dom.end_array();
    }
    template <class Exception>
    bool parse_error(std::size_t at, const std::string& lastToken, const Exception& ex) {
        position = at;
        token = lastToken;
        id = ex.id;
        message = ex.what();
        return false;
    }

    std::string duplicate, token, message;
    std::size_t position = 0;
    int id = 0;

private:
    struct Level {
        std::unordered_set<std::string> keys;
    };
    // Levels are kept when left, so their sets' storage is reused.
    void Push(bool object) {
        if (_depth == _levels.size()) _levels.emplace_back();
        if (object) _levels[_depth].keys.clear();
        ++_depth;
    }

    nlohmann::detail::json_sax_dom_parser<json> _dom;
    std::vector<Level> _levels;
    std::size_t _depth = 0;
};

}  // namespace

bool ReadFileText(const std::string& file, std::string& text, std::string& error, std::size_t limit) {
    // Non-blocking, so opening a FIFO with no writer returns at once.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = std::string("can't be opened (") + std::strerror(errno) + ")";
        return false;
    }
    FileCloser closer(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = std::string("can't be read (") + std::strerror(errno) + ")";
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        error = "is a folder, not a file";
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = "is not a regular file (a FIFO, a device or a socket), so it is not read";
        return false;
    }
    if (static_cast<unsigned long long>(info.st_size) > limit) {
        error = "is " + std::to_string(info.st_size) + " bytes, more than the " + std::to_string(limit) +
                " a file may have";
        return false;
    }
    text.clear();
    text.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    while (true) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = std::string("can't be read (") + std::strerror(errno) + ")";
            return false;
        }
        if (got == 0) break;
        // A file that grows while it is read is held to the same limit.
        if (text.size() + static_cast<std::size_t>(got) > limit) {
            error = "is more than the " + std::to_string(limit) + " bytes a file may have";
            return false;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

bool ParseJsonText(const std::string& text, json& out, JsonProblem& problem) {
    out = json();
    NoDuplicateKeys reader(out);
    if (json::sax_parse(text, &reader) && reader.duplicate.empty()) return true;
    out = json(json::value_t::discarded);
    if (!reader.duplicate.empty()) {
        problem = JsonProblem{"duplicate key \"" + reader.duplicate + "\"", 0, {}, 0};
        return false;
    }
    problem = JsonProblem{reader.message, reader.position, reader.token, reader.id};
    return false;
}

}  // namespace engine
