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
#include <unistd.h>

#include "app/check.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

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
        if (!_copy.empty()) fs::remove_all(_copy, ec);
    }
    // A copy of the shipped content to break.
    std::string Copy(const std::string& tag) {
        _copy = fs::path(testing::TempDir()) / ("content_" + std::to_string(::getpid()) + "_" + tag);
        fs::remove_all(_copy);
        fs::copy(CROWNRUN_CONTENT_DIR, _copy, fs::copy_options::recursive);
        return _copy.string();
    }
    static void Edit(const std::string& file, const std::function<void(json&)>& change) {
        json doc;
        {
            std::ifstream in(file);
            in >> doc;
        }
        change(doc);
        std::ofstream(file) << doc.dump(1);
    }

private:
    std::string _savedRoot;
    fs::path _copy;
};

json& ObjectNamed(json& list, const std::string& name) {
    for (json& o : list)
        if (o.value("name", "") == name) return o;
    throw std::runtime_error("no object " + name);
}

json& ComponentOf(json& object, const std::string& type) {
    for (json& c : object["components"])
        if (c["type"] == type) return c;
    throw std::runtime_error("no component " + type);
}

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
                 for (json& child : d["children"])
                     if (child["name"] == "Arrow")
                         ComponentOf(child, "Arrow")["fields"]["_spawnArrows"] = nullptr;
             });
         },
         "/resources/Bosses/Boss3.prefab.json: object 'Boss3/Arrow': field '_spawnArrows' of Arrow: not set"},
        {"a King outside the castle",
         [](const std::string& dir) {
             Edit(dir + "/resources/Track/Castle.prefab.json", [](json& d) {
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
             fs::remove(dir + "/resources/Confettis/2_ConfettiShowerRainbow.prefab.json");
         },
         "/resources/Confettis: the confetti folder needs 3 templates"},
        {"a picture cut short",
         [](const std::string& dir) {
             std::string file = dir + "/resources/Textures/Crown.png";
             std::ifstream in(file, std::ios::binary);
             std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
             in.close();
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = Copy("broken");
        c.breakIt(dir);
        auto problems = crownrun::CheckContent(dir);
        bool named = false;
        for (const auto& line : problems) named = named || line.rfind(dir + c.expected, 0) == 0;
        EXPECT_TRUE(named) << "expected a line starting with " << dir + c.expected << "\ngot:\n"
                           << [&] {
                                  std::string all;
                                  for (const auto& l : problems) all += l + "\n";
                                  return all;
                              }();
        testing::internal::CaptureStdout();
        int status = crownrun::CheckCommand({"--content", dir});
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 3);
    }
}

}  // namespace
