/*
 * Builds the desktop opener's argument list and provides an opener that records URLs in a
 * world-local list instead of opening them.
 */
#include "engine/platform/url_opener.h"

#include "engine/core/application.h"
#include "engine/core/world_local.h"

namespace engine {
namespace {

constexpr const char* kDesktopOpener = "xdg-open";

std::vector<std::string>& Recorded() {
    static WorldLocal<std::vector<std::string>> urls;
    return *urls;
}

}  // namespace

std::vector<std::string> DesktopOpenerArguments(std::string_view url) {
    // front() needs a non-empty view, so the empty check must come first.
    if (url.empty() || url.front() == '-') return {};
    return {kDesktopOpener, std::string(url)};
}

void InstallRecordingUrlOpener() {
    Recorded().clear();
    Application::SetUrlOpener([](const std::string& url) { Recorded().push_back(url); });
}

const std::vector<std::string>& RecordedUrls() { return Recorded(); }

}  // namespace engine
