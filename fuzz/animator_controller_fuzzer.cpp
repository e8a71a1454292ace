// The animation controller loader: any bytes give a controller or one error naming the
// file, never a crash.
#include <cstddef>
#include <cstdint>

#include "engine/anim/animator_controller.h"
#include "fuzz/fuzz_support.h"

namespace {
std::string g_file;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    g_file = fuzz::ContentCopy() + "/resources/Animators/Fuzz.controller.json";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    fuzz::WriteFile(g_file, std::string_view(reinterpret_cast<const char*>(data), size));
    auto controller = engine::AnimatorController::LoadFile(g_file);
    std::string error = engine::AnimatorController::CheckFile(g_file);
    if (static_cast<bool>(controller) != error.empty()) __builtin_trap();  // the two must agree
    if (controller)
        for (const auto& state : controller->states()) (void)controller->FindState(state.name);
    return 0;
}
