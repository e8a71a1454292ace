/*
 * Keeps the application's process-wide state, which outlives any single world, and forwards
 * quitting to the current world. Hooks run in the order they were added and stay registered
 * afterwards, so they run again for a later world.
 */
#include "engine/core/application.h"

#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {
namespace {

struct AppState {
    std::string productName = "Crown Run";
    std::vector<std::function<void()>> startupHooks;
    std::vector<std::function<void()>> quitHooks;
    Application::UrlOpener opener;
};

// Built on first use, so hooks can be added even during static initialisation.
AppState& State() {
    static AppState state;
    return state;
}

}  // namespace

const std::string& Application::productName() { return State().productName; }
void Application::SetProductName(std::string name) { State().productName = std::move(name); }

void Application::AddStartupHook(std::function<void()> hook) { State().startupHooks.push_back(std::move(hook)); }
void Application::AddQuitHook(std::function<void()> hook) { State().quitHooks.push_back(std::move(hook)); }

void Application::Quit() {
    if (World* w = World::Current()) w->Quit();
}

bool Application::isQuitting() {
    World* w = World::Current();
    return w && w->quitting();
}

void Application::SetUrlOpener(UrlOpener opener) { State().opener = std::move(opener); }

void Application::OpenURL(std::string_view url) {
    if (State().opener) {
        State().opener(std::string(url));
        return;
    }
    Log::Info("Opening URL (no opener installed): " + std::string(url));
}

void Application::RunStartupHooks() {
    // Iterates over a copy: a hook that adds another can't invalidate the loop, and the new one
    // waits for the next run.
    auto hooks = State().startupHooks;
    for (auto& hook : hooks) hook();
}

void Application::RunQuitHooks() {
    auto hooks = State().quitHooks;
    for (auto& hook : hooks) hook();
}

}  // namespace engine
