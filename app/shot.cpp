/*
 * Turns a list of moments into PNG files by riding along on a simulated session. The arguments are
 * split between this command and the simulation, whose limits are then stretched to cover the last
 * moment. RunSimulation calls a hook after its steps; the hook draws the world when a moment falls
 * due and ends the session once none is left. Separate pictures are written from inside the hook,
 * while a sheet's tiles pile up in memory and are averaged, laid out and written after the session
 * has ended well. The surface must be current whenever the renderer draws or is destroyed.
 */
#include "app/shot.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>

#include <stb/stb_image_write.h>

#include "app/play.h"
#include "app/replay_session.h"
#include "app/sim.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"
#include "engine/render/surface.h"
#include "engine/ui/screen.h"

namespace crownrun {
namespace {

constexpr int kSamples = 4;  // pictures are few: smooth their edges
// Slack in seconds when the clock is compared with a moment: summed steps may land a hair below
// 3.0, and without it the picture for 3 would come one step late.
constexpr double kMoment = 1e-9;
// Stands in for --levels when none was given, so that the hook ends the session and not the count
// of runs.
constexpr int kManyLevels = 100000;
// Bounds the memory a sheet needs, since its tiles are held at full size until the end: 64 tiles
// of 540x960 take 64 * 2,073,600 bytes, about 133 MB.
constexpr int kMaxSheetTiles = 64;
constexpr int kSheetSide = 2400;  // a sheet's longer side at most, in pixels (tiles shrink)
constexpr int kSheetGap = 2;      // the dark line between tiles

// FROM:TO:N, N from 2 to 64, FROM < TO.
bool ParseSheet(const std::string& v, std::vector<double>& at) {
    double from = 0.0, to = 0.0;
    int n = 0;
    char tail = 0;
    // The extra %c catches trailing text: "1:3:5" converts three fields and passes, "1:3:5x"
    // converts four and is refused.
    if (std::sscanf(v.c_str(), "%lf:%lf:%d%c", &from, &to, &n, &tail) != 3) return false;
    // sscanf also reads "nan" and "inf" as numbers, hence the finite test before the range test.
    if (!std::isfinite(from) || !std::isfinite(to) || from < 0.0 || to > 1e7 || from >= to) return false;
    if (n < 2 || n > kMaxSheetTiles) return false;
    // Dividing by n - 1 puts a picture on both ends: 1:3:5 gives 1, 1.5, 2, 2.5 and 3. The lower
    // bound of 2 on n keeps the divisor from being zero.
    for (int i = 0; i < n; ++i) at.push_back(from + (to - from) * i / (n - 1));
    return true;
}

// Asks for at least one character before the extension, in either case, so "a.PNG" passes and
// ".png" alone does not. ShotFileName relies on this when it cuts off the last four characters.
bool EndsWithPng(const std::string& path) {
    if (path.size() < 5) return false;
    std::string tail = path.substr(path.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == ".png";
}

// Carries the open file and the first error through stb's callback, which gets one untyped pointer
// and returns nothing. It does not own the file; WritePngFile closes it.
struct PngSink {
    std::FILE* file;
    int error = 0;  // errno of the first failed write
};

}  // namespace

// stb's own file writer never looks at what fwrite returns; a full disk would leave an
// empty picture reported written.
bool WritePngFile(const std::string& file, int width, int height, const std::vector<std::uint8_t>& pixels,
                  std::string& error) {
    // Opening with "wb" empties an existing file at once, so a failure further down costs the old
    // picture as well as the new one.
    PngSink sink{std::fopen(file.c_str(), "wb")};
    if (!sink.file) {
        error = "can't write " + file + ": " + std::strerror(errno);
        return false;
    }
    int encoded = stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<PngSink*>(context);
            // After a first error later chunks are skipped, which keeps the original cause. EIO
            // fills in when errno is zero, because a zero in the sink means success.
            if (out->error == 0 && std::fwrite(data, 1, static_cast<std::size_t>(size), out->file) !=
                                       static_cast<std::size_t>(size))
                out->error = errno ? errno : EIO;
        },
        &sink, width, height, 4, pixels.data(), width * 4);
    // fwrite may have done no more than fill the stdio buffer, so a full disk can first show up
    // here or at the close. The close runs even after an earlier error, to release the handle.
    if (std::fflush(sink.file) != 0 && sink.error == 0) sink.error = errno ? errno : EIO;
    if (std::fclose(sink.file) != 0 && sink.error == 0) sink.error = errno ? errno : EIO;
    if (encoded && sink.error == 0) return true;
    error = "can't write " + file + ": " +
            (sink.error != 0 ? std::strerror(sink.error) : "the picture can't be encoded");
    std::remove(file.c_str());
    return false;
}

// Sorts the arguments in one pass: this command's options are taken here with their values, and
// the rest goes in its original order to ParseSimOptions. From "--bot --at 3 --level 1" the
// simulation sees "--bot --level 1". Error returns use the comma operator: the message is stored
// in r, then r is returned.
ShotParseResult ParseShotOptions(const std::vector<std::string>& args) {
    ShotParseResult r;
    ShotOptions& o = r.options;
    std::vector<std::string> rest;
    // Remembered apart from the parsed options, because a value in SimOptions does not tell
    // whether the user gave it or it is the default.
    bool sawLevels = false, sawSeconds = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool own = a == "--at" || a == "--size" || a == "--out" || a == "--sheet";
        if (!own) {
            if (a == "--levels") sawLevels = true;
            if (a == "--seconds") sawSeconds = true;
            rest.push_back(a);
            continue;
        }
        if (i + 1 >= args.size()) return r.error = a + " needs a value", r;
        // The next argument is taken as the value whatever it looks like, so "--at --size" fails
        // as a bad number and is not read as two options.
        const std::string& v = args[++i];
        if (a == "--sheet") {
            // ParseSheet appends to the list of moments, so a second sheet would run into the
            // first.
            if (o.sheet) return r.error = "give --sheet once", r;
            if (!ParseSheet(v, o.at))
                return r.error = "--sheet needs FROM:TO:N (seconds, FROM before TO, N pictures from 2 to " +
                                 std::to_string(kMaxSheetTiles) + "), not '" + v + "'",
                       r;
            o.sheet = true;
        } else if (a == "--at") {
            char* end = nullptr;
            double t = std::strtod(v.c_str(), &end);
            // An empty string needs its own test: strtod leaves end on its terminator, which would
            // otherwise pass as 0. Any character left over, as in "3s", is refused.
            if (v.empty() || *end != '\0' || !std::isfinite(t) || t < 0.0 || t > 1e7)
                return r.error = "--at needs a number of seconds of 0 or more, not '" + v + "'", r;
            o.at.push_back(t);
        } else if (a == "--size") {
            if (!ParseSize(v, o.width, o.height))
                return r.error = "--size needs WIDTHxHEIGHT in pixels, each from 16 to 8192, not '" + v + "'",
                       r;
        } else {
            if (!EndsWithPng(v))
                return r.error = "--out needs a file name ending in .png, not '" + v + "'", r;
            o.out = v;
        }
    }
    ParseResult sim = ParseSimOptions(rest);
    if (!sim.error.empty()) return r.error = sim.error, r;
    o.sim = sim.options;
    // Help leaves before the checks below, so that "--help" works without a moment.
    if (o.sim.help) return r;
    if (o.at.empty()) return r.error = "give at least one --at SECONDS", r;
    if (o.sheet) {
        // The arguments are searched again because moments from --at and --sheet land in the same
        // list and can't be told apart there.
        const bool withAt = std::find(args.begin(), args.end(), "--at") != args.end();
        if (withAt) return r.error = "give --at or --sheet, not both", r;
        // Roughly square in pixels: portrait pictures sit more to a row.
        const double aspect = static_cast<double>(o.height) / o.width;
        // Eight pictures of 540x960 give sqrt(8 * 1.78) = 3.77, so 4 columns and 2 rows, 2160 by
        // 1920 pixels before the gaps. The clamp keeps very tall pictures from getting more
        // columns than there are pictures.
        o.columns = std::clamp(static_cast<int>(std::ceil(std::sqrt(o.at.size() * aspect))), 1,
                               static_cast<int>(o.at.size()));
    }
    const double last = *std::max_element(o.at.begin(), o.at.end());
    if (sawSeconds && o.sim.seconds < last)
        return r.error = "--seconds ends the session before the last --at", r;
    if (!sawLevels) o.sim.levels = kManyLevels;
    // One second past the last moment leaves it to the hook to end the session. Being above zero,
    // the value also makes RunSimulation drop its time limit per run and, for a replay, its stop
    // at the recorded end.
    if (!sawSeconds) o.sim.seconds = last + 1.0;
    return r;
}

// The index counts from 0 and the names from 1: "run.png" with index 1 of 3 becomes "run-2.png".
// The name must have at least four characters, which the parser has checked.
std::string ShotFileName(const std::string& out, std::size_t index, std::size_t count) {
    if (count <= 1) return out;
    return out.substr(0, out.size() - 4) + "-" + std::to_string(index + 1) + out.substr(out.size() - 4);
}

// Averages each shrink x shrink block of source pixels into one. Columns and shrink must be at
// least 1, and tiles must hold count full pictures. Pixels that don't fill a block at the right or
// bottom edge are dropped: 545 wide shrunk by 2 gives 272.
std::vector<std::uint8_t> TileSheet(const std::vector<std::uint8_t>& tiles, int count, int width, int height,
                                    int columns, int shrink, int& sheetWidth, int& sheetHeight) {
    const int rows = (count + columns - 1) / columns;
    const int tw = width / shrink, th = height / shrink;
    sheetWidth = columns * tw + (columns - 1) * kSheetGap;
    sheetHeight = rows * th + (rows - 1) * kSheetGap;
    std::vector<std::uint8_t> sheet(static_cast<std::size_t>(sheetWidth) * sheetHeight * 4, 0);
    // The zeroed sheet is black but transparent; opaque alpha makes the gaps and unfilled tiles
    // show as dark.
    for (std::size_t i = 3; i < sheet.size(); i += 4) sheet[i] = 255;
    const std::size_t tileBytes = static_cast<std::size_t>(width) * height * 4;
    for (int t = 0; t < count; ++t) {
        const std::uint8_t* src = tiles.data() + tileBytes * t;
        // Tiles fill row by row: with 4 columns tile 5 lands in column 1 of row 1, both counted
        // from 0, and each step includes one gap.
        const int x0 = (t % columns) * (tw + kSheetGap), y0 = (t / columns) * (th + kSheetGap);
        for (int y = 0; y < th; ++y)
            for (int x = 0; x < tw; ++x)
                for (int c = 0; c < 4; ++c) {
                    int sum = 0;
                    for (int dy = 0; dy < shrink; ++dy)
                        for (int dx = 0; dx < shrink; ++dx)
                            sum +=
                                src[((static_cast<std::size_t>(y) * shrink + dy) * width + x * shrink + dx) *
                                        4 +
                                    c];
                    sheet[((static_cast<std::size_t>(y0) + y) * sheetWidth + x0 + x) * 4 + c] =
                        static_cast<std::uint8_t>(sum / (shrink * shrink));
                }
    }
    return sheet;
}

// The defaults, the limit of 64, the 2400 pixels and the exit statuses are written out as text
// here, so a change to the constants, ShotOptions or ShotCommand has to be repeated in it.
std::string ShotHelp() {
    return "Usage: crownrun shot [SIM OPTIONS] --at SECONDS [--at SECONDS...] [--size WxH] [--out FILE.png]\n"
           "\n"
           "Plays a headless session like crownrun sim and writes what the screen shows at\n"
           "the given moments of simulated time, drawn without a display (EGL surfaceless).\n"
           "\n"
           "  --at SECONDS       a moment to picture (repeatable)\n"
           "  --size WxH         the picture's size in pixels (default: 540x960)\n"
           "  --out FILE.png     where to write it (default: shot.png); with several --at the\n"
           "                     pictures are FILE-1.png, FILE-2.png ... in the order given\n"
           "  --sheet FROM:TO:N  instead of --at: N pictures (2 to 64) evenly from FROM to TO\n"
           "                     seconds, both ends included, tiled left to right and top to\n"
           "                     bottom into the one --out file (shrunk to fit 2400 pixels)\n"
           "\n"
           "The session plays on (as many --levels as it takes) until the last moment, then\n"
           "stops. Every option of crownrun sim works here too (crownrun sim --help), e.g.\n"
           "  crownrun shot --bot --fresh --level 1 --at 3 --out run.png\n"
           "\n"
           "Exit status: 0 when every picture was written, 1 when the session ended first, 2\n"
           "for bad arguments, 3 when the content does not load, 4 when nothing can draw (no\n"
           "GPU or EGL), 5 when a picture can't be written, 6 when a replay diverged before\n"
           "the last moment, 7 when a replay was made with other content.\n";
}

int ShotCommand(const std::vector<std::string>& args) {
    ShotParseResult parsed = ParseShotOptions(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "crownrun shot: %s (try --help)\n", parsed.error.c_str());
        return 2;
    }
    const ShotOptions& o = parsed.options;
    if (o.sim.help) {
        std::printf("%s", ShotHelp().c_str());
        return 0;
    }
    std::string why;
    std::unique_ptr<engine::Surface> surface = engine::OpenOffscreenSurface(o.width, o.height, kSamples, why);
    if (!surface) {
        std::fprintf(stderr, "crownrun shot: nothing to draw with: %s\n", why.c_str());
        return 4;
    }
    const engine::Vector2 fitted = engine::Screen::FittedTo(o.width, o.height);
    engine::Screen::SetSize(static_cast<int>(fitted.x), static_cast<int>(fitted.y));
    // Declared after the surface, so it is destroyed first, while the surface still exists.
    auto renderer = std::make_unique<engine::Renderer>();
    if (!renderer->Initialize()) {
        std::fprintf(
            stderr, "crownrun shot: nothing to draw with: the renderer does not start (see the log above)\n");
        return 4;
    }

    // The moments in time order, each with its place among the --at options.
    std::vector<std::size_t> order(o.at.size());
    std::iota(order.begin(), order.end(), 0);
    // Stable, so equal moments keep their given order and each gets its own picture: 5, 2, 2
    // yields the order 1, 2, 0.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return o.at[a] < o.at[b]; });
    // Counts the moments already pictured. It outlives the session, and a value short of the total
    // then shows that the session ended too early.
    std::size_t next = 0;
    int status = 0;
    std::vector<std::uint8_t> tiles;
    if (o.sheet) tiles.reserve(static_cast<std::size_t>(o.width) * o.height * 4 * o.at.size());
    // When the trace goes to standard output, the progress lines move to standard error so as not
    // to mix with it.
    std::FILE* out = o.sim.traceFile == "-" ? stderr : stdout;
    // Figures read their bones' rest pose the first time they are drawn, so one frame is
    // drawn while everyone still stands, before anyone can fall.
    constexpr double kStanding = 2.0;
    bool primed = false;
    auto hook = [&](engine::World& world) {
        const double now = world.time().realtimeSinceStartup;
        // The extra frame is left out when the first moment is already due, since that picture's
        // own drawing comes no later than this one would.
        if (!primed && now + kMoment >= kStanding && o.at[order.front()] > now + kMoment) {
            surface->MakeCurrent();
            surface->BindFramebuffer();
            renderer->Draw(world, o.width, o.height);
            surface->Present();
        }
        if (now + kMoment >= kStanding) primed = true;
        // A loop, since one frame can satisfy several moments: at 60 steps a second 1.001 and
        // 1.010 are both first reached by the frame at 1.0167 and show the same picture.
        while (next < order.size() && o.at[order[next]] <= now + kMoment) {
            const std::size_t index = order[next++];
            surface->MakeCurrent();
            surface->BindFramebuffer();
            renderer->Draw(world, o.width, o.height);
            std::vector<std::uint8_t> pixels = surface->ReadPixels();
            surface->Present();
            // Alpha left over from drawing would make parts of the PNG see-through, so it is
            // forced to opaque.
            for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
            if (o.sheet) {
                // Tiles are appended in time order. This matches their numbering because
                // ParseSheet lists its moments in ascending order.
                tiles.insert(tiles.end(), pixels.begin(), pixels.end());
                std::fprintf(out, "crownrun shot: tile %zu at %.2f s\n", index + 1, now);
                continue;
            }
            const std::string file = ShotFileName(o.out, index, o.at.size());
            if (std::string error; !WritePngFile(file, o.width, o.height, pixels, error)) {
                std::fprintf(stderr, "crownrun shot: %s\n", error.c_str());
                status = 5;
                // Ends the session at the first picture that fails; those written before it stay
                // on disk.
                return false;
            }
            std::fprintf(out, "crownrun shot: wrote %s (at %.2f s)\n", file.c_str(), now);
        }
        return next < order.size();
    };
    SimResult result = RunSimulation(o.sim, out, hook);
    // The session may have left something else current, and the renderer is destroyed at whichever
    // return below is taken.
    surface->MakeCurrent();
    if (status != 0) return status;
    // These statuses pass through as they are. Status 1 is left to the next check, which can name
    // the moment that was missed.
    if (result.exitCode == 2 || result.exitCode == 3 || result.exitCode == kReplayDiverged ||
        result.exitCode == kReplayOtherContent)
        return result.exitCode;
    if (next < order.size()) {
        std::fprintf(stderr, "crownrun shot: the session ended at %.2f s, before --at %g\n",
                     result.simulatedSeconds, o.at[order[next]]);
        return 1;
    }
    if (o.sheet) {
        const int count = static_cast<int>(o.at.size());
        const int rows = (count + o.columns - 1) / o.columns;
        const int longest = std::max(o.columns * o.width, rows * o.height);
        // Rounded up: 64 pictures of 540x960 make 11 columns and 6 rows, the longer side is 5940,
        // and (5940 + 2399) / 2400 gives 3, so each tile becomes 180x320.
        const int shrink = std::max(1, (longest + kSheetSide - 1) / kSheetSide);
        int w = 0, h = 0;
        const std::vector<std::uint8_t> sheet =
            TileSheet(tiles, count, o.width, o.height, o.columns, shrink, w, h);
        if (std::string error; !WritePngFile(o.out, w, h, sheet, error)) {
            std::fprintf(stderr, "crownrun shot: %s\n", error.c_str());
            return 5;
        }
        std::fprintf(out, "crownrun shot: wrote %s (%d pictures, %d to a row, %dx%d)\n", o.out.c_str(), count,
                     o.columns, w, h);
    }
    return 0;
}

}  // namespace crownrun
