// URL openers: the URL reaches the opener exactly as given, and the desktop opener gets
// it as one argument of its own.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "engine/platform/url_opener.h"

using namespace engine;

namespace {

// Spaces, both kinds of quotes, shell operators and a scheme other than https: text that would be
// split, expanded or run if it passed through a shell command line.
const std::vector<std::string> kAwkwardUrls = {
    "https://example.com/privacy",
    "https://example.com/a page with spaces",
    "https://example.com/?q='quoted'&r=\"double\"",
    "https://example.com/;rm -rf ~;echo $HOME `id` | tee x",
    "market://details?id=com.example.game",
};

TEST(UrlOpener, RecordingOpenerGetsEachUrlUnchanged) {
    InstallRecordingUrlOpener();
    for (const auto& url : kAwkwardUrls) Application::OpenURL(url);
    EXPECT_EQ(RecordedUrls(), kAwkwardUrls);
    InstallRecordingUrlOpener();
    EXPECT_TRUE(RecordedUrls().empty()) << "installing starts a fresh record";
    // Takes the recorder out again, because the opener is set for the whole process.
    Application::SetUrlOpener(nullptr);
}

TEST(UrlOpener, DesktopOpenerGetsTheUrlAsItsOneArgument) {
    for (const auto& url : kAwkwardUrls) {
        auto argv = DesktopOpenerArguments(url);
        // Two entries even for the URL with spaces: the program's name and the URL, unsplit.
        ASSERT_EQ(argv.size(), 2u) << url;
        EXPECT_EQ(argv[0], "xdg-open");
        EXPECT_EQ(argv[1], url);
    }
}

// An empty argument list stands for "run nothing". Text that begins with a dash is refused whole,
// even when an address follows it.
TEST(UrlOpener, NothingThatTheOpenerWouldReadAsAnOptionOrNothingAtAll) {
    EXPECT_TRUE(DesktopOpenerArguments("").empty());
    EXPECT_TRUE(DesktopOpenerArguments("--help").empty());
    EXPECT_TRUE(DesktopOpenerArguments("-x https://example.com").empty());
}

}  // namespace
