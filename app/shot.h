// `crownrun shot`: pictures of a headless session. Takes the options of `crownrun sim`
// plus --at SECONDS (repeatable), --size WxH (default 540x960) and --out FILE.png, runs
// the session as `sim` does and, at each of those moments of simulated time, draws the
// screen through the display-less renderer (EGL surfaceless) into a PNG file: FILE.png
// for one moment, FILE-1.png, FILE-2.png ... in the order of the --at options for several.
// Unless told otherwise the session keeps playing (--levels) until the last moment, and
// stops right after it. --sheet FROM:TO:N instead pictures N moments from FROM to TO
// (evenly spaced, both ends included) tiled in time order into the one --out file, so a
// whole moment of the game can be looked at at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/sim_options.h"

namespace crownrun {

struct ShotOptions {
    SimOptions sim;
    std::vector<double> at;  // in the order given
    int width = 540;
    int height = 960;
    std::string out = "shot.png";
    bool sheet = false;  // `at` tiled into one picture, in time order
    int columns = 0;     // of the sheet
};

struct ShotParseResult {
    ShotOptions options;
    std::string error;  // empty when the arguments were good
};

[[nodiscard]] ShotParseResult ParseShotOptions(const std::vector<std::string>& args);
/// The file of the `index`-th moment (from 0) of `count`.
[[nodiscard]] std::string ShotFileName(const std::string& out, std::size_t index, std::size_t count);
[[nodiscard]] std::string ShotHelp();

/// Tiles `count` pictures of `width` x `height` RGBA pixels (in `tiles`, one after the
/// other) `columns` to a row, each shrunk by the whole factor `shrink` (averaged), with a
/// dark line between tiles; unfilled tiles of the last row stay dark.
[[nodiscard]] std::vector<std::uint8_t> TileSheet(const std::vector<std::uint8_t>& tiles, int count,
                                                  int width, int height, int columns, int shrink,
                                                  int& sheetWidth, int& sheetHeight);
/// Writes RGBA `pixels` (rows from the top) as a PNG file, checking every write and the
/// close; false with `error` (naming the file and the cause) when any byte did not land,
/// and then no partial file is left.
[[nodiscard]] bool WritePngFile(const std::string& file, int width, int height,
                                const std::vector<std::uint8_t>& pixels, std::string& error);

/// `crownrun shot` with its arguments; returns the exit status: 0 every picture written,
/// 1 the session ended before a moment, 2 bad arguments, 3 content that does not load,
/// 4 no GPU or EGL to draw with, 5 a picture that can't be written, 6 a replay that diverged
/// before the last moment, 7 a replay of other content.
int ShotCommand(const std::vector<std::string>& args);

}  // namespace crownrun
