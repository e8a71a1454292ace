// crownrun: one binary with subcommands (play, sim, shot, check); see --help.
#include <cstdio>
#include <string>
#include <vector>

#include "app/check.h"
#include "app/play.h"
#include "app/shot.h"
#include "app/sim.h"

namespace {

// The text is itself the printf format, so a percent sign added to it must be doubled.
void PrintHelp() {
    std::printf(
        "Usage: crownrun [COMMAND] [OPTIONS]\n"
        "\n"
        "A 3D arcade runner: steer past barrels, saws and hammers, through colour gates\n"
        "and boss fights to the final fight against the King.\n"
        "\n"
        "Commands:\n"
        "  play         play the game in a window (the default; crownrun play --help)\n"
        "  sim          play headless, deterministic for a seed (crownrun sim --help)\n"
        "  shot         pictures of a headless session (crownrun shot --help)\n"
        "  check        validate the content (crownrun check --help)\n"
        "\n"
        "Options:\n"
        "  --help       show this help and exit\n"
        "  --version    show the version and exit\n");
}

}  // namespace

// Picks the subcommand from the first argument and returns its result as the exit status; an
// unknown command gives 2, with the message on stderr.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Has to come before args[0] is read; with no arguments the game simply plays.
    if (args.empty()) return crownrun::PlayCommand({});
    const std::string& first = args[0];
    // The subcommand gets only what follows its name: "sim --help" passes {"--help"} to
    // SimCommand, so the general help below answers only when --help comes first.
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (first == "--help" || first == "-h") {
        PrintHelp();
        return 0;
    }
    if (first == "--version") {
        std::printf("crownrun %s\n", CROWNRUN_VERSION);
        return 0;
    }
    if (first == "play") return crownrun::PlayCommand(rest);
    if (first == "sim") return crownrun::SimCommand(rest);
    if (first == "shot") return crownrun::ShotCommand(rest);
    if (first == "check") return crownrun::CheckCommand(rest);
    std::fprintf(stderr, "crownrun: unknown command '%s' (try --help)\n", first.c_str());
    return 2;
}
