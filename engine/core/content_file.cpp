#include "engine/core/content_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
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

// Builds the document from rapidjson's reader, which reads text several times faster
// than nlohmann::json's own parser, into the nlohmann::json every content reader takes.
// Numbers arrive as their text and are read as nlohmann::json reads them (a whole number
// without a sign as unsigned, with one as signed, one that fits neither, or has a
// fraction or exponent, with strtod), so a document is the same value whichever parser
// made it. This is the one place a key given twice in one object is found: inserting it
// finds the first.
class DocumentBuilder {
public:
    using Ch = char;
    using SizeType = rapidjson::SizeType;

    DocumentBuilder(json& out, bool hugeNumbersAsLimit) : _root(out), _hugeAsLimit(hugeNumbersAsLimit) {}

    bool Null() { return Put(json(nullptr)); }
    bool Bool(bool v) { return Put(json(v)); }
    // Only RawNumber is called (numbers are read as text); these complete the handler.
    bool Int(int v) { return Put(json(v)); }
    bool Uint(unsigned v) { return Put(json(v)); }
    bool Int64(std::int64_t v) { return Put(json(v)); }
    bool Uint64(std::uint64_t v) { return Put(json(v)); }
    bool Double(double v) { return Put(json(v)); }
    bool RawNumber(const char* text, SizeType length, bool) {
        std::string token(text, length);
        bool whole = token.find_first_of(".eE") == std::string::npos;
        char* end = nullptr;
        if (whole) {
            errno = 0;
            if (token.front() == '-') {
                long long v = std::strtoll(token.c_str(), &end, 10);
                if (errno == 0) return Put(json(static_cast<json::number_integer_t>(v)));
            } else {
                unsigned long long v = std::strtoull(token.c_str(), &end, 10);
                if (errno == 0) return Put(json(static_cast<json::number_unsigned_t>(v)));
            }
        }
        double v = std::strtod(token.c_str(), &end);
        if (!std::isfinite(v)) {
            if (!_hugeAsLimit) {
                overflow = token;
                return false;
            }
            v = token.front() == '-' ? -1e308 : 1e308;
        }
        return Put(json(v));
    }
    bool String(const char* text, SizeType length, bool) { return Put(json(std::string(text, length))); }
    bool StartObject() { return Open(json(json::value_t::object)); }
    bool Key(const char* text, SizeType length, bool) {
        auto& object = _open.back()->get_ref<json::object_t&>();
        auto [at, added] = object.emplace(std::string(text, length), nullptr);
        if (!added) {
            duplicate = at->first;
            return false;
        }
        _member = &at->second;
        return true;
    }
    bool EndObject(SizeType) {
        _open.pop_back();
        return true;
    }
    bool StartArray() { return Open(json(json::value_t::array)); }
    bool EndArray(SizeType) {
        _open.pop_back();
        return true;
    }

    std::string duplicate;  // the key given twice, when that stopped the reading
    std::string overflow;   // the number beyond a double's range, when that stopped it

private:
    json* Place(json&& value) {
        if (_open.empty()) {
            _root = std::move(value);
            return &_root;
        }
        json* container = _open.back();
        if (container->is_array()) {
            auto& array = container->get_ref<json::array_t&>();
            array.push_back(std::move(value));
            return &array.back();
        }
        *_member = std::move(value);
        return _member;
    }
    bool Put(json&& value) {
        Place(std::move(value));
        return true;
    }
    // A container's address stays put while it is open: only its own elements are added
    // until it closes.
    bool Open(json&& container) {
        _open.push_back(Place(std::move(container)));
        return true;
    }

    json& _root;
    bool _hugeAsLimit;
    std::vector<json*> _open;
    json* _member = nullptr;
};

// Past this many numbers beyond a double's range a text is refused as a whole.
constexpr int kMaxNumbersBeyondRange = 16;

// Line and column (from 1) of a byte offset, for a syntax error's message.
std::string WhereInText(const std::string& text, std::size_t offset) {
    offset = std::min(offset, text.size());
    std::size_t line = 1, lineStart = 0;
    for (std::size_t i = 0; i < offset; ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    return "line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart + 1);
}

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

bool ParseJsonText(const std::string& text, json& out, JsonProblem& problem, JsonNumbers numbers) {
    // A NUL byte is never JSON, and rapidjson's stream would take it for the text's end.
    if (std::size_t nul = text.find('\0'); nul != std::string::npos) {
        out = json(json::value_t::discarded);
        problem = JsonProblem{"syntax error at " + WhereInText(text, nul) + ": a NUL byte",
                              nul,
                              {},
                              rapidjson::kParseErrorValueInvalid};
        return false;
    }
    // Iterative, so a deeply nested text cannot overflow the stack; numbers handed over as
    // text (above). Strings are checked to be UTF-8 unless the text is all ASCII (every
    // shipped file), where checking each one would find nothing and cost a fifth of a read.
    constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
    const bool hugeAsLimit = numbers == JsonNumbers::BeyondRangeAsLimit;
    // rapidjson refuses a number whose exponent is beyond a double's before handing it
    // over; such a number is written as the limit and the text read again, at most a few
    // times, so reading stays linear.
    std::string edited;
    const std::string* source = &text;
    std::ptrdiff_t shift = 0;  // how much longer the edited text is before where reading stops
    for (int replaced = 0;; ++replaced) {
        out = json();
        DocumentBuilder builder(out, hugeAsLimit);
        rapidjson::Reader reader;
        rapidjson::StringStream stream(source->c_str());
        rapidjson::ParseResult result =
            ascii ? reader.Parse<kFlags>(stream, builder)
                  : reader.Parse<kFlags | rapidjson::kParseValidateEncodingFlag>(stream, builder);
        if (result) return true;
        out = json(json::value_t::discarded);
        if (!builder.duplicate.empty()) {
            problem = JsonProblem{"duplicate key \"" + builder.duplicate + "\"", 0, {}, 0};
            return false;
        }
        std::string overflow = builder.overflow;
        if (result.Code() == rapidjson::kParseErrorNumberTooBig) {
            std::size_t end = source->find_first_not_of("+-0123456789.eE", result.Offset());
            overflow =
                source->substr(result.Offset(), end == std::string::npos ? end : end - result.Offset());
            if (hugeAsLimit && replaced < kMaxNumbersBeyondRange && !overflow.empty()) {
                if (source == &text) source = &(edited = text);
                const std::string limit = overflow.front() == '-' ? "-1e308" : "1e308";
                edited.replace(result.Offset(), overflow.size(), limit);
                shift +=
                    static_cast<std::ptrdiff_t>(limit.size()) - static_cast<std::ptrdiff_t>(overflow.size());
                continue;
            }
        }
        std::string what =
            overflow.empty() ? rapidjson::GetParseError_En(result.Code()) : "number overflow: " + overflow;
        // Said of the text as written: every edit lies before where reading stopped.
        const std::size_t at = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(result.Offset()) - shift);
        problem = JsonProblem{"syntax error at " + WhereInText(text, at) + ": " + what, at, overflow,
                              static_cast<int>(result.Code())};
        return false;
    }
}

}  // namespace engine
