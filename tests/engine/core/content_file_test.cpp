// Content and input files: only regular files within the limit are read, and a key
// given twice in one object is an error while the same key in different objects is not.
#include "engine/core/content_file.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(ParseJsonText, AKeyTwiceInOneObjectIsAnErrorNamingItAndNowhereElse) {
    struct Case {
        const char* text;
        const char* duplicate;  // "" when the text is good
    };
    const Case cases[] = {
        {R"({"a": 1, "b": 2})", ""},
        {R"([{"a": 1}, {"a": 2}])", ""},
        {R"({"a": {"a": {"a": 1}}, "b": [{"a": 1, "b": 2}, {"a": 3}]})", ""},
        {R"({"a": 1, "a": 2})", "a"},
        {R"({"list": [{"x": 1}, {"x": 2, "y": 3, "x": 4}]})", "x"},
        {R"({"o": {"deep": {"k": 1, "k": 1}}})", "k"},
        {R"({"o": {"a": 1}, "o": {"b": 2}})", "o"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        nlohmann::json doc;
        engine::JsonProblem problem;
        bool good = engine::ParseJsonText(c.text, doc, problem);
        EXPECT_EQ(good, std::string(c.duplicate).empty());
        if (good)
            EXPECT_EQ(doc, nlohmann::json::parse(c.text));
        else
            EXPECT_EQ(problem.message, "duplicate key \"" + std::string(c.duplicate) + "\"");
    }
    nlohmann::json doc;
    engine::JsonProblem problem;
    EXPECT_FALSE(engine::ParseJsonText("{\"a\": ", doc, problem));
    EXPECT_NE(problem.id, 0);
    EXPECT_NE(problem.message.find("syntax error"), std::string::npos) << problem.message;
}

// The same value, and the same kind of number at every place (nlohmann::json's == calls
// 1, 1u and 1.0 equal, but a whole-number field refuses 1.0 and a layer reads -0 and 0 alike
// only as whole numbers).
void ExpectSameDocument(const nlohmann::json& got, const nlohmann::json& want, const std::string& where) {
    ASSERT_EQ(got.type(), want.type()) << where;
    if (got.is_object()) {
        ASSERT_EQ(got.size(), want.size()) << where;
        for (auto it = want.begin(); it != want.end(); ++it) {
            ASSERT_TRUE(got.contains(it.key())) << where << "/" << it.key();
            ExpectSameDocument(got[it.key()], it.value(), where + "/" + it.key());
        }
    } else if (got.is_array()) {
        ASSERT_EQ(got.size(), want.size()) << where;
        for (std::size_t i = 0; i < got.size(); ++i)
            ExpectSameDocument(got[i], want[i], where + "/" + std::to_string(i));
    } else if (got.is_number_float()) {
        // Bit for bit: a scene's numbers must not move in the last place.
        double a = got.get<double>(), b = want.get<double>();
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << where << ": " << a << " vs " << b;
    } else {
        EXPECT_EQ(got, want) << where;
    }
}

TEST(ParseJsonText, ReadsEveryValueAsNlohmannJsonDoes) {
    const char* texts[] = {
        R"({"u": 0, "big": 18446744073709551615, "beyondUnsigned": 18446744073709551616})",
        R"({"neg": -1, "negZero": -0, "least": -9223372036854775808, "beyondSigned": -9223372036854775809})",
        R"([0.1, 1.0, -0.0, 1e2, 1E-2, 2.5e+3, 0.30000000000000004, 123456789.123456789, 1e-320, 4.9e-324])",
        R"([1.7976931348623157e308, 3.4028234663852886e38, 0.1000000000000000055511151231257827])",
        // Numbers packed against what follows them, and one longer than most.
        R"([1.5,-2.25e1,3,-4,{"k":0.5}])",
        "[3.14159265358979323846264338327950288419716939937510582097494459230781640628620899,1]",
        R"({"s": "plain", "esc": "a\"b\\c\/d\b\f\n\r\t", "u": "\u00e9\u4e2d\ud83d\ude00", "utf8": "é中😀"})",
        R"({"t": true, "f": false, "n": null, "e": {}, "a": [], "nested": [[{"k": [null]}]]})",
        " \n\t\r [1, {\"a\": \"b\"}] \n",
        R"("just a text")",
        "42",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        nlohmann::json doc;
        engine::JsonProblem problem;
        ASSERT_TRUE(engine::ParseJsonText(text, doc, problem)) << problem.message;
        ExpectSameDocument(doc, nlohmann::json::parse(text), "");
    }
}

TEST(ParseJsonText, RefusesWhatIsNotJsonWithASyntaxErrorSayingWhere) {
    struct Case {
        std::string text;
        const char* where;  // "line L, column C"
    };
    const Case cases[] = {
        {"", "line 1, column 1"},
        {"{\"a\": 1,}", "line 1, column 9"},
        {"{\"a\": 1}\n{}", "line 2, column 1"},
        {"[1, 2", "line 1, column 6"},
        {"{\n  \"a\": 01\n}", "line 2, column 9"},
        {"{\"a\": tru}", "line 1, column 10"},
        {"// note\n{}", "line 1, column 1"},
        {"{\"a\": \"\x01\"}", "line 1, column 8"},
        {std::string("{\"a\": 1}\0{\"b\": 2}", 17), "line 1, column 9"},
        {"{\"a\": \"\xc3\x28\"}", "line 1, column 8"},      // a broken two-byte sequence
        {"{\"a\": \"\xed\xa0\x80\"}", "line 1, column 8"},  // a surrogate written as UTF-8
        {"[\"\\ud800\"]", "line 1, column 3"},              // a lone surrogate escaped
        {"[\"\xf0", "line 1, column 3"},  // a four-byte sequence cut off by the end of the text
        {"\"\xed", "line 1, column 2"},
        {"[1e999]", "line 1, column 2"},
        {"[" + std::string(400, '9') + "]", "line 1, column 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        nlohmann::json doc;
        engine::JsonProblem problem;
        EXPECT_FALSE(engine::ParseJsonText(c.text, doc, problem));
        EXPECT_TRUE(doc.is_discarded());
        EXPECT_NE(problem.id, 0);
        EXPECT_EQ(problem.message.rfind("syntax error at " + std::string(c.where) + ": ", 0), 0u)
            << problem.message;
    }
}

// Decimals short enough for the quick reading and just past it (20 digits, a value of
// 2^53 and above, powers of ten beyond 22), each read to the same bits as strtod reads it.
TEST(ParseJsonText, EveryDecimalReadsToTheDoubleStrtodGives) {
    std::uint64_t state = 12345;
    auto next = [&] { return state = state * 6364136223846793005ull + 1442695040888963407ull; };
    std::string text = "[";
    std::vector<std::string> numbers;
    for (int digits = 1; digits <= 21; ++digits)
        for (int exponent = -26; exponent <= 26; exponent += 2)
            for (int variant = 0; variant < 6; ++variant) {
                std::string mantissa;
                for (int d = 0; d < digits; ++d) mantissa += static_cast<char>('0' + (next() >> 33) % 10);
                if (variant == 1) mantissa = "9007199254740993";  // 2^53 + 1: no longer exact
                std::size_t point = (next() >> 33) % (mantissa.size() + 1);
                std::string number = (variant % 2 ? "-" : "") + mantissa.substr(0, point);
                if (point == 0) number += "0";
                if (point < mantissa.size()) number += "." + mantissa.substr(point);
                if (variant >= 2) number += (variant == 3 ? "E" : "e") + std::to_string(exponent);
                // JSON wants no leading zeros before other digits.
                std::size_t first = number[0] == '-' ? 1 : 0;
                while (number.size() > first + 1 && number[first] == '0' &&
                       std::isdigit(static_cast<unsigned char>(number[first + 1])))
                    number.erase(first, 1);
                numbers.push_back(number);
                text += (numbers.size() > 1 ? "," : "") + number;
            }
    text += "]";
    nlohmann::json doc;
    engine::JsonProblem problem;
    ASSERT_TRUE(engine::ParseJsonText(text, doc, problem)) << problem.message;
    ASSERT_EQ(doc.size(), numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const double want = std::strtod(numbers[i].c_str(), nullptr);
        const double got = doc[i].get<double>();
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << numbers[i] << " read as " << got;
    }
}

TEST(ParseJsonText, NumbersBeyondADoublesRangeReadAsTheLimitOnlyWhenAsked) {
    std::string sixteen = "[", seventeen;
    for (int i = 0; i < 16; ++i) sixteen += (i % 2 ? "-1e999, " : std::string(320, '9') + ", ");
    seventeen = sixteen + "1e400]";
    sixteen += "2]";
    nlohmann::json doc;
    engine::JsonProblem problem;
    ASSERT_TRUE(engine::ParseJsonText(sixteen, doc, problem, engine::JsonNumbers::BeyondRangeAsLimit))
        << problem.message;
    ASSERT_EQ(doc.size(), 17u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(doc[i].get<double>(), i % 2 ? -1e308 : 1e308) << i;
    EXPECT_EQ(doc[16], 2);
    EXPECT_FALSE(engine::ParseJsonText(sixteen, doc, problem));
    EXPECT_NE(problem.message.find("number overflow"), std::string::npos) << problem.message;
    // Past sixteen the text is refused whole, so a file of such numbers costs no more than
    // a few reads.
    EXPECT_FALSE(engine::ParseJsonText(seventeen, doc, problem, engine::JsonNumbers::BeyondRangeAsLimit));
    EXPECT_EQ(problem.message, "syntax error at line 1, column " + std::to_string(seventeen.size() - 5) +
                                   ": number overflow: 1e400");
}

TEST(ParseJsonText, TextsOfAnyNestingAreReadAlikeAndTheirFaultsFoundAlike) {
    auto nested = [](int depth, const std::string& inside) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += i % 2 ? "{\"k\": " : "[";
        text += inside;
        for (int i = depth - 1; i >= 0; --i) text += i % 2 ? "}" : "]";
        return text;
    };
    // Shallow texts and deep ones are read by different means; brackets inside strings
    // (escaped quotes among them) are not nesting.
    for (int depth : {10, 256, 257, 100000}) {
        SCOPED_TRACE(depth);
        nlohmann::json doc;
        engine::JsonProblem problem;
        ASSERT_TRUE(engine::ParseJsonText(nested(depth, R"(["[[{{\"[[", 7, -7, 0.5])"), doc, problem))
            << problem.message;
        const nlohmann::json* at = &doc;
        for (int level = 0; level < depth; ++level) at = level % 2 ? &(*at)["k"] : &(*at)[0];
        ExpectSameDocument(*at, nlohmann::json::parse(R"(["[[{{\"[[", 7, -7, 0.5])"), "");

        EXPECT_FALSE(engine::ParseJsonText(nested(depth, R"({"a": 1, "a": 2})"), doc, problem));
        EXPECT_EQ(problem.message, "duplicate key \"a\"");

        const std::string broken = nested(depth, "[1,]");
        EXPECT_FALSE(engine::ParseJsonText(broken, doc, problem));
        EXPECT_TRUE(doc.is_discarded());
        EXPECT_EQ(problem.message.rfind("syntax error at line 1, column ", 0), 0u) << problem.message;
        EXPECT_NE(problem.id, 0);

        ASSERT_TRUE(engine::ParseJsonText(nested(depth, "[1e999, 2]"), doc, problem,
                                          engine::JsonNumbers::BeyondRangeAsLimit))
            << problem.message;
        at = &doc;
        for (int level = 0; level < depth; ++level) at = level % 2 ? &(*at)["k"] : &(*at)[0];
        EXPECT_EQ(*at, nlohmann::json::parse("[1e308, 2]"));
        const std::string huge = nested(depth, "[1e999, 2]");
        EXPECT_FALSE(engine::ParseJsonText(huge, doc, problem));
        EXPECT_EQ(problem.message, "syntax error at line 1, column " +
                                       std::to_string(huge.find("1e999") + 1) + ": number overflow: 1e999");
    }
}

// A file is read in one call when it gives what it said it holds; one that says it holds
// nothing (as the kernel's own files do) or more than one read gives is read to its end.
TEST(ReadFileText, AFileIsReadToItsEndWhateverSizeItClaims) {
    std::string text, error;
    ASSERT_TRUE(engine::ReadFileText("/proc/self/status", text, error)) << error;
    EXPECT_EQ(text.rfind("Name:", 0), 0u) << text.substr(0, 40);
    EXPECT_NE(text.find("\nVmRSS:"), std::string::npos) << "the whole file, not its first bytes";

    fs::path big = fs::path(testing::TempDir()) / ("content_file_big_" + std::to_string(::getpid()));
    std::string written;
    for (int i = 0; written.size() < 300000; ++i) written += std::to_string(i) + ",";
    std::ofstream(big) << written;
    ASSERT_TRUE(engine::ReadFileText(big.string(), text, error)) << error;
    EXPECT_EQ(text, written);
    fs::remove(big);
}

TEST(ReadFileText, OnlyARegularFileWithinTheLimitIsRead) {
    fs::path dir = fs::path(testing::TempDir()) / ("content_file_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "small.json") << "{\"a\": 1}";
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    struct Case {
        std::string file;
        std::size_t limit;
        const char* said;  // "" when it is read
    };
    const Case cases[] = {
        {(dir / "small.json").string(), 64, ""}, {(dir / "small.json").string(), 4, "more than the 4"},
        {dir.string(), 64, "is a folder"},       {(dir / "fifo").string(), 64, "not a regular file"},
        {"/dev/zero", 64, "not a regular file"}, {(dir / "missing.json").string(), 64, "can't be opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string text, error;
        bool read = engine::ReadFileText(c.file, text, error, c.limit);
        EXPECT_EQ(read, std::string(c.said).empty());
        if (read)
            EXPECT_EQ(text, "{\"a\": 1}");
        else
            EXPECT_NE(error.find(c.said), std::string::npos) << error;
    }
    fs::remove_all(dir);
}

}  // namespace
