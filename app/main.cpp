// crownrun: one binary with subcommands. For now it answers --help and --version.
#include <cstdio>
#include <cstring>
#include <string>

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
        "\n"
        "Options:\n"
        "  --help       show this help and exit\n"
        "  --version    show the version and exit\n");
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            PrintHelp();
            return 0;
        }
        if (arg == "--version") {
            std::printf("crownrun %s\n", CROWNRUN_VERSION);
            return 0;
        }
        if (arg == "play" && i == 1) {
            // The level content and the window arrive with later work; say so plainly.
            std::printf("crownrun %s: the engine is in place; the playable levels are not built yet.\n", CROWNRUN_VERSION);
            return 0;
        }
        std::fprintf(stderr, "crownrun: unknown argument '%s' (try --help)\n", argv[i]);
        return 2;
    }
    PrintHelp();
    return 0;
}
