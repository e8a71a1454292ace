// crownrun: one binary with subcommands (play, sim, check); see --help.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/check.h"
#include "app/sim.h"

namespace {

void PrintHelp() {
    std::printf(
        "Usage: crownrun [COMMAND] [OPTIONS]\n"
        "\n"
        "A 3D arcade runner: steer past barrels, saws and hammers, through colour gates\n"
        "and boss fights to the final fight against the King.\n"
        "\n"
        "Commands:\n"
        "  play         play the game (the default)\n"
        "  sim          play headless, deterministic for a seed (crownrun sim --help)\n"
        "  check        validate the content (crownrun check --help)\n"
        "\n"
        "Options:\n"
        "  --help       show this help and exit\n"
        "  --version    show the version and exit\n");
}

int Play(const std::vector<std::string>& args) {
    std::string content = "content";
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--content") content = args[i + 1];
    std::error_code ec;
    if (!std::filesystem::is_regular_file(content + "/scenes/Main.json", ec)) {
        std::printf("crownrun %s: the engine is in place; the playable levels are not built yet.\n", CROWNRUN_VERSION);
        return 0;
    }
    // The window arrives with the renderer; until then a run is played headless.
    std::printf("crownrun: no window in this build; playing a run headless with the autopilot.\n");
    std::vector<std::string> simArgs = {"--bot"};
    simArgs.insert(simArgs.end(), args.begin(), args.end());
    return crownrun::SimCommand(simArgs);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Play({});
    const std::string& first = args[0];
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (first == "--help" || first == "-h") {
        PrintHelp();
        return 0;
    }
    if (first == "--version") {
        std::printf("crownrun %s\n", CROWNRUN_VERSION);
        return 0;
    }
    if (first == "play") return Play(rest);
    if (first == "sim") return crownrun::SimCommand(rest);
    if (first == "check") return crownrun::CheckCommand(rest);
    std::fprintf(stderr, "crownrun: unknown command '%s' (try --help)\n", first.c_str());
    return 2;
}
