/*
 * Checks that the main scene, the levels and the confetti prefabs fit together: that needed
 * objects, components, references and animation events are present and that counts agree across
 * scenes. CheckContentRules reads the main scene first, because the number of levels and of boss
 * templates found there steers the level checks that follow. Problems go through one Report into
 * one list, and most checks carry on after a finding so that a single run shows as much as it can.
 * The content root must be set and the files must already have passed their format check, as
 * CheckContent sees to.
 */
#include "app/content_rules.h"

#include <algorithm>
#include <map>
#include <memory>
#include <typeindex>

#include "app/content_limits.h"
#include "camera/camera_follow_rotate.h"
#include "combat/arrow.h"
#include "combat/boss.h"
#include "combat/boss_set.h"
#include "combat/boss_trigger.h"
#include "combat/castle_trigger.h"
#include "combat/king.h"
#include "engine/anim/animator.h"
#include "engine/anim/hash.h"
#include "engine/core/format.h"
#include "engine/core/resources.h"
#include "engine/core/scene_format.h"
#include "engine/core/transform.h"
#include "engine/core/type_registry.h"
#include "engine/fx/particle_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/camera_shake.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "flow/game_controller.h"
#include "flow/level_controller.h"
#include "flow/level_manager.h"
#include "runner/color_trigger.h"
#include "runner/in_active.h"
#include "runner/obstacle_collision.h"
#include "runner/player.h"
#include "runner/ragdoll.h"
#include "utilities/timer.h"

namespace crownrun {
namespace {

using engine::GameObject;
using Roots = std::vector<std::unique_ptr<GameObject>>;

// The level controller wraps the level index back to this one after the last level.
constexpr int kRepeatLevelIndex = 2;
// ParticleType has three kinds, each the template at its number in "Confettis".
constexpr std::size_t kConfettiKinds = 3;
// Serves both as the resource path to load from and as the folder named in the report, so the two
// can't drift apart.
const char* const kConfettiFolder = "Confettis";
// The controls the autopilot (and the players) press, found by their object names.
const char* const kStartButton = "Start";
// Bot::Frame clicks this name after a win and the Retry name after a loss. An object renamed in
// the scene alone would leave the autopilot with nothing to press.
const char* const kContinueButton = "Continue";
const char* const kRetryButton = "Retry";

// Gives the same form as the paths in content_limits.cpp, so both checks name an object alike.
std::string PathOf(const GameObject& o) {
    std::string path = o.name();
    for (const GameObject* p = o.parent(); p; p = p->parent()) path = p->name() + "/" + path;
    return path;
}

// Sets the wording of the three kinds of line: a whole file, an object in it, or one field of a
// component. It writes straight into the caller's vector, which must outlive it.
class Report {
public:
    explicit Report(std::vector<std::string>& lines) : _lines(lines) {}

    // For problems with no object to point at, such as something the scene lacks altogether.
    void File(const std::string& file, const std::string& problem) {
        _lines.push_back(file + ": " + problem);
    }
    void Object(const std::string& file, const GameObject& o, const std::string& problem) {
        _lines.push_back(file + ": object '" + PathOf(o) + "': " + problem);
    }
    // `field` and `type` are printed as given, so they must be spelled as in the content for a
    // reader to find the place.
    void Field(const std::string& file, const GameObject& o, const char* field, const char* type,
               const std::string& problem) {
        _lines.push_back(file + ": object '" + PathOf(o) + "': field '" + field + "' of " + type + ": " +
                         problem);
    }

private:
    std::vector<std::string>& _lines;
};

// Gathers components from all roots, in root order, with inactive objects included. The pointers
// belong to `roots` and are good only while it lives.
template <class T>
std::vector<T*> AllOf(const Roots& roots) {
    std::vector<T*> out;
    for (const auto& root : roots) {
        auto found = root->GetComponentsInChildren<T>(true);
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}

// Returns the first match in depth-first order. The visit can't be stopped early, so the test of
// `found` is what keeps a later object of the same name from replacing it.
GameObject* FindNamed(const Roots& roots, const std::string& name) {
    GameObject* found = nullptr;
    for (const auto& root : roots)
        root->VisitDepthFirst([&](GameObject& o) {
            if (!found && o.name() == name) found = &o;
        });
    return found;
}

// Where each prefab's template root came from, to name the file of a problem inside it.
std::map<const GameObject*, std::string> PrefabFiles(const std::string& contentDir) {
    // Keyed by address, so a lookup succeeds only for the very root object the resource store
    // holds; CheckMain has a fallback for the others.
    std::map<const GameObject*, std::string> files;
    for (engine::Asset* a : engine::Resources::LoadAllAssets(""))
        if (auto* prefab = dynamic_cast<engine::Prefab*>(a))
            files[prefab->root()] = contentDir + "/resources/" + prefab->path() + ".prefab.json";
    return files;
}

bool HasEvent(const engine::AnimatorState& state, const char* method) {
    for (const auto& e : state.events)
        if (e.method == method) return true;
    return false;
}

// An event in any state counts here, whereas a boss is asked for the event in the one state that
// its kind names.
bool ControllerHasEvent(const engine::AnimatorController& c, const char* method) {
    for (const auto& s : c.states())
        if (HasEvent(s, method)) return true;
    return false;
}

// What the level checks need to know of the main scene, as plain numbers, so that scene can be
// freed before a level is loaded. The defaults stand when no controller is found: with totalLevels
// at 0 no level is read.
struct MainFacts {
    bool found = false;
    std::size_t bossTemplates = 0;
    int totalLevels = 0;
};

// One boss kind: its count display, body, ragdoll and the attack state its kind names.
void CheckBossTemplate(Report& report, const std::string& file, const GameObject& root,
                       const KORVEN::GameController& gc) {
    auto* boss = root.GetComponent<Boss>();
    // The kind, the hips and the attack state are all read from this component, so without it the
    // other checks are left out.
    if (!boss) {
        report.Object(file, root, "a boss template needs a Boss component on its root");
        return;
    }
    // Boss kinds count from 1, not 0. With three attack ranges the kinds 1, 2 and 3 pass, while 0
    // and 4 are reported; with none, every kind is.
    const int kinds = static_cast<int>(gc._atackRange.size());
    if (boss->_bossIndex < 1 || boss->_bossIndex > kinds)
        report.Field(file, root, "_bossIndex", "Boss",
                     "boss kind " + std::to_string(boss->_bossIndex) +
                         " has no attack range: _atackRange of the game controller holds " +
                         std::to_string(kinds) + " kinds (1 to " + std::to_string(kinds) + ")");
    if (!boss->_hips)
        report.Field(file, root, "_hips", "Boss", "not set; a kicked boss is pushed by its hips");
    // The collider, Rigidbody and Ragdoll are looked for on the root object itself. The label,
    // canvas and particles may sit on a child, even an inactive one.
    if (!root.GetComponent<engine::Collider>())
        report.Object(file, root, "a boss needs a collider on its root");
    if (!root.GetComponent<engine::Rigidbody>())
        report.Object(file, root, "a boss needs a Rigidbody on its root");
    if (!root.GetComponent<Ragdoll>()) report.Object(file, root, "a boss needs a Ragdoll on its root");
    if (!root.GetComponentInChildren<engine::Label>(true))
        report.Object(file, root, "a boss needs a Label for its count");
    if (!root.GetComponentInChildren<engine::Canvas>(true))
        report.Object(file, root, "a boss needs a Canvas for its count");
    if (!root.GetComponentInChildren<engine::ParticleSystem>(true))
        report.Object(file, root, "a boss needs a ParticleSystem for its kick burst");
    auto* animator = root.GetComponent<engine::Animator>();
    // A missing animator and an animator without a controller end in the same line, and the attack
    // state can't be looked up in either case.
    engine::AnimatorController* controller = animator ? animator->controller() : nullptr;
    if (!controller) {
        report.Field(file, root, "controller", "Animator", "a boss needs an animator with a controller");
        return;
    }
    // The kind is part of the state's name: a boss of kind 2 needs a state called "Character 2" in
    // its controller.
    std::string stateName = engine::Format("Character {0}", boss->_bossIndex);
    int state = controller->FindState(stateName);
    if (state < 0) {
        report.Field(file, root, "controller", "Animator",
                     "the controller has no state '" + stateName + "' for boss kind " +
                         std::to_string(boss->_bossIndex));
        return;
    }
    const auto& s = controller->states()[static_cast<std::size_t>(state)];
    // The two events are the ways a boss strikes, hand to hand or with arrows. One is enough; a
    // state with both is still checked as an archer.
    bool melee = HasEvent(s, "CallPlayerDeath"), archer = HasEvent(s, "CallShootArrow");
    if (!melee && !archer)
        report.Field(file, root, "controller", "Animator",
                     "state '" + stateName +
                         "' calls neither CallPlayerDeath nor CallShootArrow: the boss could not strike");
    if (archer) {
        // Only an archer needs an Arrow, so a boss that strikes by hand passes without one.
        auto* arrow = root.GetComponentInChildren<Arrow>(true);
        if (!arrow)
            report.Object(file, root,
                          "state '" + stateName + "' shoots arrows but the boss has no Arrow below it");
        else if (!arrow->_spawnArrows)
            report.Field(file, *arrow->gameObject(), "_spawnArrows", "Arrow",
                         "not set; the falling arrows are copied from it");
    }
}

// Returns early unless there is exactly one game controller, since the checks below read its
// fields. The facts then keep their defaults, so no level is checked, though the confetti still
// is.
MainFacts CheckMain(Report& report, const std::string& contentDir, const std::string& file,
                    const Roots& roots) {
    MainFacts facts;
    auto controllers = AllOf<KORVEN::GameController>(roots);
    if (controllers.size() != 1) {
        report.File(file, "the main scene needs one KORVEN.GameController, found " +
                              std::to_string(controllers.size()));
        return facts;
    }
    KORVEN::GameController& gc = *controllers[0];
    const GameObject& go = *gc.gameObject();
    const char* type = "KORVEN.GameController";
    facts.found = true;
    // Counts the list's length, with entries that are not set included; those are reported one by
    // one further down.
    facts.bossTemplates = gc._allBoss.size();
    struct Needed {
        const char* field;
        bool set;
    };
    // The references have different types, so each is reduced to whether it is set and one loop
    // can report them all. A new reference the controller can't do without needs a row here, under
    // the exact name of its field.
    const Needed needed[] = {
        {"_levelText", static_cast<bool>(gc._levelText)},
        {"_victoryPanel", static_cast<bool>(gc._victoryPanel)},
        {"_gameOverPanel", static_cast<bool>(gc._gameOverPanel)},
        {"_touchPad", static_cast<bool>(gc._touchPad)},
        {"_retry", static_cast<bool>(gc._retry)},
        {"_continue", static_cast<bool>(gc._continue)},
        {"_positiveSound", static_cast<bool>(gc._positiveSound)},
        {"_negativeSound", static_cast<bool>(gc._negativeSound)},
        {"_actionSceneSound", static_cast<bool>(gc._actionSceneSound)},
        {"_backGroundSound", static_cast<bool>(gc._backGroundSound)},
        {"_confettiBlastSound", static_cast<bool>(gc._confettiBlastSound)},
        {"_fightingSound", static_cast<bool>(gc._fightingSound)},
        {"_bossDeathSound", static_cast<bool>(gc._bossDeathSound)},
        {"_win_LoseSound", static_cast<bool>(gc._win_LoseSound)},
        {"_kickSound", static_cast<bool>(gc._kickSound)},
        {"_LoseClip", static_cast<bool>(gc._LoseClip)},
        {"_tap_Tap", static_cast<bool>(gc._tap_Tap)},
    };
    for (const auto& n : needed)
        if (!n.set) report.Field(file, go, n.field, type, "not set");
    if (gc._fightingClips.empty())
        report.Field(file, go, "_fightingClips", type, "empty; the King fight needs at least one clip");
    // A list can have a length and still hold empty entries, so each entry is looked at by itself.
    for (std::size_t i = 0; i < gc._fightingClips.size(); ++i)
        if (!gc._fightingClips[i])
            report.Field(file, go, "_fightingClips", type, "item " + std::to_string(i) + " is not set");
    if (gc._allBoss.empty())
        report.Field(file, go, "_allBoss", type, "empty; boss groups draw their bosses from it");
    if (gc._atackRange.empty())
        report.Field(file, go, "_atackRange", type, "empty; every boss kind needs its attack range");
    auto prefabFiles = PrefabFiles(contentDir);
    for (std::size_t i = 0; i < gc._allBoss.size(); ++i) {
        const GameObject* boss = gc._allBoss[i].get();
        if (!boss) {
            report.Field(file, go, "_allBoss", type, "item " + std::to_string(i) + " is not set");
            continue;
        }
        // A template that comes from a prefab is reported under the prefab's own file, where it
        // has to be mended. One that isn't found there is reported under the main scene.
        auto it = prefabFiles.find(boss);
        CheckBossTemplate(report, it != prefabFiles.end() ? it->second : file, *boss, gc);
    }

    // With none or several, totalLevels stays 0 and no level scene is read.
    auto levels = AllOf<KORVEN::LevelController>(roots);
    if (levels.size() != 1) {
        report.File(
            file, "the main scene needs one KORVEN.LevelController, found " + std::to_string(levels.size()));
    } else {
        facts.totalLevels = levels[0]->_totalLevels;
        // The cycle returns to level 2, so a game needs at least three levels: a total of 2 is
        // reported and 3 passes. A total that is too small is still kept, so the levels it counts
        // are checked all the same.
        if (facts.totalLevels <= kRepeatLevelIndex)
            report.Field(file, *levels[0]->gameObject(), "_totalLevels", "KORVEN.LevelController",
                         "must be more than " + std::to_string(kRepeatLevelIndex) +
                             ", the level the cycle returns to");
        // Each level is a scene file read here; past the limit none is.
        if (facts.totalLevels > kMaxLevels) {
            report.Field(file, *levels[0]->gameObject(), "_totalLevels", "KORVEN.LevelController",
                         std::to_string(facts.totalLevels) + " is more than the " +
                             std::to_string(kMaxLevels) + " levels a game may have");
            // Makes the loop in CheckContentRules read nothing. A mistyped total of 5000000 then
            // costs one line instead of millions of lines about missing files.
            facts.totalLevels = 0;
        }
    }
    auto managers = AllOf<KORVEN::LevelManager>(roots);
    if (managers.size() != 1) {
        report.File(file,
                    "the main scene needs one KORVEN.LevelManager, found " + std::to_string(managers.size()));
    } else if (engine::Animator* overlay = managers[0]->_transition.get()) {
        // The trigger is looked up by the hash of its name, so the spelling and the capital letter
        // both matter.
        engine::AnimatorController* c = overlay->controller();
        if (!c || !c->HasTrigger(engine::StringToHash("Start")))
            report.Field(file, *overlay->gameObject(), "controller", "Animator",
                         "the transition overlay's controller needs a trigger \"Start\"");
    } else {
        report.Field(file, *managers[0]->gameObject(), "_transition", "KORVEN.LevelManager", "not set");
    }
    // A scene without a Timer passes; one that has a Timer must have the Label on the same object,
    // not on a child.
    for (KORVEN::Timer* timer : AllOf<KORVEN::Timer>(roots))
        if (!timer->GetComponent<engine::Label>())
            report.Object(file, *timer->gameObject(), "the level clock needs a Label on its own object");
    // Only the first object of each name is looked at, so another object called "Start" that comes
    // earlier and has no Button is reported even when a proper button follows.
    for (const char* name : {kStartButton, kContinueButton, kRetryButton}) {
        GameObject* o = FindNamed(roots, name);
        if (!o || !o->GetComponent<engine::Button>())
            report.File(file, std::string("the main scene needs a Button named \"") + name +
                                  "\" (players and the autopilot press it)");
    }
    // One good pair is enough for each flag, but its two components must share an object: a
    // CanvasScaler on one object and a Canvas on another don't count.
    bool scaler = false, eventSystem = false;
    for (engine::CanvasScaler* s : AllOf<engine::CanvasScaler>(roots))
        scaler = scaler || s->GetComponent<engine::Canvas>();
    for (engine::EventSystem* e : AllOf<engine::EventSystem>(roots))
        eventSystem = eventSystem || e->GetComponent<engine::StandaloneInputModule>();
    if (!scaler) report.File(file, "the main scene needs a Canvas with a CanvasScaler");
    if (!eventSystem) report.File(file, "the main scene needs an EventSystem with a StandaloneInputModule");
    return facts;
}

// The world bounds of a box collider (of a template: its transform is already placed).
struct Bounds {
    engine::Vector3 min{0.0f}, max{0.0f};
};
// Gives the upright box that just encloses the turned one, so a slanted piece takes up more room
// here than its real shape does.
Bounds BoxBounds(const engine::BoxCollider& box) {
    const engine::Transform& t = *box.transform();
    const engine::Vector3 centre = t.TransformPoint(box.center());
    // Half the size on each of the box's own axes. The absolute value keeps a mirrored, negative
    // scale from turning the extents inside out.
    const engine::Vector3 half = 0.5f * box.size() * glm::abs(t.lossyScale());
    const glm::mat3 turn = glm::mat3_cast(t.rotation());
    engine::Vector3 reach(0.0f);
    // Each column of the matrix is one of the box's axes as it points in the world, and its share
    // of the reach is added up. Half sizes (1, 1, 5) turned 90 degrees about y give a reach of (5,
    // 1, 1): the long side now lies along x.
    for (int axis = 0; axis < 3; ++axis) reach += glm::abs(turn[axis]) * half[axis];
    return {centre - reach, centre + reach};
}

// Bits of track shorter than this along z are joints of ground pieces, not gaps.
constexpr float kSmallestGap = 0.01f;

// Every gap between ground pieces needs a volume below it, across the whole track, that
// kills any runner: one that falls in must die, not fall for ever.
void CheckGaps(Report& report, const std::string& file, const Roots& roots) {
    struct Piece {
        Bounds bounds;
        const GameObject* object;
    };
    std::vector<Piece> ground, volumes;
    // Only box colliders take part. A trigger tagged "Ground" is no ground, since nothing can
    // stand on it, but it still counts as a volume if it has an ObstacleCollision.
    for (engine::BoxCollider* box : AllOf<engine::BoxCollider>(roots)) {
        if (!box->isTrigger() && box->gameObject()->CompareTag("Ground"))
            ground.push_back({BoxBounds(*box), box->gameObject()});
        else if (box->isTrigger() && box->gameObject()->GetComponent<ObstacleCollision>())
            volumes.push_back({BoxBounds(*box), box->gameObject()});
    }
    // A gap lies between two pieces, so with fewer than two there is nothing to measure.
    if (ground.size() < 2) return;
    // The most a runner can carry: its starting count and every standing character's gift.
    float most = 0.0f;
    for (Player* p : AllOf<Player>(roots)) most = std::max(most, p->_healthCounts);
    // Only gifts above 0 are added, as if the runner collected every one of them. A start of 10
    // with amounts 5, -3 and 20 makes 35, the count a volume must be able to take.
    for (InActive* s : AllOf<InActive>(roots))
        most += static_cast<float>(std::max(s->_damageORRepairAmount, 0));
    // The sweep below relies on pieces in order of where they begin. Sorting must also come before
    // any pointer into the vector is taken, because it moves the pieces.
    std::sort(ground.begin(), ground.end(),
              [](const Piece& a, const Piece& b) { return a.bounds.min.z < b.bounds.min.z; });
    // The farthest z that ground has covered so far, not the end of the previous piece. With
    // pieces 0 to 50, 10 to 20 and 50 to 80, comparing neighbours would find a false gap from 20
    // to 50; this finds none.
    float reached = ground.front().bounds.max.z;
    const Piece* before = &ground.front();
    for (const Piece& next : ground) {
        // With ground up to 50, a piece that begins at 50.005 is a joint and one that begins at
        // 50.5 leaves a gap. The first piece is compared with its own end and so passes.
        if (next.bounds.min.z > reached + kSmallestGap) {
            const float from = reached, to = next.bounds.min.z;
            // The width to cover is that of both edges together: pieces spanning x -3 to 3 and -2
            // to 4 need volumes from -3 to 4.
            const float left = std::min(before->bounds.min.x, next.bounds.min.x);
            const float right = std::max(before->bounds.max.x, next.bounds.max.x);
            // The lower of the two surfaces. A volume that rises above it doesn't count, as it
            // could touch a runner who is still on the ground.
            const float top = std::min(before->bounds.max.y, next.bounds.max.y);
            // Walk the gap from its start, volume by volume, as far as lethal ones reach.
            float covered = from;
            // Remembers a volume that lies in the right place but does too little damage, so that
            // the report can name it instead of saying there is none.
            const GameObject* weak = nullptr;
            // The volumes are in no order, so they are gone through again until a pass adds
            // nothing. For a gap from 20 to 40 with volumes 30 to 40 and then 20 to 30, the first
            // pass skips the former and gets to 30, and the second gets to 40.
            for (bool grew = true; grew && covered < to;) {
                grew = false;
                for (const Piece& v : volumes) {
                    // A volume must span the full width, stay below the ground, begin no later
                    // than the point reached and end beyond it. The last condition makes each step
                    // move forward; without it a volume already used would be taken again and the
                    // loop would not end.
                    const Bounds& b = v.bounds;
                    if (b.min.x > left || b.max.x < right || b.max.y > top || b.min.z > covered ||
                        b.max.z <= covered)
                        continue;
                    // Damage equal to the largest count is enough. A weaker volume is passed over
                    // and doesn't extend the covered stretch, but a stronger one in the same place
                    // still can.
                    if (static_cast<float>(v.object->GetComponent<ObstacleCollision>()->_damageAmount) <
                        most) {
                        weak = v.object;
                        continue;
                    }
                    covered = b.max.z;
                    grew = true;
                }
            }
            // A weak volume alone is no problem: nothing is reported when lethal ones cover the
            // whole gap.
            if (covered < to) {
                const std::string gap =
                    "the gap from z " + engine::Format("{0}", from) + " to z " + engine::Format("{0}", to);
                if (weak)
                    report.Field(file, *weak, "_damageAmount", "ObstacleCollision",
                                 "below " + gap + ", it does not kill a runner carrying " +
                                     engine::Format("{0}", most));
                else
                    report.Field(file, *before->object, "scale", "Transform",
                                 gap +
                                     " after this ground piece has no kill volume below it across the track "
                                     "(a trigger with an ObstacleCollision): a runner that falls in would "
                                     "fall for ever");
            }
        }
        // A piece that ends inside the stretch already reached changes nothing, so `before` stays
        // the piece at whose far edge the next gap would begin.
        if (next.bounds.max.z > reached) {
            reached = next.bounds.max.z;
            before = &next;
        }
    }
}

// Goes through one level's scene. A failed check leaves out only those that depend on the same
// object, so a level without a Player still has its camera, ground, bosses and castle checked.
void CheckLevel(Report& report, const std::string& file, const Roots& roots, const MainFacts& main) {
    auto players = AllOf<Player>(roots);
    if (players.size() != 1) {
        report.File(file, "a level needs one Player, found " + std::to_string(players.size()));
    } else {
        Player& p = *players[0];
        const GameObject& go = *p.gameObject();
        if (!p._hips)
            report.Field(file, go, "_hips", "Player",
                         "not set; the ragdoll is pushed and followed by its hips");
        // The limits in content_limits.cpp let a speed of 0 pass; in a level it would leave the
        // runner standing at the start.
        if (p._forwardSpeed <= 0.0f)
            report.Field(file, go, "_forwardSpeed", "Player", "must be above 0, or the runner never arrives");
        if (!go.GetComponent<engine::Rigidbody>())
            report.Object(file, go, "the runner needs a Rigidbody on its own object");
        if (!go.GetComponent<engine::Collider>())
            report.Object(file, go, "the runner needs a collider on its own object");
        if (!go.GetComponent<Ragdoll>())
            report.Object(file, go, "the runner needs a Ragdoll on its own object");
        if (!go.GetComponentInChildren<engine::Label>(true))
            report.Object(file, go, "the runner needs a Label for its count");
        if (!go.GetComponentInChildren<engine::Image>(true))
            report.Object(file, go, "the runner needs an Image for its badge");
        auto* body = go.GetComponentInChildren<engine::SkinnedMeshRenderer>(true);
        // The colour is read from the material, so a body without one is as bad as no body.
        if (!body || !body->sharedMaterial())
            report.Object(file, go, "the runner needs a SkinnedMeshRenderer with a material: its colour");
        auto* animator = go.GetComponent<engine::Animator>();
        engine::AnimatorController* c = animator ? animator->controller() : nullptr;
        if (!c) {
            report.Field(file, go, "controller", "Animator",
                         "the runner needs an animator with a controller");
        } else {
            // These methods are called from animation clips, so a controller that lacks an event
            // would leave its method uncalled. It doesn't matter which state holds the event.
            for (const char* method : {"StartRayCasting", "DownForce", "CallOnCompleteAction"})
                if (!ControllerHasEvent(*c, method))
                    report.Field(file, go, "controller", "Animator",
                                 std::string("no clip event calls ") + method);
        }
    }
    bool camera = false;
    for (engine::Camera* cam : AllOf<engine::Camera>(roots)) {
        // Cameras without the tag are ignored. If several have it, each must have its follow
        // component and target.
        if (!cam->gameObject()->CompareTag("MainCamera")) continue;
        camera = true;
        auto* follow = cam->GetComponent<KORVEN::CameraFollowRotate>();
        if (!follow)
            report.Object(file, *cam->gameObject(), "the main camera needs a KORVEN.CameraFollowRotate");
        else if (!follow->_target)
            report.Field(file, *cam->gameObject(), "_target", "KORVEN.CameraFollowRotate", "not set");
    }
    if (!camera) report.File(file, "a level needs a Camera tagged \"MainCamera\"");
    if (AllOf<engine::CameraShaker>(roots).empty())
        report.File(file, "a level needs a CameraShaker: hits shake the camera");
    bool ground = false;
    // Any kind of solid collider counts here, while CheckGaps measures boxes only. A level whose
    // ground is made of other shapes passes this check and has no gaps measured.
    for (engine::Collider* c : AllOf<engine::Collider>(roots))
        ground = ground || (!c->isTrigger() && c->gameObject()->CompareTag("Ground"));
    if (!ground)
        report.File(file, "a level needs colliders tagged \"Ground\": the runner lands only on them");
    CheckGaps(report, file, roots);

    for (BossSet* set : AllOf<BossSet>(roots)) {
        const GameObject& go = *set->gameObject();
        const std::size_t points = set->_spawnPoints.size();
        // An empty list is reported here only; the loop and the comparisons that follow then find
        // nothing more to say about it.
        if (points == 0)
            report.Field(file, go, "_spawnPoints", "BossSet", "empty; an encounter needs a boss to fight");
        for (std::size_t i = 0; i < points; ++i)
            if (!set->_spawnPoints[i])
                report.Field(file, go, "_spawnPoints", "BossSet",
                             "item " + std::to_string(i) + " is not set");
        // Four spawn points with three templates are reported, and three with three pass, because
        // a template isn't used twice within a group.
        if (main.found && points > main.bossTemplates)
            report.Field(file, go, "_spawnPoints", "BossSet",
                         std::to_string(points) + " spawn points but the game controller has " +
                             std::to_string(main.bossTemplates) +
                             " boss templates; every spawn point needs a template of its own");
        // Each spawn point takes its count from this list, so it may be longer than the list of
        // points but not shorter.
        if (set->_bossHealth.size() < points)
            report.Field(file, go, "_bossHealth", "BossSet",
                         std::to_string(set->_bossHealth.size()) + " counts for " + std::to_string(points) +
                             " spawn points");
        // The search takes the first BossTrigger at any depth; the parent test below then narrows
        // this to a direct child.
        BossTrigger* trigger = go.GetComponentInChildren<BossTrigger>(true);
        if (!trigger) {
            report.Object(file, go, "a boss group needs a BossTrigger below it");
        } else {
            auto* volume = trigger->GetComponent<engine::Collider>();
            if (!volume || !volume->isTrigger())
                report.Object(file, *trigger->gameObject(),
                              "a BossTrigger needs a trigger collider on its object");
            // A trigger two levels down, or on the BossSet's own object, is reported: its parent
            // would not be the group.
            if (trigger->transform()->parent() != set->transform())
                report.Object(file, *trigger->gameObject(), "a BossTrigger finds its BossSet on its parent");
        }
    }
    auto castles = AllOf<CastleTrigger>(roots);
    if (castles.empty())
        report.File(file, "a level needs a castle: a CastleTrigger and a King under one parent");
    for (CastleTrigger* castle : castles) {
        // A castle trigger at the top of the scene has no parent. The King is then taken as not
        // found, and the line about the shared parent covers this case too.
        engine::Transform* parent = castle->transform()->parent();
        King* king = parent ? parent->gameObject()->GetComponentInChildren<King>(true) : nullptr;
        // The search goes to any depth, so this asks again whether the King is a direct child of
        // the same parent. A King nested one level deeper is reported.
        if (!king || king->transform()->parent() != parent)
            report.Object(file, *castle->gameObject(),
                          "the castle trigger and the King must sit under one parent");
        else if (king->_healthCounts <= 0)
            report.Field(file, *king->gameObject(), "_healthCounts", "King",
                         "must be above 0, or the King is beaten before the fight");
        auto* volume = castle->GetComponent<engine::Collider>();
        if (!volume || !volume->isTrigger())
            report.Object(file, *castle->gameObject(),
                          "a CastleTrigger needs a trigger collider on its object");
    }
    // The loop above starts from the triggers and can't see a King that has none, so this one
    // looks from the King's side.
    for (King* king : AllOf<King>(roots)) {
        engine::Transform* parent = king->transform()->parent();
        if (!parent || !parent->gameObject()->GetComponentInChildren<CastleTrigger>(true))
            report.Object(file, *king->gameObject(), "a King needs a CastleTrigger under its parent");
    }
    // The parts each type declares it needs below it.
    for (const auto& root : roots)
        root->VisitDepthFirst([&](GameObject& o) {
            for (const auto& c : o.components()) {
                // As in content_limits.cpp, the reference lets typeid see the component's real
                // type.
                const engine::Component& component = *c;
                // Climbs from the type through its bases, so a part that a base class asks for is
                // demanded of derived types too. A type that isn't registered gives null, and the
                // loop doesn't start.
                for (const engine::TypeInfo* type = engine::TypeRegistry::Of(std::type_index(typeid(component)));
                     type; type = type->base())
                    for (const engine::PartRule& part : type->parts)
                        if (!part.present(*c))
                            report.Object(file, o, "a " + type->name() + " needs " + part.what);
            }
        });
    for (ColorTrigger* gate : AllOf<ColorTrigger>(roots))
        if (!gate->_material)
            report.Field(file, *gate->gameObject(), "_material", "ColorTrigger",
                         "not set; it is the gate's colour");
    // Inactive characters are included, and the body may be on any child.
    for (InActive* s : AllOf<InActive>(roots)) {
        auto* body = s->gameObject()->GetComponentInChildren<engine::SkinnedMeshRenderer>(true);
        if (!body || !body->sharedMaterial())
            report.Object(file, *s->gameObject(),
                          "a standing character needs a SkinnedMeshRenderer with a material: its colour");
    }
}

// Checks the templates that are picked by their number in the folder.
void CheckConfetti(Report& report, const std::string& contentDir) {
    auto templates = engine::Resources::LoadAll<GameObject>(kConfettiFolder);
    // The loaded roots don't tell which file they came from, so problems are reported under the
    // folder and the object's name.
    std::string folder = contentDir + "/resources/" + kConfettiFolder;
    // One too many is as wrong as one too few: an extra file could shift the numbers, and a kind
    // would then show another's effect.
    if (templates.size() != kConfettiKinds)
        report.File(folder, "the confetti folder needs " + std::to_string(kConfettiKinds) +
                                " templates, one per kind in order, found " +
                                std::to_string(templates.size()));
    for (GameObject* t : templates)
        if (!t->GetComponent<engine::ParticleSystem>())
            report.Object(folder, *t, "a confetti template needs a ParticleSystem on its root");
}

}  // namespace

// Returns the lines in the order main scene, levels by number, confetti; an empty list means every
// rule holds.
std::vector<std::string> CheckContentRules(const std::string& contentDir) {
    std::vector<std::string> lines;
    Report report(lines);
    std::string mainFile = engine::SceneFilePath("Main");
    // Declared outside the block so that it outlives the main scene's objects, which are freed at
    // the closing brace before any level is loaded.
    MainFacts main;
    {
        std::string error;
        Roots roots = engine::LoadSceneTemplates(mainFile, error);
        // Without the main scene the number of levels is unknown, so this one line is the whole
        // report and the confetti isn't checked either.
        if (!error.empty()) {
            report.File(mainFile, "the main scene can't be read, so no level can start");
            return lines;
        }
        main = CheckMain(report, contentDir, mainFile, roots);
    }
    // Level scenes are numbered from 1, and the last one is the total itself.
    for (int level = 1; level <= main.totalLevels; ++level) {
        // The number is padded to two digits: level 3 is looked for as "Level_03" and level 12 as
        // "Level_12".
        std::string name = engine::Format("Level_{0:00}", level);
        std::string file = engine::SceneFilePath(name);
        // A missing level gets its line and the loop goes on, so all the holes in the numbering
        // show up in one run.
        if (!engine::SceneFileExists(name)) {
            report.File(
                file, "missing: the level controller counts " + std::to_string(main.totalLevels) + " levels");
            continue;
        }
        std::string error;
        Roots roots = engine::LoadSceneTemplates(file, error);
        // A level that can't be loaded has no rules checked here: CheckContent reports such a file
        // itself and calls this function only when all files could be read.
        if (error.empty()) CheckLevel(report, file, roots, main);
    }
    CheckConfetti(report, contentDir);
    return lines;
}

}  // namespace crownrun
