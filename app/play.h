// `crownrun play`: the game in a window. A portrait window (540 x 960 unless --size says
// otherwise, resizable) shows the 1080 x 1920 Screen letterboxed; the world steps in fixed
// 1/60 s steps paced by the real clock, and each step's input comes from the window:
// dragging the mouse or the arrow keys steer, a click or Space taps and presses buttons,
// and a click on the interstitial's close mark closes it. Sound goes to the audio device
// (silence, with one warning, without one); stored settings and the analytics queue live
// in the user's store (or --prefs, or memory with --fresh); links open in the desktop's
// browser.
//
// --script FILE feeds a timeline of the `sim --input` kind on top of the window's own
// input, and --seconds S closes the window after S seconds of game time: together with
// --trace they let a test drive the window (README.md, "Playing"). Without a display, or when
// no GLES 3 window opens, play says so and runs headless instead: the autopilot (or the
// script), as `crownrun sim` does.
#pragma once

#include <string>
#include <vector>

#include "app/sim_options.h"

namespace crownrun {

struct PlayOptions : SessionOptions {  // `seconds` 0: until the window closes
    int width = 540;
    int height = 960;
    std::string scriptFile;
};

struct PlayParseResult {
    PlayOptions options;
    std::string error;  // empty when the arguments were good
};

/// Parses the arguments after the command name.
[[nodiscard]] PlayParseResult ParsePlayOptions(const std::vector<std::string>& args);
/// Parses "WxH" (each side from 16 to 8192); false when it is not that.
[[nodiscard]] bool ParseSize(const std::string& text, int& width, int& height);
/// The text of `crownrun play --help`.
[[nodiscard]] std::string PlayHelp();

/// `crownrun play` with its arguments; returns the exit status.
int PlayCommand(const std::vector<std::string>& args);

}  // namespace crownrun
