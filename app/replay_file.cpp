/*
 * Turns replay text into a Timeline and back, and hashes a content folder so that a replay can be
 * tied to it. Loading goes from LoadTimeline to ParseTimeline, where the first line with words on
 * it picks the replay reader or the time-form reader. The replay reader hands header, state and
 * input lines to separate helpers and sorts what it gathered by step at the end. The Format
 * functions write the word order those helpers expect, so a change to a line's layout has to be
 * made on both sides. Problems come back as text, and an empty string means success.
 */
#include "app/replay_file.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

#include "engine/core/content_file.h"

namespace crownrun {
namespace {

constexpr const char* kMagic = "crownrun-replay";

// Sixteen hex digits fill 64 bits exactly, so strtoull can't overflow. Signs and a "0x" prefix
// fail the digit test; out is untouched on failure.
bool ReadHex(const std::string& word, std::uint64_t& out) {
    if (word.empty() || word.size() > 16) return false;
    for (char c : word)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    out = std::strtoull(word.c_str(), nullptr, 16);
    return true;
}

// Takes plain digits, without a sign. Nineteen digits can still pass the long long range, but
// strtoll then returns the largest long long, which the check against hi refuses for the bounds
// used here (at most 2^62).
bool ReadWhole(const std::string& word, long long lo, long long hi, long long& out) {
    if (word.empty() || word.size() > 19) return false;
    for (char c : word)
        if (c < '0' || c > '9') return false;
    const long long v = std::strtoll(word.c_str(), nullptr, 10);
    if (v < lo || v > hi) return false;
    out = v;
    return true;
}

bool ReadFloat(const std::string& word, float& out) {
    double v = 0.0;
    if (!ReadNumber(word, v)) return false;
    out = static_cast<float>(v);
    return true;
}

// Takes the line by value because it cuts it at the first '#', even one inside a word: "seed 5 #
// note" gives "seed" and "5". A blank or comment-only line gives no words, and the callers skip
// it.
std::vector<std::string> Words(std::string line) {
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string word; in >> word;) w.push_back(word);
    return w;
}

// "@N state H transforms H bodies H counts H clock H player X Y Z COUNT" (or "player none").
std::string ReadState(const std::vector<std::string>& w, StateCheck& check) {
    const char* const kExpected =
        "expected: @STEP state HASH transforms HASH bodies HASH counts HASH clock HASH player X Y Z COUNT";
    // The words up to "player" number 12, counting the "@N" in front. "none" makes 13, and X Y Z
    // COUNT make 16.
    if (w.size() != 13 && w.size() != 16) return kExpected;
    WorldDigest& d = check.digest;
    if (!ReadHex(w[2], check.hash) || w[3] != "transforms" || !ReadHex(w[4], d.transforms) ||
        w[5] != "bodies" || !ReadHex(w[6], d.bodies) || w[7] != "counts" || !ReadHex(w[8], d.counts) ||
        w[9] != "clock" || !ReadHex(w[10], d.clock) || w[11] != "player")
        return kExpected;
    if (w.size() == 13) {
        if (w[12] != "none") return kExpected;
    } else {
        d.hasPlayer = true;
        if (!ReadFloat(w[12], d.player.x) || !ReadFloat(w[13], d.player.y) || !ReadFloat(w[14], d.player.z) ||
            !ReadFloat(w[15], d.count))
            return kExpected;
    }
    // The combined hash is worked out again from the parts just read, so a line whose parts no
    // longer fit its hash is refused at load and doesn't show up later as a false divergence.
    if (d.combined() != check.hash) return "the state's hash does not match its parts (the line was changed)";
    return {};
}

// Handles one header line and returns what was expected when it is malformed, or an empty string.
// The lines may come in any order. A repeated "file" or "setting" adds an entry, while for other
// keys the last line wins. The three flags record the lines a replay can't do without, which
// ParseReplay checks at the end.
std::string ReadHeaderLine(const std::vector<std::string>& w, ReplayHeader& h, bool& seenContent,
                           bool& seenSeed, bool& seenRate) {
    const std::string& key = w[0];
    long long whole = 0;
    double number = 0.0;
    if (key == "content") {
        if (w.size() != 3 || !ReadHex(w[1], h.content.hash) || !ReadWhole(w[2], 0, 1000000, whole))
            return "expected: content HASH FILES";
        seenContent = true;
    } else if (key == "file") {
        ContentFile f;
        if (w.size() != 3 || !DecodeWord(w[1], f.path) || !ReadHex(w[2], f.hash))
            return "expected: file PATH HASH";
        h.content.files.push_back(f);
    } else if (key == "seed") {
        if (w.size() != 2 || !ReadWhole(w[1], 0, (1LL << 62), whole)) return "expected: seed N";
        h.seed = static_cast<unsigned long long>(whole);
        seenSeed = true;
    } else if (key == "steps-per-second") {
        // The lower bound matters beyond plausibility: ParseReplay divides steps by this rate to
        // get times.
        if (w.size() != 2 || !ReadNumber(w[1], number) || number < 1.0 || number > 1000.0)
            return "expected: steps-per-second N (1 to 1000)";
        h.stepsPerSecond = number;
        seenRate = true;
    } else if (key == "level") {
        if (w.size() != 2 || !ReadWhole(w[1], 1, 1000000, whole)) return "expected: level N (from 1)";
        h.level = static_cast<int>(whole);
    } else if (key == "setting") {
        ReplaySetting s;
        if (w.size() < 3 || w.size() > 4 || !DecodeWord(w[2], s.key))
            return "expected: setting int|text KEY VALUE";
        if (w[1] == "int") {
            // Range first: casting a number beyond int (or not a number) is undefined.
            if (w.size() != 4 || !ReadNumber(w[3], number) ||
                !(number >= static_cast<double>(std::numeric_limits<int>::min()) &&
                  number <= static_cast<double>(std::numeric_limits<int>::max())) ||
                number != std::floor(number))
                return "expected: setting int KEY WHOLE-NUMBER";
            s.isInt = true;
            s.intValue = static_cast<int>(number);
        } else if (w[1] == "text") {
            // Three words are a valid text setting with an empty value, the form
            // FormatReplayHeader writes for one. A fourth word is decoded into the text.
            if (w.size() == 4 && !DecodeWord(w[3], s.text)) return "expected: setting text KEY TEXT";
        } else {
            return "expected: setting int|text KEY VALUE";
        }
        h.settings.push_back(s);
    } else if (key == "autopilot") {
        // The look-ahead is optional and starts from the default, matching the writer, which
        // leaves it out when it equals the default.
        double look = kDefaultBotLook;
        if (w.size() < 2 || w.size() > 3 || !ReadNumber(w[1], number) || number < 0.0 || number > 1.0 ||
            (w.size() == 3 && (!ReadNumber(w[2], look) || !(look >= 0.0 && look <= 60.0))))
            return "expected: autopilot SKILL (0 to 1) [LOOK (0 to 60 seconds)]";
        h.autopilot = true;
        h.autopilotSkill = number;
        h.autopilotLook = look;
    } else if (key == "made-by") {
        if (w.size() != 2) return "expected: made-by WORD";
        h.madeBy = w[1];
    } else {
        return "unknown header line '" + key + "'";
    }
    return {};
}

// Goes through the whole text once, then checks for the required lines, fills in times and sorts.
// Header lines and '@' lines may be mixed, since neither depends on the other until the loop is
// over.
Timeline ParseReplay(const std::string& text) {
    Timeline t;
    t.isReplay = true;
    std::istringstream lines(text);
    std::string raw;
    int lineNumber = 0;
    bool first = true, seenContent = false, seenSeed = false, seenRate = false;
    // Returns a fresh Timeline, so a caller gets no half-read commands or checks along with the
    // error. isReplay stays true, which still tells the caller what kind of file was bad.
    auto fail = [&](const std::string& why) {
        Timeline bad;
        bad.isReplay = true;
        bad.error = "line " + std::to_string(lineNumber) + ": " + why;
        return bad;
    };
    while (std::getline(lines, raw)) {
        ++lineNumber;
        std::vector<std::string> w = Words(raw);
        if (w.empty()) continue;
        // ParseTimeline has already matched the magic word on this line, so what remains to check
        // is the version. Lower versions than the current one are let through; a higher one is
        // refused.
        if (first) {
            first = false;
            long long version = 0;
            if (w.size() != 2 || !ReadWhole(w[1], 1, 1000000, version))
                return fail("expected: crownrun-replay VERSION");
            if (version > kReplayFormatVersion)
                return fail("the replay is of format " + w[1] + ", newer than this program reads (" +
                            std::to_string(kReplayFormatVersion) + ")");
            continue;
        }
        if (w[0][0] != '@') {
            if (std::string why = ReadHeaderLine(w, t.header, seenContent, seenSeed, seenRate); !why.empty())
                return fail(why);
            continue;
        }
        long long step = 0;
        // Drops the '@', so "@90" is read as 90, and a lone "@" fails as an empty number. Steps
        // stop at 2^50, which a double holds exactly when the time is computed below.
        if (!ReadWhole(w[0].substr(1), 0, 1LL << 50, step))
            return fail("expected a step after '@', got '" + w[0] + "'");
        if (w.size() >= 2 && w[1] == "state") {
            StateCheck check;
            check.step = step;
            if (std::string why = ReadState(w, check); !why.empty()) return fail(why);
            t.checks.push_back(check);
        } else if (w.size() == 2 && w[1] == "end") {
            // With several end lines the largest step counts. The starting value of -1 is below
            // every step that can be read, so the first end line replaces it.
            t.endStep = std::max(t.endStep, step);
        } else {
            InputCommand c{};
            c.line = lineNumber;
            c.step = step;
            // Parsing starts at word 1, because word 0 is the step that was read above.
            if (std::string why = ParseInputWords(w, 1, c); !why.empty()) return fail(why);
            t.commands.push_back(c);
        }
    }
    // Names the first line that is lacking. Level, settings, autopilot and made-by are optional
    // and keep the defaults of ReplayHeader.
    if (!seenContent || !seenSeed || !seenRate)
        return fail("the replay's header lacks its " +
                    std::string(!seenContent ? "content"
                                : !seenSeed  ? "seed"
                                             : "steps-per-second") +
                    " line");
    // Done after the loop because steps-per-second may stand below the commands. Step 90 at 60
    // steps per second becomes 1.5 s.
    for (InputCommand& c : t.commands) c.time = static_cast<double>(c.step) / t.header.stepsPerSecond;
    // The sort has to be stable: commands of one step must keep their file order, or an "up" could
    // come before its "down". TimelinePlayer walks both lists forward with a cursor and relies on
    // this order.
    std::stable_sort(t.commands.begin(), t.commands.end(),
                     [](const InputCommand& a, const InputCommand& b) { return a.step < b.step; });
    std::stable_sort(t.checks.begin(), t.checks.end(),
                     [](const StateCheck& a, const StateCheck& b) { return a.step < b.step; });
    return t;
}

std::string StepPrefix(long long step) { return "@" + std::to_string(step) + " "; }

}  // namespace

// The first line with words decides the kind. A replay is then parsed again from the top, so that
// its line numbers count from the start of the text, and stepsPerSecond is ignored in favour of
// the replay's own rate.
Timeline ParseTimeline(const std::string& text, double stepsPerSecond) {
    std::istringstream lines(text);
    std::string raw;
    while (std::getline(lines, raw)) {
        std::vector<std::string> w = Words(raw);
        if (w.empty()) continue;
        if (w[0] == kMagic) return ParseReplay(text);
        break;
    }
    Timeline t;
    InputScript script = ParseInputScript(text);
    t.error = script.error;
    t.commands = std::move(script.commands);
    for (InputCommand& c : t.commands) c.step = StepOfTime(c.time, stepsPerSecond);
    return t;
}

Timeline LoadTimeline(const std::string& file, double stepsPerSecond) {
    std::string text, error;
    if (!engine::ReadFileText(file, text, error, kMaxInputFileBytes)) {
        Timeline t;
        t.error = "can't read the timeline " + file + ": it " + error;
        return t;
    }
    Timeline t = ParseTimeline(text, stepsPerSecond);
    if (!t.error.empty()) t.error = file + ": " + t.error;
    return t;
}

std::string FormatReplayHeader(const ReplayHeader& h) {
    std::string out = std::string(kMagic) + " " + std::to_string(kReplayFormatVersion) + "\n";
    out += "content " + Hex64(h.content.hash) + " " + std::to_string(h.content.files.size()) + "\n";
    for (const ContentFile& f : h.content.files)
        out += "file " + EncodeWord(f.path) + " " + Hex64(f.hash) + "\n";
    out += "seed " + std::to_string(h.seed) + "\n";
    char rate[32];
    // 17 significant digits let a double read back to the same bits; 60 still prints as "60".
    std::snprintf(rate, sizeof rate, "%.17g", h.stepsPerSecond);
    out += std::string("steps-per-second ") + rate + "\n";
    out += "level " + std::to_string(h.level) + "\n";
    for (const ReplaySetting& s : h.settings) {
        if (s.key.empty()) continue;
        if (s.isInt)
            out += "setting int " + EncodeWord(s.key) + " " + std::to_string(s.intValue) + "\n";
        else
            out +=
                "setting text " + EncodeWord(s.key) + (s.text.empty() ? "" : " " + EncodeWord(s.text)) + "\n";
    }
    if (h.autopilot) {
        char skill[32];
        std::snprintf(skill, sizeof skill, "%.17g", h.autopilotSkill);
        out += std::string("autopilot ") + skill;
        // The look-ahead is written when it differs from the default, so a reader that finds two
        // words falls back to kDefaultBotLook.
        if (h.autopilotLook != kDefaultBotLook) {
            char look[32];
            std::snprintf(look, sizeof look, "%.17g", h.autopilotLook);
            out += std::string(" ") + look;
        }
        out += "\n";
    }
    if (!h.madeBy.empty()) out += "made-by " + h.madeBy + "\n";
    return out;
}

std::string FormatInputLine(long long step, const InputCommand& command) {
    return StepPrefix(step) + FormatInputWords(command) + "\n";
}

// Writes the 16 words ReadState expects, or 13 ending in "none" when there is no player.
std::string FormatStateLine(long long step, const WorldDigest& d) {
    std::string line = StepPrefix(step) + "state " + Hex64(d.combined()) + " transforms " +
                       Hex64(d.transforms) + " bodies " + Hex64(d.bodies) + " counts " + Hex64(d.counts) +
                       " clock " + Hex64(d.clock) + " player ";
    if (d.hasPlayer)
        line += FloatWord(d.player.x) + " " + FloatWord(d.player.y) + " " + FloatWord(d.player.z) + " " +
                FloatWord(d.count);
    else
        line += "none";
    return line + "\n";
}

// Lists the files first, then hashes them in sorted order. The summary's hash covers paths as well
// as contents, so renaming a file changes it too.
ContentSummary SummarizeContent(const std::string& folder) {
    namespace fs = std::filesystem;
    ContentSummary summary;
    std::error_code ec;
    std::vector<std::string> paths;
    // A failure to open the folder or to step onward ends the loop with ec set, and is reported
    // below. generic_string gives '/' on every platform, so paths compare equal between systems.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) paths.push_back(fs::relative(it->path(), folder, ec).generic_string());
    if (ec) {
        summary.error = "can't read the content folder '" + folder + "' (" + ec.message() + ")";
        return summary;
    }
    // Directory order is unspecified and differs between machines; without the sort the same
    // content could give different hashes.
    std::sort(paths.begin(), paths.end());
    Fnv64 all;
    std::vector<char> buffer(1 << 16);
    for (const std::string& path : paths) {
        std::ifstream in(fs::path(folder) / path, std::ios::binary);
        if (!in) {
            summary.error = "can't read the content file '" + path + "'";
            return summary;
        }
        Fnv64 h;
        // The last, short read puts the stream in a failed state but still delivers bytes, hence
        // the gcount test. A 100000-byte file is mixed as 65536 and then 34464 bytes, and the next
        // read gets 0 and stops.
        while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
            h.Mix(buffer.data(), static_cast<std::size_t>(in.gcount()));
        summary.files.push_back({path, h.value()});
        all.Mix(path.data(), path.size() + 1);  // with its terminating zero, so paths can't run together
        all.MixValue(h.value());
    }
    summary.hash = all.value();
    return summary;
}

// Equal overall hashes settle it without looking at the lists. Otherwise files are matched by path
// and sorted into changed, missing and added.
std::string ContentDifference(const ContentSummary& recorded, const ContentSummary& here) {
    if (recorded.hash == here.hash) return {};
    std::map<std::string, std::uint64_t> mine;
    for (const ContentFile& f : here.files) mine[f.path] = f.hash;
    std::vector<std::string> changed, missing, added;
    std::map<std::string, bool> seen;
    for (const ContentFile& f : recorded.files) {
        seen[f.path] = true;
        auto it = mine.find(f.path);
        if (it == mine.end())
            missing.push_back(f.path);
        else if (it->second != f.hash)
            changed.push_back(f.path);
    }
    for (const ContentFile& f : here.files)
        if (!seen.count(f.path)) added.push_back(f.path);
    auto list = [](const std::vector<std::string>& paths) {
        std::string text;
        // Names at most three paths: five of them read "a, b, c and 2 more".
        for (std::size_t i = 0; i < paths.size() && i < 3; ++i) text += (i ? ", " : "") + paths[i];
        if (paths.size() > 3) text += " and " + std::to_string(paths.size() - 3) + " more";
        return text;
    };
    std::string why;
    auto add = [&why](const std::string& part) { why += (why.empty() ? "" : "; ") + part; };
    if (!changed.empty()) add(list(changed) + (changed.size() == 1 ? " differs" : " differ"));
    if (!missing.empty()) add(list(missing) + " not in this content");
    if (!added.empty()) add(list(added) + " not in the replay's content");
    // Reached when the file lists agree although the overall hashes don't, so that a mismatch is
    // not returned as an empty string, which would mean no difference.
    if (why.empty()) why = "the content's hash differs";
    return why;
}

}  // namespace crownrun
