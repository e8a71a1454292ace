#include "app/input_script.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/content_file.h"

namespace crownrun {
namespace {

bool Number(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

}  // namespace

InputScript ParseInputScript(const std::string& text) {
    InputScript script;
    std::istringstream lines(text);
    std::string raw;
    int lineNumber = 0;
    while (std::getline(lines, raw)) {
        ++lineNumber;
        if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
        std::istringstream words(raw);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        auto fail = [&](const std::string& why) {
            script.commands.clear();
            script.error = "line " + std::to_string(lineNumber) + ": " + why;
            return script;
        };
        InputCommand c{};
        c.line = lineNumber;
        if (!Number(w[0], c.time) || c.time < 0)
            return fail("expected a time in seconds, got '" + w[0] + "'");
        if (w.size() < 2) return fail("expected a command after the time");
        const std::string& cmd = w[1];
        auto point = [&](std::size_t at) {
            double x, y;
            if (!Number(w[at], x) || !Number(w[at + 1], y)) return false;
            c.x = static_cast<float>(x);
            c.y = static_cast<float>(y);
            return true;
        };
        if (cmd == "axis") {
            double v;
            if (w.size() != 4 || !Number(w[3], v)) return fail("expected: T axis NAME VALUE");
            c.kind = InputCommand::Kind::Axis;
            c.name = w[2];
            c.value = static_cast<float>(v);
        } else if (cmd == "tap") {
            c.kind = InputCommand::Kind::Tap;
            if (w.size() == 4) {
                if (!point(2)) return fail("expected: T tap [X Y]");
            } else if (w.size() != 2) {
                return fail("expected: T tap [X Y]");
            }
        } else if (cmd == "down" || cmd == "drag") {
            c.kind = cmd == "down" ? InputCommand::Kind::Down : InputCommand::Kind::Drag;
            if (w.size() != 4 || !point(2)) return fail("expected: T " + cmd + " X Y");
        } else if (cmd == "up") {
            if (w.size() != 2) return fail("expected: T up");
            c.kind = InputCommand::Kind::Up;
        } else if (cmd == "click") {
            if (w.size() != 3) return fail("expected: T click NAME");
            c.kind = InputCommand::Kind::Click;
            c.name = w[2];
        } else if (cmd == "close-ad") {
            if (w.size() != 2) return fail("expected: T close-ad");
            c.kind = InputCommand::Kind::CloseAd;
        } else if (cmd == "call") {
            if (w.size() != 4) return fail("expected: T call NAME METHOD");
            c.kind = InputCommand::Kind::Call;
            c.name = w[2];
            c.method = w[3];
        } else {
            return fail("unknown command '" + cmd + "'");
        }
        script.commands.push_back(c);
    }
    std::stable_sort(script.commands.begin(), script.commands.end(),
                     [](const InputCommand& a, const InputCommand& b) { return a.time < b.time; });
    return script;
}

InputScript LoadInputScript(const std::string& file) {
    std::string text, error;
    if (!engine::ReadFileText(file, text, error, kMaxInputFileBytes)) {
        InputScript s;
        s.error = "can't read the timeline " + file + ": it " + error;
        return s;
    }
    InputScript s = ParseInputScript(text);
    if (!s.error.empty()) s.error = file + ": " + s.error;
    return s;
}

}  // namespace crownrun
