// Desktop opener: posix_spawnp of xdg-open with the URL as one argument. No shell, no
// system(). The child is reaped by a detached thread so none is left a zombie.
#include <cerrno>
#include <cstring>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/platform/url_opener.h"

extern char** environ;

namespace engine {
namespace {

void OpenWithDesktop(const std::string& url) {
    std::vector<std::string> arguments = DesktopOpenerArguments(url);
    if (arguments.empty()) {
        Log::Warning("Can't open the URL '" + url + "': it is empty or starts with '-'");
        return;
    }
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    int rc = posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        Log::Warning("Can't open the URL '" + url + "': " + argv[0] + " did not start (" + std::strerror(rc) +
                     ")");
        return;
    }
    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

}  // namespace

void InstallPlatformUrlOpener() { Application::SetUrlOpener(OpenWithDesktop); }

}  // namespace engine
