// `crownrun check` on the shipped content, and on copies of it with one fault each: the
// check fails and its line names the file, the object and the field.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "app/check.h"
#include "app/shot.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Gives each test the shipped content or a private copy of it. Copy makes the folder, Edit changes
// one JSON file in it, and TearDown removes it and restores the content root, which is shared by
// the whole process.
class ContentCheck : public testing::Test {
protected:
    void SetUp() override {
        _savedRoot = engine::Resources::ContentRoot();
        // Scenes built by code in other tests would stand in for the content files.
        engine::SceneManager::ClearBuilders();
    }
    void TearDown() override {
        engine::Resources::SetContentRoot(_savedRoot);
        std::error_code ec;
        // The error_code overload doesn't throw, so a folder that can't be deleted doesn't fail
        // the test. A test that made no copy has an empty path and skips this.
        if (!_copy.empty()) fs::remove_all(_copy, ec);
    }
    // A copy of the shipped content to break.
    std::string Copy(const std::string& tag) {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        _copy = fs::path(testing::TempDir()) / ("content_" + std::to_string(::getpid()) + "_" + tag);
        // A table test uses the same tag for every case, so the folder of the case before is
        // cleared first. Otherwise its fault would still be there in the next one.
        fs::remove_all(_copy);
        fs::copy(CROWNRUN_CONTENT_DIR, _copy, fs::copy_options::recursive);
        return _copy.string();
    }
    static void Edit(const std::string& file, const std::function<void(json&)>& change) {
        json doc;
        {
            // The inner block closes the reader before the same file is opened for writing.
            std::ifstream in(file);
            in >> doc;
        }
        change(doc);
        // The temporary stream is flushed and closed at the end of this statement, so a check that
        // follows reads the complete file. The dump lays the text out anew and sorts the keys, so
        // a later ReplaceText on this file may no longer find its text.
        std::ofstream(file) << doc.dump(1);
    }

private:
    std::string _savedRoot;
    fs::path _copy;
};

// Returns a reference into the document, so that assigning through it changes what Edit writes
// back. The first match wins. An entry without a name is passed over, and a missing object throws,
// which fails the test instead of leaving the copy whole.
json& ObjectNamed(json& list, const std::string& name) {
    for (json& o : list)
        if (o.value("name", "") == name) return o;
    throw std::runtime_error("no object " + name);
}

json& ComponentOf(json& object, const std::string& type) {
    // If "components" is absent, the subscript adds a null, the loop runs zero times and the throw
    // below is reached.
    for (json& c : object["components"])
        if (c["type"] == type) return c;
    throw std::runtime_error("no component " + type);
}

// Establishes the baseline for the tables below: without a fault there are no lines and the status
// is 0, so what they find comes from the change they made.
TEST_F(ContentCheck, TheShippedContentIsGood) {
    EXPECT_EQ(crownrun::CheckContent(CROWNRUN_CONTENT_DIR), std::vector<std::string>{});
    EXPECT_EQ(crownrun::CheckCommand({"--content", CROWNRUN_CONTENT_DIR}), 0);
}

TEST_F(ContentCheck, ABrokenCopyFailsNamingFileObjectAndField) {
    struct Case {
        const char* name;
        std::function<void(const std::string& dir)> breakIt;
        std::string expected;  // the start of the line after the copy's folder
    };
    const Case cases[] = {
        {"no fighting clips",
         [](const std::string& dir) {
             // Emptied, not removed: the field is still there, and the line has to say "empty".
             Edit(dir + "/scenes/Main.json", [](json& d) {
                 ComponentOf(ObjectNamed(d["objects"], "GameController"),
                             "KORVEN.GameController")["fields"]["_fightingClips"] = json::array();
             });
         },
         "/scenes/Main.json: object 'GameController': field '_fightingClips' of KORVEN.GameController: "
         "empty"},
        {"too few boss counts",
         [](const std::string& dir) {
             Edit(dir + "/scenes/Level_03.json", [](json& d) {
                 for (json& piece : ObjectNamed(d["objects"], "Run")["children"])
                     if (piece["prefab"] == "Track/BossSet3") {
                         piece["overrides"][0]["fields"]["_bossHealth"] = json::array({10, 20});
                         // Only the first matching piece is changed, which leaves two counts where
                         // its prefab has three spawn points.
                         break;
                     }
             });
         },
         "/scenes/Level_03.json: object 'Run/BossSet': field '_bossHealth' of BossSet: 2 counts for 3 spawn "
         "points"},
        {"more spawn points than boss templates",
         [](const std::string& dir) {
             Edit(dir + "/scenes/Main.json", [](json& d) {
                 json& all = ComponentOf(ObjectNamed(d["objects"], "GameController"),
                                         "KORVEN.GameController")["fields"]["_allBoss"];
                 // The new array copies the first two templates before it replaces the list they
                 // came from. The change is in Main.json, yet the expected line names
                 // Level_01.json, where a set asks for three.
                 all = json::array({all[0], all[1]});
             });
         },
         "/scenes/Level_01.json: object 'Run/BossSet': field '_spawnPoints' of BossSet: 3 spawn points but "
         "the game "
         "controller has 2 boss templates"},
        {"a boss kind without attack range",
         [](const std::string& dir) {
             Edit(dir + "/resources/Bosses/Boss4.prefab.json",
                  [](json& d) { ComponentOf(d, "Boss")["fields"]["_bossIndex"] = 9; });
         },
         "/resources/Bosses/Boss4.prefab.json: object 'Boss4': field '_bossIndex' of Boss: boss kind 9 has "
         "no attack range"},
        {"an archer without its falling arrow",
         [](const std::string& dir) {
             Edit(dir + "/resources/Bosses/Boss3.prefab.json", [](json& d) {
                 // The arrow is a child of the boss, so the path in the line is 'Boss3/Arrow'. A
                 // null reference has to be reported as "not set".
                 for (json& child : d["children"])
                     if (child["name"] == "Arrow")
                         ComponentOf(child, "Arrow")["fields"]["_spawnArrows"] = nullptr;
             });
         },
         "/resources/Bosses/Boss3.prefab.json: object 'Boss3/Arrow': field '_spawnArrows' of Arrow: not set"},
        {"a King outside the castle",
         [](const std::string& dir) {
             Edit(dir + "/resources/Track/Castle.prefab.json", [](json& d) {
                 // Copied by value, because the next line overwrites the slot it came from. The
                 // trigger ends up one level deeper, under Gatehouse, while the King stays where
                 // he was, so they no longer share a parent.
                 json trigger = d["children"][0];
                 d["children"][0] = json{{"name", "Gatehouse"}, {"children", json::array({trigger})}};
             });
         },
         "/scenes/Level_01.json: object 'Run/Castle/Gatehouse/CastleTrigger': the castle trigger and the "
         "King must sit under one parent"},
        {"a gap with nothing to catch a fall",
         [](const std::string& dir) {
             Edit(dir + "/scenes/Level_02.json", [](json& d) {
                 json& track = ObjectNamed(d["objects"], "Track")["children"];
                 // Pits and kill volumes are both left out, since either can catch a fall. The
                 // pieces to keep go into a new array, so nothing is erased from the list while it
                 // is being walked.
                 json kept = json::array();
                 for (json& piece : track)
                     if (piece["prefab"] != "Track/Pit" && piece["prefab"] != "Track/KillVolume")
                         kept.push_back(piece);
                 track = kept;
             });
         },
         "/scenes/Level_02.json: object 'Track/Ground': field 'scale' of Transform: the gap from z 185 to z "
         "193 after this ground piece has no kill volume below it"},
        {"a pit too weak to kill",
         [](const std::string& dir) {
             Edit(dir + "/resources/Track/Pit.prefab.json",
                  [](json& d) { ComponentOf(d, "ObstacleCollision")["fields"]["_damageAmount"] = 5; });
             // The level's kill volumes have to go as well; with one still under the gap, the weak
             // pit would not be the only thing below it. The expected text stops before the
             // runner's count, so that number is not pinned.
             Edit(dir + "/scenes/Level_04.json", [](json& d) {
                 json& track = ObjectNamed(d["objects"], "Track")["children"];
                 json kept = json::array();
                 for (json& piece : track)
                     if (piece["prefab"] != "Track/KillVolume") kept.push_back(piece);
                 track = kept;
             });
         },
         "/scenes/Level_04.json: object 'Track/Pit': field '_damageAmount' of ObstacleCollision: below the "
         "gap from z 155 to z 163, it does not kill a runner carrying"},
        {"a level scene missing", [](const std::string& dir) { fs::remove(dir + "/scenes/Level_06.json"); },
         "/scenes/Level_06.json: missing"},
        {"a confetti template missing",
         [](const std::string& dir) {
             // Takes one template away. The line names the folder, because it is the number of
             // templates that is wrong and not the content of a file.
             fs::remove(dir + "/resources/Confettis/2_ConfettiShowerRainbow.prefab.json");
         },
         "/resources/Confettis: the confetti folder needs 3 templates"},
        {"a picture cut short",
         [](const std::string& dir) {
             std::string file = dir + "/resources/Textures/Crown.png";
             std::ifstream in(file, std::ios::binary);
             // The extra parentheses around the first iterator keep this from being parsed as a
             // function declaration.
             std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
             in.close();
             // Keeps the first half of the bytes, so the picture still begins as a PNG and only
             // decoding it to the end shows the damage. The reader was closed before this
             // truncates the file.
             std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);
         },
         "/resources/Textures/Crown.png: can't be decoded"},
        {"a field of the wrong type",
         [](const std::string& dir) {
             Edit(dir + "/resources/Figures/Player.prefab.json",
                  [](json& d) { ComponentOf(d, "Player")["fields"]["_forwardSpeed"] = "fast"; });
         },
         "/resources/Figures/Player.prefab.json: object 'Player': field '_forwardSpeed' of Player: expected "
         "a number"},
    };
    // Every case gets a fresh copy, so a fault is judged by itself. SCOPED_TRACE puts the case's
    // name into each failure message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = Copy("broken");
        c.breakIt(dir);
        auto problems = crownrun::CheckContent(dir);
        bool named = false;
        // Searching backwards from position 0 can only match at the start, which makes this a
        // "starts with" test. One fault may produce several lines, and one that fits is enough.
        for (const auto& line : problems) named = named || line.rfind(dir + c.expected, 0) == 0;
        // The text after << is built only when the expectation fails, so the list of lines costs
        // nothing in a good run.
        EXPECT_TRUE(named) << "expected a line starting with " << dir + c.expected << "\ngot:\n"
                           << [&] {
                                  std::string all;
                                  for (const auto& l : problems) all += l + "\n";
                                  return all;
                              }();
        // The command's output is captured to keep it out of the test log. Here only the exit
        // status counts: 3 for content with problems, against 0 for the shipped content.
        testing::internal::CaptureStdout();
        int status = crownrun::CheckCommand({"--content", dir});
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 3);
    }
}

// Replaces the first `from` in a file by `to`, for faults JSON can't be edited into.
void ReplaceText(const std::string& file, const std::string& from, const std::string& to) {
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    auto at = text.find(from);
    // Without this a changed layout of the file would leave the copy unbroken, and the case would
    // fail later with a misleading message.
    if (at == std::string::npos) throw std::runtime_error("no '" + from + "' in " + file);
    text.replace(at, from.size(), to);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

json& PlayerInstance(json& level) {
    // Looks for the prefab, not a name, because an instance in a level need not carry a name of
    // its own. The overrides edited by the cases belong to this instance.
    for (json& o : level["objects"])
        if (o.value("prefab", "") == "Figures/Player") return o;
    throw std::runtime_error("no runner");
}

TEST_F(ContentCheck, LoaderHazardsAndValuesTheGameCannotPlayFailWithOneLineNamingWhere) {
    struct Case {
        const char* name;
        std::function<void(const std::string& dir)> breakIt;
        std::string file;                // the line starts with the copy's folder and this
        std::vector<std::string> parts;  // and holds each of these
    };
    const std::string barrel = "/resources/Track/Barrel.prefab.json";
    const std::string level = "/scenes/Level_01.json";
    auto addChild = [](const std::string& file, const std::string& prefab) {
        Edit(file, [&](json& d) { d["children"].push_back(json{{"prefab", prefab}}); });
    };
    const Case cases[] = {
        {"a prefab inside itself",
         [&](const std::string& dir) { addChild(dir + barrel, "Track/Barrel"); },
         barrel,
         {": prefab cycle Track/Barrel -> Track/Barrel"}},
        {"two prefabs inside each other",
         [&](const std::string& dir) {
             addChild(dir + barrel, "Track/Wall");
             addChild(dir + "/resources/Track/Wall.prefab.json", "Track/Barrel");
         },
         barrel,
         {": prefab cycle Track/Barrel -> Track/Wall -> Track/Barrel"}},
        {"a field naming its own prefab",
         [&](const std::string& dir) {
             ReplaceText(dir + barrel, "{\"asset\": \"Materials/Wood\"}", "{\"asset\": \"Track/Barrel\"}");
         },
         barrel,
         {": prefab cycle Track/Barrel -> Track/Barrel"}},
        {"a picture wider than any side read",
         [](const std::string& dir) {
             std::string error;
             ASSERT_TRUE(crownrun::WritePngFile(dir + "/resources/Textures/Coin.png", 5000, 1,
                                                std::vector<std::uint8_t>(5000 * 4, 255), error))
                 << error;
         },
         "/resources/Textures/Coin.png",
         {": is 5000 x 1 pixels, more than 4096 on a side"}},
        {"a confetti of two billion particles",
         [](const std::string& dir) {
             ReplaceText(dir + "/resources/Confettis/0_ConfettiBlastRainbow.prefab.json",
                         "\"maxParticles\": 200", "\"maxParticles\": 2000000000");
         },
         "/resources/Confettis/0_ConfettiBlastRainbow.prefab.json",
         {"field 'maxParticles' of ParticleSystem: 2000000000 is outside 0 to 10000"}},
        {"a sound of a hundred voices",
         [](const std::string& dir) {
             std::string voices;
             for (int i = 0; i < 100; ++i)
                 voices += std::string(i ? "," : "") + "{\"frequency\": 440, \"length\": 0.1}";
             std::ofstream(dir + "/resources/Sounds/Kick.sound.json") << "{\"voices\": [" + voices + "]}";
         },
         "/resources/Sounds/Kick.sound.json",
         {"100 voices, more than 64"}},
        {"a sprite that names itself",
         [](const std::string& dir) {
             std::ofstream(dir + "/resources/Sprites/Coin.sprite.json") << "{\"texture\": \"Sprites/Coin\"}";
         },
         "/resources/Sprites/Coin.sprite.json",
         {": asset cycle Sprites/Coin -> Sprites/Coin"}},
        {"two sprites naming each other",
         [](const std::string& dir) {
             std::ofstream(dir + "/resources/Sprites/Coin.sprite.json") << "{\"texture\": \"Sprites/Gear\"}";
             std::ofstream(dir + "/resources/Sprites/Gear.sprite.json") << "{\"texture\": \"Sprites/Coin\"}";
         },
         "/resources/Sprites/Coin.sprite.json",
         {": asset cycle Sprites/Coin -> Sprites/Gear -> Sprites/Coin"}},
        {"a sprite with an unknown key",
         [](const std::string& dir) {
             std::ofstream(dir + "/resources/Sprites/Cape.sprite.json")
                 << "{\"texture\": \"Textures/Coin\", \"tint\": 1}";
         },
         "/resources/Sprites/Cape.sprite.json",
         {"unknown key 'tint'"}},
        {"the main scene a FIFO",
         [](const std::string& dir) {
             fs::remove(dir + "/scenes/Main.json");
             ASSERT_EQ(mkfifo((dir + "/scenes/Main.json").c_str(), 0644), 0);
         },
         "/scenes/Main.json",
         {"not a regular file"}},
        {"a prefab that is a device",
         [&](const std::string& dir) {
             fs::remove(dir + barrel);
             fs::create_symlink("/dev/zero", dir + barrel);
         },
         barrel,
         {"not a regular file"}},
        {"a key given twice in a prefab",
         [&](const std::string& dir) {
             ReplaceText(dir + barrel, "\"name\": \"Barrel\",", "\"name\": \"Barrel\", \"name\": \"Keg\",");
         },
         barrel,
         {": duplicate key \"name\""}},
        {"a key given twice in a sprite",
         [](const std::string& dir) {
             std::ofstream(dir + "/resources/Sprites/Cape.sprite.json")
                 << "{\"texture\": \"Textures/Coin\", \"texture\": \"Textures/Gear\"}";
         },
         "/resources/Sprites/Cape.sprite.json",
         {": duplicate key \"texture\""}},
        {"a key given twice in a scene's fields",
         [&](const std::string& dir) {
             ReplaceText(dir + "/scenes/Level_02.json", "\"_offsetPositionSpace\": 0,",
                         "\"_offsetPositionSpace\": 0, \"_offsetPositionSpace\": 1,");
         },
         "/scenes/Level_02.json",
         {": duplicate key \"_offsetPositionSpace\""}},
        {"a space with no name",
         [&](const std::string& dir) {
             ReplaceText(dir + "/scenes/Level_02.json", "\"_offsetPositionSpace\": 0,",
                         "\"_offsetPositionSpace\": 99,");
         },
         "/scenes/Level_02.json",
         {"field '_offsetPositionSpace' of KORVEN.CameraFollowRotate: no value 99"}},
        {"a space below zero",
         [&](const std::string& dir) {
             ReplaceText(dir + "/scenes/Level_02.json", "\"_offsetPositionSpace\": 0,",
                         "\"_offsetPositionSpace\": -7,");
         },
         "/scenes/Level_02.json",
         {"field '_offsetPositionSpace' of KORVEN.CameraFollowRotate: no value -7"}},
        {"a game of 2147483647 levels",
         [](const std::string& dir) {
             ReplaceText(dir + "/scenes/Main.json", "\"_totalLevels\": 7", "\"_totalLevels\": 2147483647");
         },
         "/scenes/Main.json",
         {"field '_totalLevels' of KORVEN.LevelController: 2147483647 is more than the 999 levels"}},
        {"islands a billion units long",
         [&](const std::string& dir) {
             ReplaceText(dir + level, "\"seed\": 1, \"to\": 190", "\"seed\": 1, \"to\": 1e9");
         },
         level,
         {": object 'Surroundings': field 'to' of Surroundings: 1000000000 makes a stretch of"}},
        {"twenty thousand overlapping barrels",
         [&](const std::string& dir) {
             Edit(dir + level, [](json& d) {
                 for (int i = 0; i < 20000; ++i) d["objects"].push_back(json{{"prefab", "Track/Barrel"}});
             });
         },
         level,
         {": object 'Barrel': more than 5000 objects in one file"}},
        {"twenty thousand levels of children",
         [&](const std::string& dir) {
             std::string deep = "{\"name\": \"Deep\"}";
             for (int i = 0; i < 20000; ++i) deep = "{\"name\": \"N\", \"children\": [" + deep + "]}";
             std::ofstream(dir + "/resources/Track/Deep.prefab.json") << deep;
         },
         "/resources/Track/Deep.prefab.json",
         {": object 'N/N/N", "objects nested more than 64 deep"}},
        {"a number beyond a double",
         [](const std::string& dir) {
             ReplaceText(dir + "/resources/Figures/Player.prefab.json", "\"_forwardSpeed\": 8",
                         "\"_forwardSpeed\": 1e999");
         },
         "/resources/Figures/Player.prefab.json",
         {": object 'Player': field '_forwardSpeed' of Player: number out of range"}},
        {"a count beyond a float",
         [&](const std::string& dir) {
             Edit(dir + level,
                  [](json& d) { PlayerInstance(d)["overrides"][1]["fields"]["_healthCounts"] = 1e300; });
         },
         level,
         {": object 'Player': field '_healthCounts' of Player: number out of range"}},
        {"ground scaled to nothing",
         [&](const std::string& dir) {
             Edit(dir + level, [](json& d) {
                 ObjectNamed(d["objects"], "Track")["children"][0]["transform"]["scale"] =
                     json::array({9, 0, 250});
             });
         },
         level,
         {": object 'Track/Ground': field 'scale' of Transform: a collider on an object scaled to"}},
        {"a boss count of INT_MIN",
         [&](const std::string& dir) { ReplaceText(dir + level, "[15, 20, 10]", "[15, -2147483648, 10]"); },
         level,
         {": object 'Run/BossSet': field '_bossHealth' of BossSet: item 1: -2147483648 is outside 1 to"}},
        {"an enumeration value with no name",
         [](const std::string& dir) {
             ReplaceText(dir + "/scenes/Main.json", "\"renderMode\": \"ScreenSpaceOverlay\"",
                         "\"renderMode\": 99");
         },
         "/scenes/Main.json",
         {"field 'renderMode' of Canvas: no value 99"}},
        {"layer -1",
         [&](const std::string& dir) { Edit(dir + level, [](json& d) { PlayerInstance(d)["layer"] = -1; }); },
         level,
         {": object 'Player': \"layer\" must be from 0 to 31"}},
        {"a start far beyond the track",
         [&](const std::string& dir) {
             Edit(dir + level, [](json& d) {
                 PlayerInstance(d)["transform"]["position"] = json::array({0, 0.02, 2e7});
             });
         },
         level,
         {": object 'Player': field 'position' of Transform: the object stands at"}},
        {"a runner a million times too fast",
         [](const std::string& dir) {
             ReplaceText(dir + "/resources/Figures/Player.prefab.json", "\"_forwardSpeed\": 8",
                         "\"_forwardSpeed\": 1e6");
         },
         "/resources/Figures/Player.prefab.json",
         {": object 'Player': field '_forwardSpeed' of Player: 1000000 is outside 0 to 1000"}},
        {"a damage below zero",
         [&](const std::string& dir) {
             Edit(dir + barrel, [](json& d) { d["components"][0]["fields"]["_damageAmount"] = -5; });
         },
         barrel,
         {": object 'Barrel': field '_damageAmount' of Barrel: -5 is outside 0 to"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = Copy("limits");
        c.breakIt(dir);
        auto problems = crownrun::CheckContent(dir);
        bool named = false;
        for (const auto& line : problems) {
            bool all = line.rfind(dir + c.file, 0) == 0 && line.find('\n') == std::string::npos;
            for (const auto& part : c.parts) all = all && line.find(part) != std::string::npos;
            named = named || all;
        }
        std::string all;
        for (const auto& l : problems) all += l + "\n";
        EXPECT_TRUE(named) << "expected a line of " << dir + c.file << " holding the parts; got:\n" << all;
        testing::internal::CaptureStdout();
        int status = crownrun::CheckCommand({"--content", dir});
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 3);
    }
}

}  // namespace
