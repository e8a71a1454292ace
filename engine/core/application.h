// Application: the product name, quitting, the start-up hooks and opening links.
// Start-up hooks run once per world, after the first scene's objects have been created
// and awoken. Quitting calls OnApplicationQuit on every live behaviour, then the quit
// hooks. Opening a URL goes through the installed platform opener (native: the desktop's
// opener started directly, headless: recorded, web: a new tab).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

class Application {
public:
    [[nodiscard]] static const std::string& productName();
    static void SetProductName(std::string name);

    /// Registered once per process (by a layer's RegisterTypes); run once per world.
    static void AddStartupHook(std::function<void()> hook);
    static void AddQuitHook(std::function<void()> hook);
    /// Runs the quit sequence on the current world.
    static void Quit();
    [[nodiscard]] static bool isQuitting();

    using UrlOpener = std::function<void(const std::string& url)>;
    static void SetUrlOpener(UrlOpener opener);
    static void OpenURL(std::string_view url);

    // Used by World.
    static void RunStartupHooks();
    static void RunQuitHooks();
};

}  // namespace engine
