// Content and input files: only regular files within the limit are read, and a key
// given twice in one object is an error while the same key in different objects is not.
#include "engine/core/content_file.h"

#include <filesystem>
#include <fstream>
#include <string>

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
