// Replay files: a run told completely, so it plays again to the bit on any build.
//
//   crownrun-replay 1                     the format and its version
//   content 5d1c...e2 93                  a hash of every content file, and their number
//   file scenes/Main.json 0a9b...41       each content file's hash (a refusal names the file)
//   seed 8812734                          the engine's random seed
//   steps-per-second 60
//   level 3                               the start level (the stored LevelIndex + 1)
//   setting int Coins 250                 each stored setting the run began from
//   setting text Sound True               (texts with %XX for spaces and other bytes)
//   autopilot 0.5                         (when the autopilot played, with its skill)
//   made-by web                           where it was recorded (not checked)
//   @90 click Start                       input, before step 90 (steps from 0)
//   @91 down 540 300.5                    ... any command of the time form, numbers to the bit
//   @120 state 3a.. transforms 1f.. bodies 9c.. counts 07.. clock 55.. player X Y Z COUNT
//   @1830 end                             the last step recorded
//
// "@N state" is the world's digest (state_digest.h) after N steps, before step N's input;
// a recorder writes one every second and at the end. A file without the first line is a
// timeline of the time form (input_script.h), read as before. Nothing here touches the
// engine; replay_session.h plays and records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/input_script.h"
#include "app/sim_options.h"
#include "app/state_digest.h"

namespace crownrun {

constexpr int kReplayFormatVersion = 1;

struct ReplaySetting {
    std::string key;
    bool isInt = false;
    int intValue = 0;
    std::string text;
};

struct ContentFile {
    std::string path;  // relative to the content folder, with '/'
    std::uint64_t hash = 0;
};

struct ContentSummary {
    std::uint64_t hash = 0;  // of the paths and hashes, in path order
    std::vector<ContentFile> files;
    std::string error;  // the folder could not be read
};

struct ReplayHeader {
    ContentSummary content;
    unsigned long long seed = 1;
    double stepsPerSecond = 60.0;
    int level = 1;
    std::vector<ReplaySetting> settings;
    bool autopilot = false;
    double autopilotSkill = 1.0;
    double autopilotLook = kDefaultBotLook;
    std::string madeBy;
};

struct StateCheck {
    long long step = 0;
    std::uint64_t hash = 0;
    WorldDigest digest;
};

struct Timeline {
    bool isReplay = false;  // false: a timeline of the time form
    ReplayHeader header;
    std::vector<InputCommand> commands;  // in step order, then file order
    std::vector<StateCheck> checks;      // in step order
    long long endStep = -1;              // -1: no end recorded
    std::string error;                   // "line N: ..." when the file is bad
};

/// Reads either kind; times of the time form become steps at `stepsPerSecond`, a
/// replay's at its own rate.
[[nodiscard]] Timeline ParseTimeline(const std::string& text, double stepsPerSecond);
[[nodiscard]] Timeline LoadTimeline(const std::string& file, double stepsPerSecond);

/// The header's lines, each ending in a newline.
[[nodiscard]] std::string FormatReplayHeader(const ReplayHeader& header);
[[nodiscard]] std::string FormatInputLine(long long step, const InputCommand& command);
[[nodiscard]] std::string FormatStateLine(long long step, const WorldDigest& digest);

/// Hashes every file under `folder`.
[[nodiscard]] ContentSummary SummarizeContent(const std::string& folder);
/// What differs between the content a replay was made with and this one ("" when none),
/// naming a file that differs, is missing or is new.
[[nodiscard]] std::string ContentDifference(const ContentSummary& recorded, const ContentSummary& here);

}  // namespace crownrun
