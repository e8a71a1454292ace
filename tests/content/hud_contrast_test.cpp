// The shipped counts (the runner's badge, the bosses' and the King's counts, the plus-one
// markers) read at a glance: each number's colour has a contrast ratio of at least 4.5
// to what it is drawn on, the opaque plate nearest behind it or its own outline. So does
// every text of the main scene's screen (labels, buttons, switches in either state); one
// drawn straight over the world, which may be any colour, needs the outline.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr double kLeastContrast = 4.5;
constexpr double kOpaque = 0.9;

struct Rgba {
    double r = 1, g = 1, b = 1, a = 1;
};

Rgba ColorField(const json& fields, const char* name) {
    Rgba c;
    if (!fields.contains(name) || !fields[name].is_array()) return c;  // a graphic's default: white
    const json& v = fields[name];
    if (v.size() >= 3) c = {v[0].get<double>(), v[1].get<double>(), v[2].get<double>(), 1.0};
    if (v.size() >= 4) c.a = v[3].get<double>();
    return c;
}

// Relative luminance of an sRGB colour, as the web's contrast guidelines define it.
double Luminance(const Rgba& c) {
    auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double Contrast(const Rgba& a, const Rgba& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

const json* ComponentOf(const json& object, const std::string& type) {
    if (!object.contains("components")) return nullptr;
    for (const json& c : object["components"])
        if (c.value("type", "") == type) return &c;
    return nullptr;
}

struct CountLabel {
    std::string where;
    std::string text;
    Rgba color;
    std::optional<Rgba> backing;
};

// Walks an object tree, keeping the opaque image nearest above each label.
void Collect(const json& object, const std::string& where, std::optional<Rgba> behind,
             std::vector<CountLabel>& out) {
    const std::string name = where + "/" + object.value("name", object.value("prefab", "?"));
    if (const json* image = ComponentOf(object, "Image")) {
        const Rgba c = ColorField(image->value("fields", json::object()), "color");
        if (c.a >= kOpaque) behind = c;
    }
    if (const json* label = ComponentOf(object, "Label")) {
        const json fields = label->value("fields", json::object());
        const std::string text = fields.value("text", "");
        static const std::regex number(R"(\s*[+-]?[0-9]+\s*)");
        if (std::regex_match(text, number)) {
            CountLabel count{name, text, ColorField(fields, "color"), behind};
            const Rgba outline =
                fields.contains("outlineColor") ? ColorField(fields, "outlineColor") : Rgba{0, 0, 0, 0};
            if (outline.a >= kOpaque) count.backing = outline;
            out.push_back(count);
        }
    }
    if (object.contains("children"))
        for (const json& child : object["children"]) Collect(child, name, behind, out);
}

std::vector<CountLabel> ShippedCounts() {
    std::vector<CountLabel> counts;
    for (const auto& entry : fs::recursive_directory_iterator(CROWNRUN_CONTENT_DIR)) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        const json doc = json::parse(in, nullptr, /*allow_exceptions=*/false);
        const std::string file = fs::relative(entry.path(), CROWNRUN_CONTENT_DIR).string();
        if (doc.contains("objects"))
            for (const json& o : doc["objects"]) Collect(o, file, std::nullopt, counts);
        else if (doc.is_object() && (doc.contains("components") || doc.contains("children")))
            Collect(doc, file, std::nullopt, counts);
    }
    return counts;
}

// Every label of the main scene, with what it is drawn on.
std::vector<CountLabel> MainSceneTexts() {
    std::vector<CountLabel> texts;
    std::ifstream in(fs::path(CROWNRUN_CONTENT_DIR) / "scenes" / "Main.json");
    const json doc = json::parse(in, nullptr, /*allow_exceptions=*/false);
    std::function<void(const json&, const std::string&, std::optional<Rgba>)> walk =
        [&](const json& object, const std::string& where, std::optional<Rgba> behind) {
            const std::string name = where + "/" + object.value("name", "?");
            if (const json* image = ComponentOf(object, "Image")) {
                const Rgba c = ColorField(image->value("fields", json::object()), "color");
                if (c.a >= kOpaque) behind = c;
            }
            if (const json* label = ComponentOf(object, "Label")) {
                const json fields = label->value("fields", json::object());
                CountLabel text{name, fields.value("text", ""), ColorField(fields, "color"), behind};
                if (fields.contains("outlineColor") && ColorField(fields, "outlineColor").a >= kOpaque)
                    text.backing = ColorField(fields, "outlineColor");
                texts.push_back(text);
            }
            if (object.contains("children"))
                for (const json& child : object["children"]) walk(child, name, behind);
        };
    if (doc.contains("objects"))
        for (const json& o : doc["objects"]) walk(o, "Main.json", std::nullopt);
    return texts;
}

// The colours a switch gives its button, as the scene sets them (or the component's own).
std::vector<std::pair<std::string, Rgba>> SwitchColours() {
    std::vector<std::pair<std::string, Rgba>> colours;
    std::ifstream in(fs::path(CROWNRUN_CONTENT_DIR) / "scenes" / "Main.json");
    const json doc = json::parse(in, nullptr, /*allow_exceptions=*/false);
    std::function<void(const json&)> walk = [&](const json& object) {
        if (const json* s = ComponentOf(object, "SettingSwitchLabel")) {
            const json fields = s->value("fields", json::object());
            for (const char* state : {"_onColor", "_offColor"})
                if (fields.contains(state))
                    colours.emplace_back(object.value("name", "?") + std::string(" ") + state,
                                         ColorField(fields, state));
                else
                    ADD_FAILURE() << object.value("name", "?") << " leaves " << state << " to the component";
        }
        if (object.contains("children"))
            for (const json& child : object["children"]) walk(child);
    };
    if (doc.contains("objects"))
        for (const json& o : doc["objects"]) walk(o);
    return colours;
}

TEST(HudContrast, TheContrastRatioFollowsTheWebGuidelines) {
    EXPECT_NEAR(Contrast({1, 1, 1}, {0, 0, 0}), 21.0, 1e-9);
    EXPECT_NEAR(Contrast({1, 1, 1}, {1, 1, 1}), 1.0, 1e-9);
    // White on the game's old yellow badge: unreadable.
    EXPECT_LT(Contrast({1, 1, 1}, {0.98, 0.82, 0.16}), 2.0);
}

TEST(HudContrast, EveryShippedCountStandsOutFromItsBacking) {
    const std::vector<CountLabel> counts = ShippedCounts();
    ASSERT_GE(counts.size(), 10u) << "the badges of the runner, the bosses and the King are found";
    for (const CountLabel& count : counts) {
        ASSERT_TRUE(count.backing.has_value()) << count.where << " (\"" << count.text
                                               << "\") has neither an opaque plate behind it nor an outline";
        EXPECT_GE(Contrast(count.color, *count.backing), kLeastContrast) << count.where;
    }
}

TEST(HudContrast, EveryTextOfTheScreenStandsOutFromWhatItIsDrawnOn) {
    const std::vector<CountLabel> texts = MainSceneTexts();
    ASSERT_GE(texts.size(), 20u) << "the main scene's labels are found";
    for (const CountLabel& text : texts) {
        // An outline carries a text over anything; else the plate behind it must.
        const std::optional<Rgba>& on = text.backing;
        EXPECT_TRUE(on.has_value()) << text.where << " (\"" << text.text
                                    << "\") lies over the world with no outline";
        if (on) {
            EXPECT_GE(Contrast(text.color, *on), kLeastContrast)
                << text.where << " (\"" << text.text << "\")";
        }
    }
    // The sound and vibration switches recolour their buttons under white captions.
    const std::vector<std::pair<std::string, Rgba>> switches = SwitchColours();
    EXPECT_EQ(switches.size(), 4u);
    for (const auto& [what, colour] : switches)
        EXPECT_GE(Contrast({1, 1, 1}, colour), kLeastContrast) << what;
}

}  // namespace
