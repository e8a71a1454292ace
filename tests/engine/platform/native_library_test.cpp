// Libraries loaded when a command needs them: a missing one or a missing function is
// named in the error; a headless run never loads the window, GL or sound libraries, a
// picture loads what it draws with, and a command whose library is broken says which
// and goes on as it can.
#include "engine/platform/native_library.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(NativeLibrary, AMissingLibraryOrFunctionIsNamedInTheError) {
    std::string error;
    EXPECT_EQ(engine::OpenNativeLibrary("libcrownrun-nonexistent.so.0", error), nullptr);
    EXPECT_NE(error.find("libcrownrun-nonexistent.so.0 can't be loaded"), std::string::npos) << error;

    error.clear();
    void* c = engine::OpenNativeLibrary("libc.so.6", error);
    ASSERT_NE(c, nullptr) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(engine::FindNativeSymbol(c, "libc.so.6", "crownrun_nonexistent_function", error), nullptr);
    EXPECT_EQ(error, "libc.so.6 has no crownrun_nonexistent_function");

    std::size_t (*length)(const char*) = nullptr;
    ASSERT_TRUE(engine::FindNativeFunction(c, "libc.so.6", "strlen", length, error));
    EXPECT_EQ(length("crown"), 5u);
}

// The libraries a `crownrun` process loaded, as the dynamic loader reports them.
std::string LoadedLibraries(const std::string& arguments) {
    const fs::path log =
        fs::temp_directory_path() / ("crownrun-libraries-" + std::to_string(::getpid()) + ".txt");
    const std::string command =
        "LD_DEBUG=files " + std::string(CROWNRUN_BINARY) + " " + arguments + " >/dev/null 2>" + log.string();
    EXPECT_NE(std::system(command.c_str()), -1);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    fs::remove(log);
    return text.str();
}

// What a session on memory stores never needs: the window system, GL, sound, SQLite.
constexpr const char* kUnneededLibraries[] = {"libGLESv2.so", "libEGL.so", "libglfw.so",
                                              "libopenal.so", "libX11.so", "libsqlite3.so"};

TEST(NativeLibrary, AHeadlessRunLoadsNoWindowGlSoundOrStorageLibrary) {
    const std::string content = std::string("--content ") + CROWNRUN_CONTENT_DIR;
    const std::string sim = LoadedLibraries("sim " + content + " --fresh --bot --seconds 2");
    ASSERT_NE(sim.find("file=libc.so"), std::string::npos) << "the loader reports what it loads";
    // The C++ runtime is linked in: the shared one would map a megabyte of which a run uses
    // little (sanitizer builds keep it, as their runtimes load it).
    if (CROWNRUN_STATIC_CXX_RUNTIME) {
        EXPECT_EQ(sim.find("file=libstdc++.so"), std::string::npos) << sim;
    }
    for (const char* library : kUnneededLibraries)
        EXPECT_EQ(sim.find(std::string("file=") + library), std::string::npos) << library << " in\n" << sim;

    // A picture needs EGL and GL, loaded when its surface opens (even where none opens).
    const fs::path picture =
        fs::temp_directory_path() / ("crownrun-libraries-" + std::to_string(::getpid()) + ".png");
    const std::string shot =
        LoadedLibraries("shot " + content + " --fresh --at 0 --size 54x96 --out " + picture.string());
    fs::remove(picture);
    EXPECT_NE(shot.find("file=libEGL.so.1"), std::string::npos) << shot;
    EXPECT_NE(shot.find("file=libGLESv2.so.2"), std::string::npos) << shot;
    EXPECT_EQ(shot.find("file=libopenal.so"), std::string::npos) << "a picture makes no sound";
}

struct Outcome {
    int status = -1;
    std::string output;
};

// Runs `crownrun ARGUMENTS` with a broken copy of `library` ahead of the system's.
Outcome RunWithBrokenLibrary(const std::string& library, const std::string& environment,
                             const std::string& arguments) {
    const fs::path folder = fs::temp_directory_path() / ("crownrun-broken-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / library) << "not a library\n";
    const fs::path log = folder / "output.txt";
    const std::string command = "LD_LIBRARY_PATH=" + folder.string() + " " + environment + " " +
                                CROWNRUN_BINARY + " " + arguments + " >" + log.string() + " 2>&1";
    const int status = std::system(command.c_str());
    Outcome o;
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    o.output = text.str();
    fs::remove_all(folder);
    return o;
}

TEST(NativeLibrary, ACommandWhoseLibraryIsBrokenSaysWhichAndGoesOnAsItCan) {
    const std::string content = std::string(" --content ") + CROWNRUN_CONTENT_DIR;
    const std::string picture =
        (fs::temp_directory_path() / ("crownrun-broken-" + std::to_string(::getpid()) + ".png")).string();
    struct Case {
        const char* library;
        const char* environment;
        std::string arguments;
        int status;
        const char* says;
    } cases[] = {
        // No picture without EGL or GL: the documented status 4.
        {"libEGL.so.1", "", "shot --fresh --at 0 --size 54x96 --out " + picture + content, 4,
         "crownrun shot: nothing to draw with: EGL is not available: libEGL.so.1 can't be loaded"},
        {"libGLESv2.so.2", "", "shot --fresh --at 0 --size 54x96 --out " + picture + content, 4,
         "OpenGL ES is not available: libGLESv2.so.2 can't be loaded"},
        // No window: the game plays headless, as without a display (1: out of time, as asked).
        {"libglfw.so.3", "DISPLAY=:98", "play --fresh --seconds 0.5" + content, 1,
         "crownrun play: the window library is not available: libglfw.so.3 can't be loaded"},
    };
    for (const Case& c : cases) {
        const Outcome o = RunWithBrokenLibrary(c.library, c.environment, c.arguments);
        EXPECT_EQ(o.status, c.status) << c.library << ": " << o.output;
        EXPECT_NE(o.output.find(c.says), std::string::npos) << c.library << ": " << o.output;
    }
    EXPECT_FALSE(fs::exists(picture)) << "no picture is written";
    // Stored settings without SQLite: kept in memory, and the file is left as it was.
    const fs::path stored = fs::temp_directory_path() / ("crownrun-stored-" + std::to_string(::getpid()));
    const fs::path prefs = stored / "prefs.sqlite";
    ASSERT_EQ(RunWithBrokenLibrary("libnothing.so.0", "",
                                   "sim --bot --levels 1 --prefs " + prefs.string() + content)
                  .status,
              0);
    std::ifstream before(prefs, std::ios::binary);
    const std::string kept((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(kept.empty());
    const Outcome o = RunWithBrokenLibrary("libsqlite3.so.0", "",
                                           "sim --bot --seconds 1 --prefs " + prefs.string() + content);
    EXPECT_EQ(o.status, 1) << o.output;
    EXPECT_NE(o.output.find("Stored settings: cannot open '" + prefs.string() +
                            "' (libsqlite3.so.0 can't be loaded"),
              std::string::npos)
        << o.output;
    EXPECT_NE(o.output.find("settings are kept in memory only"), std::string::npos) << o.output;
    std::ifstream after(prefs, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), kept);
    fs::remove_all(stored);
    const Outcome headless =
        RunWithBrokenLibrary("libglfw.so.3", "DISPLAY=:98", "play --fresh --seconds 0.5" + content);
    EXPECT_NE(headless.output.find("playing a run headless with the autopilot"), std::string::npos)
        << headless.output;
}

}  // namespace
