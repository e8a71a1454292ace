// Libraries loaded when a command needs them: a missing one or a missing function is
// named in the error; a headless run never loads the window, GL or sound libraries, and
// a picture loads what it draws with.
#include "engine/platform/native_library.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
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

constexpr const char* kMediaLibraries[] = {"libGLESv2.so", "libEGL.so", "libglfw.so", "libopenal.so",
                                           "libX11.so"};

TEST(NativeLibrary, AHeadlessRunLoadsNoWindowGlOrSoundLibrary) {
    const std::string content = std::string("--content ") + CROWNRUN_CONTENT_DIR;
    const std::string sim = LoadedLibraries("sim " + content + " --fresh --bot --seconds 2");
    ASSERT_NE(sim.find("file=libstdc++.so"), std::string::npos) << "the loader reports what it loads";
    for (const char* library : kMediaLibraries)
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

}  // namespace
