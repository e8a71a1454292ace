// The texts of the shipped HUD and badges: every letter is one the font draws as itself
// (no '?' for a letter missing from the atlas, no empty box for one missing from the
// face), and drawn through EGL surfaceless each text leaves ink where its label is.
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/render/font.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "tests/engine/render/render_scene.h"

using namespace engine;
using test_support::RenderScene;

namespace {

namespace fs = std::filesystem;

// Gathers the label texts from the content directory's JSON files and checks them against the font
// in two ways. ShippedLabels walks the directory and CollectLabels searches each parsed document,
// keeping the file beside each text so that a failure can name it. One test asks the font which
// letters it lacks, and another renders the texts and counts pixels. The first test checks the
// font's own report, on which the coverage test rests.
struct ShippedLabel {
    std::string file;
    std::string text;
};

void CollectLabels(const nlohmann::json& node, const std::string& file, std::vector<ShippedLabel>& out) {
    if (node.is_object()) {
        // The order of the conditions matters: indexing a const JSON object with a key it lacks is
        // undefined, so each contains call guards the lookup after it.
        if (node.value("type", "") == "Label" && node.contains("fields") && node["fields"].contains("text"))
            out.push_back({file, node["fields"]["text"].get<std::string>()});
        // Runs for label nodes too, so labels nested at any depth inside another label are found.
        for (const auto& [key, value] : node.items()) CollectLabels(value, file, out);
    } else if (node.is_array()) {
        for (const auto& value : node) CollectLabels(value, file, out);
    }
}

std::vector<ShippedLabel> ShippedLabels() {
    std::vector<ShippedLabel> labels;
    for (const auto& entry : fs::recursive_directory_iterator(CROWNRUN_CONTENT_DIR)) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        // With exceptions off, malformed JSON gives a discarded value, which is neither object nor
        // array, so CollectLabels adds nothing for that file.
        const nlohmann::json doc = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
        CollectLabels(doc, fs::relative(entry.path(), CROWNRUN_CONTENT_DIR).string(), labels);
    }
    return labels;
}

TEST(HudText, TheFontReportsLettersItCannotDraw) {
    Font font;
    ASSERT_TRUE(font.Load());
    EXPECT_TRUE(font.MissingCharacters("<b>LEVEL</b> 7 \xE2\x86\x90 \xC3\x97").empty());
    // A star the atlas has, an emoji it lacks, and a letter of a script the face lacks.
    const std::vector<std::uint32_t> missing =
        font.MissingCharacters("\xE2\x98\x85 \xF0\x9F\x98\x80 \xE0\xA4\x95");
    // The code points are expected in the order of the text. The star and the spaces are absent
    // because the font can draw them.
    EXPECT_EQ(missing, (std::vector<std::uint32_t>{0x1F600, 0x0915}));
}

TEST(HudText, EveryShippedLabelDrawsEachOfItsLetters) {
    const std::vector<ShippedLabel> labels = ShippedLabels();
    // Without this floor, a wrong directory would give an empty list and the loop would pass
    // without checking anything.
    ASSERT_GT(labels.size(), 10u) << "the content's labels are found";
    Font font;
    ASSERT_TRUE(font.Load());
    for (const ShippedLabel& label : labels)
        EXPECT_TRUE(font.MissingCharacters(label.text).empty())
            << label.file << ": \"" << label.text << "\" has a letter the font lacks";
}

TEST(HudText, EveryShippedLabelTextLeavesInkWhereItsLabelIs) {
    RenderScene s;
    REQUIRE_RENDERING(s);
    GameObject* canvas = s.ScreenCanvas();
    auto* backdrop =
        s.Element("Backdrop", *canvas->transform(), {0, 0, 1080, 1920})->gameObject()->AddComponent<Image>();
    backdrop->SetColor({0.0f, 0.0f, 0.0f, 1.0f});
    // The backdrop starts at the canvas origin and fills it, so the same rectangle serves to place
    // the label and to count its pixels.
    const Rect box{40, 860, 1000, 200};
    auto* label = s.Element("Label", *backdrop->transform(), box)->gameObject()->AddComponent<Label>();
    label->SetFontSize(64.0f);
    label->SetAlignment(TextAlignment::Midline);
    label->SetColor(Color::White());
    std::set<std::string> seen;
    for (const ShippedLabel& shipped : ShippedLabels()) {
        int visible = 0;
        for (std::uint32_t c : DecodeUtf8(shipped.text))
            if (c != ' ' && c != '\n') ++visible;
        // Blank texts are passed over before they reach the set, and insert reports false for a
        // text already drawn, so each distinct text is rendered once.
        if (visible == 0 || !seen.insert(shipped.text).second) continue;
        label->SetText(shipped.text);
        s.Frame();
        const int ink = s.Count(box, {255, 255, 255}, 120);
        // The threshold grows with the text: "130" has three visible characters and needs more
        // than 12 white pixels. Characters of rich text tags count as visible here, which raises
        // the bar for tagged texts.
        EXPECT_GT(ink, 4 * visible) << shipped.file << ": \"" << shipped.text
                                    << "\"; picture: " << s.Save("hud-text");
    }
}

}  // namespace
