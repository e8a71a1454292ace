// URL openers: the platform backends behind Application::OpenURL.
//
// A URL is handed over as data, unchanged: natively the desktop's opener (xdg-open) is
// started directly with the URL as its one argument (never through a shell, so quotes,
// spaces and semicolons mean nothing special); headless, the URL is recorded for tests
// and the simulator; in the browser it opens in a new tab. Opening never waits for the
// opener and never throws; a URL that can't be handed over is logged and dropped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// The argument list the desktop opener is started with: the program, then the URL.
/// Empty for a URL no opener should get (empty, or starting with '-', which the opener
/// would read as an option).
[[nodiscard]] std::vector<std::string> DesktopOpenerArguments(std::string_view url);

/// Installs the platform's opener: xdg-open natively, a new tab in the browser.
void InstallPlatformUrlOpener();

/// Installs the recording opener and forgets what it recorded before.
void InstallRecordingUrlOpener();
/// The URLs the recording opener got, in order.
[[nodiscard]] const std::vector<std::string>& RecordedUrls();

}  // namespace engine
