// Browser opener: window.open in a new tab. The URL crosses into JavaScript as a string
// argument, never as code.
#include <emscripten.h>

#include "engine/core/application.h"
#include "engine/platform/url_opener.h"

// clang-format off
EM_JS(void, crownrun_open_url, (const char* url), {
    if (typeof window !== "undefined" && window.open) window.open(UTF8ToString(url), "_blank", "noopener");
});
// clang-format on

namespace engine {

void InstallPlatformUrlOpener() {
    Application::SetUrlOpener([](const std::string& url) {
        if (!url.empty()) crownrun_open_url(url.c_str());
    });
}

}  // namespace engine
