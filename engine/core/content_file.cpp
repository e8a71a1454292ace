#include "engine/core/content_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
// Natively, rapidjson skips whitespace (half of a pretty-printed content file) 16 bytes at
// a time; the web build has no SSE2 and reads byte by byte.
#if defined(__SSE2__)
#define RAPIDJSON_SSE2
#endif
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

// A decimal of at most 19 digits whose digits, read as a whole number, are below 2^53, and
// whose power of ten is at most 22 either way: read as that number times or divided by
// the power, both exact doubles, so one correctly rounded operation gives the double
// nearest the decimal, which is what strtod gives. False for any other (and for a text
// that is not such a number), which strtod then reads.
bool ShortDecimal(const char* p, const char* end, double& out) {
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    std::uint64_t digits = 0;
    int count = 0, scale = 0;
    auto isDigit = [&] { return p < end && *p >= '0' && *p <= '9'; };
    for (; isDigit(); ++p, ++count) digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    if (p < end && *p == '.') {
        ++p;
        for (; isDigit(); ++p, ++count, --scale) digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    }
    if (count == 0 || count > 19) return false;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool down = p < end && *p == '-';
        if (p < end && (*p == '-' || *p == '+')) ++p;
        int exponent = 0, exponentDigits = 0;
        for (; isDigit() && exponentDigits < 4; ++p, ++exponentDigits) exponent = exponent * 10 + (*p - '0');
        if (exponentDigits == 0) return false;
        scale += down ? -exponent : exponent;
    }
    if (p != end || digits > (std::uint64_t{1} << 53) || scale < -22 || scale > 22) return false;
    const auto value = static_cast<double>(digits);
    out = scale >= 0 ? value * kPowersOfTen[scale] : value / kPowersOfTen[-scale];
    if (negative) out = -out;
    return true;
}

// Builds the document from rapidjson's reader, which reads text several times faster
// than nlohmann::json's own parser, into the nlohmann::json every content reader takes
// (or from nlohmann::json's parser, for a text nested too deep for rapidjson's).
// Numbers arrive as their text and are read as nlohmann::json reads them (a whole number
// without a sign as unsigned, with one as signed, one that fits neither, or has a
// fraction or exponent, with strtod), so a document is the same value whichever parser
// made it. This is the one place a key given twice in one object is found: inserting it
// finds the first.
class DocumentBuilder {
public:
    using Ch = char;
    using SizeType = rapidjson::SizeType;

    DocumentBuilder(json& out, bool hugeNumbersAsLimit, std::size_t maxNesting)
        : _root(out), _hugeAsLimit(hugeNumbersAsLimit), _maxNesting(maxNesting) {}

    bool Null() { return Put(json(nullptr)); }
    bool Bool(bool v) { return Put(json(v)); }
    // Only RawNumber is called (numbers are read as text); these complete the handler.
    bool Int(int v) { return Put(json(v)); }
    bool Uint(unsigned v) { return Put(json(v)); }
    bool Int64(std::int64_t v) { return Put(json(v)); }
    bool Uint64(std::uint64_t v) { return Put(json(v)); }
    bool Double(double v) { return Put(json(v)); }
    bool RawNumber(const char* text, SizeType length, bool) {
        const char* const end = text + length;
        // A whole number that fits its kind is read here, digit by digit, as strtoll and
        // strtoull would read it (the reader has checked the grammar: an optional minus and
        // digits); a fraction, an exponent or a number too large goes to strtod.
        if (std::find_if(text, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == end) {
            const bool negative = *text == '-';
            std::uint64_t v = 0;
            bool fits = true;
            for (const char* p = text + (negative ? 1 : 0); p < end; ++p) {
                const auto digit = static_cast<std::uint64_t>(*p - '0');
                if (v > (UINT64_MAX - digit) / 10) {
                    fits = false;
                    break;
                }
                v = v * 10 + digit;
            }
            constexpr std::uint64_t kMostNegative = std::uint64_t{1} << 63;  // -INT64_MIN
            if (fits && !negative) return Put(json(static_cast<json::number_unsigned_t>(v)));
            if (fits && v <= kMostNegative)
                return Put(json(static_cast<json::number_integer_t>(static_cast<std::int64_t>(0 - v))));
        }
        if (double quick; ShortDecimal(text, end, quick)) return Put(json(quick));
        // strtod wants the number on its own: it lies in the text, followed by more.
        char shortCopy[64];
        std::string longCopy;
        const char* number = shortCopy;
        if (length < sizeof shortCopy) {
            std::memcpy(shortCopy, text, length);
            shortCopy[length] = '\0';
        } else {
            longCopy.assign(text, length);
            number = longCopy.c_str();
        }
        double v = std::strtod(number, nullptr);
        if (!std::isfinite(v)) {
            if (!_hugeAsLimit) {
                overflow.assign(text, length);
                return false;
            }
            v = *text == '-' ? -1e308 : 1e308;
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
    bool StartArray() {
        // Most lists in content are vectors and colours: room for four spares the regrowth
        // from one to two to four.
        json list(json::value_t::array);
        list.get_ref<json::array_t&>().reserve(4);
        return Open(std::move(list));
    }
    bool EndArray(SizeType) {
        _open.pop_back();
        return true;
    }

    std::string duplicate;  // the key given twice, when that stopped the reading
    std::string overflow;   // the number beyond a double's range, when that stopped it
    bool tooDeep = false;   // lists and objects nested deeper than it was made for stopped it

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
        if (_open.size() == _maxNesting) {
            tooDeep = true;
            return false;
        }
        _open.push_back(Place(std::move(container)));
        return true;
    }

    json& _root;
    bool _hugeAsLimit;
    std::size_t _maxNesting;
    std::vector<json*> _open;
    json* _member = nullptr;
};

// Past this many numbers beyond a double's range a text is refused as a whole.
constexpr int kMaxNumbersBeyondRange = 16;

// Texts nested deeper than this are read by a parser without recursion: rapidjson's
// reader recurses once a level (its iterative mode does pointer arithmetic on a null
// stack, which the sanitizer builds refuse), so its builder stops it at this depth and
// the text is read again by nlohmann::json's parser. No content file comes near it.
constexpr std::size_t kMaxNestingByRecursion = 256;

// True when no byte of `text` has its high bit set, eight bytes at a time.
bool AllAscii(const std::string& text) {
    std::uint64_t seen = 0;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        seen |= word;
    }
    for (; i < text.size(); ++i) seen |= static_cast<unsigned char>(text[i]);
    return (seen & 0x8080808080808080ull) == 0;
}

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

// nlohmann::json's events handed to the same builder, for a text nested too deep for
// rapidjson's recursion (its own parser keeps a stack of its own).
class NlohmannEvents {
public:
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    explicit NlohmannEvents(DocumentBuilder& builder) : _to(builder) {}

    bool null() { return _to.Null(); }
    bool boolean(bool v) { return _to.Bool(v); }
    bool number_integer(number_integer_t v) { return _to.Int64(v); }
    bool number_unsigned(number_unsigned_t v) { return _to.Uint64(v); }
    bool number_float(number_float_t v, const string_t&) { return _to.Double(v); }
    bool string(string_t& v) {
        return _to.String(v.data(), static_cast<rapidjson::SizeType>(v.size()), true);
    }
    bool binary(binary_t&) { return false; }
    bool start_object(std::size_t) { return _to.StartObject(); }
    bool key(string_t& k) { return _to.Key(k.data(), static_cast<rapidjson::SizeType>(k.size()), true); }
    bool end_object() { return _to.EndObject(0); }
    bool start_array(std::size_t) { return _to.StartArray(); }
    bool end_array() { return _to.EndArray(0); }
    template <class Exception>
    bool parse_error(std::size_t at, const std::string& lastToken, const Exception& ex) {
        position = at;
        token = lastToken;
        id = ex.id;
        message = ex.what();
        return false;
    }

    std::size_t position = 0;
    std::string token, message;
    int id = 0;

private:
    DocumentBuilder& _to;
};

// Where and why a reading stopped.
struct Stop {
    bool done = false;         // the whole text was read
    std::size_t at = 0;        // the byte where it stopped (where the number starts, for one)
    std::string message;       // the reader's own words
    int id = 0;                // the reader's kind of error
    bool beyondRange = false;  // stopped at a number beyond a double's range...
    std::string number;        // ...this one
};

// NULs after a text that rapidjson reads in place (see ReadShallow).
constexpr std::size_t kPadding = 16;

// By rapidjson's reader, in place (strings and numbers are handed over where they lie, in
// a copy of the text) and by recursion, which the builder stops past
// kMaxNestingByRecursion levels.
Stop ReadShallow(const std::string& text, bool ascii, DocumentBuilder& builder) {
    // NULs past the end: checking a broken UTF-8 sequence at the very end takes its
    // continuation bytes before it looks at them, one past the terminator; and skipping
    // whitespace 16 bytes at a time reads the whole aligned block that holds the
    // terminator.
    std::string buffer;
    buffer.reserve(text.size() + kPadding);
    buffer.append(text).append(kPadding, '\0');
    rapidjson::Reader reader;
    rapidjson::InsituStringStream stream(buffer.data());
    constexpr unsigned kFlags = rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag;
    // Strings are checked to be UTF-8 unless the text is all ASCII (every shipped file),
    // where checking each one would find nothing and cost a fifth of a read.
    rapidjson::ParseResult result =
        ascii ? reader.Parse<kFlags>(stream, builder)
              : reader.Parse<kFlags | rapidjson::kParseValidateEncodingFlag>(stream, builder);
    Stop stop;
    stop.done = !result.IsError();
    if (stop.done) return stop;
    stop.at = result.Offset();
    stop.message = rapidjson::GetParseError_En(result.Code());
    stop.id = static_cast<int>(result.Code());
    if (result.Code() == rapidjson::kParseErrorNumberTooBig) {
        stop.beyondRange = true;
        std::size_t end = text.find_first_not_of("+-0123456789.eE", stop.at);
        stop.number = text.substr(stop.at, end == std::string::npos ? end : end - stop.at);
    }
    return stop;
}

// By nlohmann::json's parser: slower, but with no recursion.
Stop ReadDeep(const std::string& text, DocumentBuilder& builder) {
    NlohmannEvents events(builder);
    Stop stop;
    stop.done = json::sax_parse(text, &events);
    if (stop.done) return stop;
    stop.at = events.position;
    stop.message = events.message;
    stop.id = events.id != 0 ? events.id : rapidjson::kParseErrorTermination;
    constexpr int kNumberOverflow = 406;  // nlohmann::json's id for a number beyond a double's
    if (events.id == kNumberOverflow && events.position >= events.token.size()) {
        stop.beyondRange = true;
        stop.number = events.token;
        stop.at = events.position - events.token.size();
    }
    return stop;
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
    // Read straight into the text, asking for a byte more than the file holds: a regular
    // file that gives all it said it holds and less than asked has ended, so one read is
    // enough for a file that does not grow.
    const std::size_t expected = static_cast<std::size_t>(info.st_size);
    text.assign(std::min(expected + 1, limit + 1), '\0');
    std::size_t size = 0;
    while (true) {
        if (size == text.size()) text.resize(std::min(text.size() * 2, limit + 1));
        const std::size_t room = text.size() - size;
        ssize_t got = ::read(fd, text.data() + size, room);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = std::string("can't be read (") + std::strerror(errno) + ")";
            return false;
        }
        size += static_cast<std::size_t>(got);
        // A file that grows while it is read is held to the same limit.
        if (size > limit) {
            error = "is more than the " + std::to_string(limit) + " bytes a file may have";
            return false;
        }
        if (got == 0 || (static_cast<std::size_t>(got) < room && size >= expected)) break;
    }
    text.resize(size);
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
    bool deep = false;
    const bool ascii = AllAscii(text);
    const bool hugeAsLimit = numbers == JsonNumbers::BeyondRangeAsLimit;
    // A reader that stops at a number beyond a double's range has it written as the limit
    // and the text read again, at most a few times, so reading stays linear.
    std::string edited;
    const std::string* source = &text;
    std::ptrdiff_t shift = 0;  // how much longer the edited text is before where reading stops
    for (int replaced = 0;;) {
        out = json();
        DocumentBuilder builder(out, hugeAsLimit, deep ? SIZE_MAX : kMaxNestingByRecursion);
        Stop stop = deep ? ReadDeep(*source, builder) : ReadShallow(*source, ascii, builder);
        if (stop.done) return true;
        out = json(json::value_t::discarded);
        if (builder.tooDeep) {
            deep = true;
            continue;
        }
        if (!builder.duplicate.empty()) {
            problem = JsonProblem{"duplicate key \"" + builder.duplicate + "\"", 0, {}, 0};
            return false;
        }
        if (!builder.overflow.empty()) stop.number = builder.overflow;
        if (stop.beyondRange && hugeAsLimit && replaced < kMaxNumbersBeyondRange && !stop.number.empty()) {
            if (source == &text) source = &(edited = text);
            const std::string limit = stop.number.front() == '-' ? "-1e308" : "1e308";
            edited.replace(stop.at, stop.number.size(), limit);
            shift +=
                static_cast<std::ptrdiff_t>(limit.size()) - static_cast<std::ptrdiff_t>(stop.number.size());
            ++replaced;
            continue;
        }
        std::string what = stop.number.empty() ? stop.message : "number overflow: " + stop.number;
        // Said of the text as written: every edit lies before where reading stopped.
        const std::size_t at = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(stop.at) - shift);
        problem =
            JsonProblem{"syntax error at " + WhereInText(text, at) + ": " + what, at, stop.number, stop.id};
        return false;
    }
}

}  // namespace engine
