/*
 * Reads scene files and prefabs as object trees and writes a line of text for numbers a level
 * can't be played with. CheckContentLimits takes the scenes in sorted order, then the prefabs, and
 * gives each file its own Limits, which walks the tree and appends to one shared vector. Some
 * ranges are written out here per component; the others come from bounds that types declare in the
 * type registry. A finding doesn't end the walk, so one object can add several lines.
 */
#include "app/content_limits.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <typeindex>

#include "combat/boss_set.h"
#include "combat/king.h"
#include "engine/core/format.h"
#include "engine/core/resources.h"
#include "engine/core/scene_format.h"
#include "engine/core/transform.h"
#include "engine/core/type_registry.h"
#include "engine/fx/particle_system.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_library.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/surroundings.h"
#include "runner/hazard.h"
#include "runner/player.h"

namespace crownrun {
namespace {

// The damage limit and kMaxCount are separate constants, so the build stops when one is changed
// without the other.
static_assert(kMostDamage == kMaxCount, "a hit may take at most the largest count");

namespace fs = std::filesystem;
using engine::GameObject;
using engine::Vector3;

// Climbs from the object to its root and puts each parent's name in front: a Hand under Arm under
// Boss reads "Boss/Arm/Hand".
std::string PathOf(const GameObject& o) {
    std::string path = o.name();
    for (const GameObject* p = o.parent(); p; p = p->parent()) path = p->name() + "/" + path;
    return path;
}

std::string Text(float value) { return engine::FormatFloat(value); }

std::string Text(const Vector3& v) { return "(" + Text(v.x) + ", " + Text(v.y) + ", " + Text(v.z) + ")"; }

// Made anew for each file, so its lines carry that file's name. It keeps a reference to the
// caller's vector, which must outlive it.
class Limits {
public:
    Limits(std::vector<std::string>& lines, std::string file) : _lines(lines), _file(std::move(file)) {}

    void Field(const GameObject& o, const char* field, const char* type, const std::string& problem) {
        _lines.push_back(_file + ": object '" + PathOf(o) + "': field '" + field + "' of " + type + ": " +
                         problem);
    }

    // `value` within [low, high]; `what` says what the value is for.
    void Range(const GameObject& o, const char* field, const char* type, float value, float low, float high,
               const char* what) {
        // Both ends belong to the range. A value that is not a number fails both comparisons and
        // so is reported too.
        if (value >= low && value <= high) return;
        Field(o, field, type,
              Text(value) + " is outside " + Text(low) + " to " + Text(high) + " (" + what + ")");
    }

    void Object(const GameObject& o) {
        Vector3 p = o.transform()->position();
        if (std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)}) > kMaxCoordinate)
            Field(o, "position", "Transform",
                  "the object stands at " + Text(p) + ", beyond " + Text(kMaxCoordinate) +
                      " from the origin, where nothing can be played");
        // The world scale is tested, so a zero or negative scale on a parent shows up at the child
        // that has the collider.
        if (o.GetComponent<engine::Collider>()) {
            Vector3 s = o.transform()->lossyScale();
            if (s.x <= 0.0f || s.y <= 0.0f || s.z <= 0.0f)
                Field(o, "scale", "Transform",
                      "a collider on an object scaled to " + Text(s) +
                          ": every axis must be above 0, or things pass through it");
        }
        if (auto* box = o.GetComponent<engine::BoxCollider>()) {
            Vector3 s = box->size();
            if (s.x <= 0.0f || s.y <= 0.0f || s.z <= 0.0f)
                Field(o, "size", "BoxCollider", Text(s) + ": every side must be above 0");
        }
        if (auto* sphere = o.GetComponent<engine::SphereCollider>(); sphere && sphere->radius() <= 0.0f)
            Field(o, "radius", "SphereCollider", Text(sphere->radius()) + ": must be above 0");
        if (auto* capsule = o.GetComponent<engine::CapsuleCollider>()) {
            if (capsule->radius() <= 0.0f)
                Field(o, "radius", "CapsuleCollider", Text(capsule->radius()) + ": must be above 0");
            // A height of 0 passes, unlike a radius of 0; only a negative height is reported.
            if (capsule->height() < 0.0f)
                Field(o, "height", "CapsuleCollider", Text(capsule->height()) + ": must not be below 0");
        }
        // An empty mesh name is passed over; only a name that is given but unknown is a problem.
        if (auto* r = o.GetComponent<engine::MeshRenderer>();
            r && !r->mesh().empty() && !engine::MeshLibrary::Knows(r->mesh()))
            Field(
                o, "mesh", "MeshRenderer",
                "'" + r->mesh() + "' is no mesh kind the engine or the game defines; it would draw as a box");
        if (auto* p = o.GetComponent<Player>()) {
            // A speed or count of 0 passes here, since prefabs are read too; CheckLevel in
            // content_rules.cpp asks more of the runner in a level.
            Range(o, "_forwardSpeed", "Player", p->_forwardSpeed, 0.0f, kMaxSpeed, "units a second");
            Range(o, "_horizontalSpeed", "Player", p->_horizontalSpeed, 0.0f, kMaxSpeed, "units a second");
            Range(o, "_healthCounts", "Player", p->_healthCounts, 0.0f, kMaxCount, "the runner's count");
            Range(o, "_reducePercentage", "Player", p->_reducePercentage, 0.0f, 100.0f, "a percentage");
            Range(o, "_rayLength", "Player", p->_rayLength, 0.0f, kMaxCoordinate,
                  "the ground probe's length");
        }
        if (auto* fx = o.GetComponent<engine::ParticleSystem>()) {
            using engine::ParticleSystem;
            const auto most = static_cast<float>(ParticleSystem::kMostParticles);
            Range(o, "maxParticles", "ParticleSystem", static_cast<float>(fx->maxParticles), 0.0f, most,
                  "particles kept at once");
            Range(o, "burstCount", "ParticleSystem", static_cast<float>(fx->burstCount), 0.0f, most,
                  "particles at the start");
        }
        if (auto* s = o.GetComponent<engine::Surroundings>()) {
            using engine::Surroundings;
            Range(o, "from", "Surroundings", s->from, -Surroundings::kMaxReach, Surroundings::kMaxReach,
                  "where the islands begin");
            // Written as "not within" so that a length that is not a number is caught as well.
            // `to` has no range of its own: it is held by `from` and the longest stretch.
            if (!(s->to - s->from <= Surroundings::kMaxLength))
                Field(o, "to", "Surroundings",
                      Text(s->to) + " makes a stretch of " + Text(s->to - s->from) + " units from " +
                          Text(s->from) + ", more than " + Text(Surroundings::kMaxLength));
        }
        if (auto* king = o.GetComponent<King>())
            Range(o, "_healthCounts", "King", static_cast<float>(king->_healthCounts), 0.0f, kMaxCount,
                  "the King's count");
        if (auto* set = o.GetComponent<BossSet>())
            for (std::size_t i = 0; i < set->_bossHealth.size(); ++i) {
                // A float holds whole numbers exactly up to 2^24, well above kMaxCount, so the
                // conversion can't bring a count that is too large back into range. The item
                // number in the message starts at 0.
                float count = static_cast<float>(set->_bossHealth[i]);
                if (count < 1.0f || count > kMaxCount)
                    Field(o, "_bossHealth", "BossSet",
                          "item " + std::to_string(i) + ": " + std::to_string(set->_bossHealth[i]) +
                              " is outside 1 to " + Text(kMaxCount) + " (a boss's count)");
            }
        // Every other bound a type declares beside its field.
        for (const auto& c : o.components()) {
            // typeid on a reference gives the component's real type, not the base class it is
            // stored as, so the registry finds the fields of the derived type.
            const engine::Component& component = *c;
            const engine::TypeInfo* type = engine::TypeRegistry::Of(std::type_index(typeid(component)));
            // A type the registry doesn't know has no declared bounds to test.
            if (!type) continue;
            // The field readers take an untyped pointer, which can't be adjusted later, so the
            // component is turned into its engine::Object base first.
            const void* owner = static_cast<const engine::Object*>(c.get());
            // Fields without bounds, or without a way to be read as a number, are passed over.
            for (const engine::FieldInfo* f : type->AllFields())
                if (f->bounds && f->number)
                    Range(o, f->name.c_str(), type->name().c_str(), static_cast<float>(f->number(owner)),
                          static_cast<float>(f->bounds->low), static_cast<float>(f->bounds->high),
                          f->bounds->meaning.c_str());
        }
    }

    void Tree(const GameObject& root) {
        root.VisitDepthFirst([&](GameObject& o) { Object(o); });
    }

private:
    std::vector<std::string>& _lines;
    std::string _file;
};

}  // namespace

std::vector<std::string> CheckContentLimits(const std::string& contentDir) {
    std::vector<std::string> lines;
    std::vector<std::string> scenes;
    std::error_code ec;
    // A missing scenes folder sets `ec` and the loop ends at once, leaving only prefabs to check.
    // Subfolders are not entered.
    for (auto it = fs::directory_iterator(contentDir + "/scenes", ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        if (it->path().extension() == ".json") scenes.push_back(it->path().generic_string());
    // The order of a directory listing is not specified; sorting gives the same lines in the same
    // order on every machine.
    std::sort(scenes.begin(), scenes.end());
    for (const auto& file : scenes) {
        std::string error;
        auto roots = engine::LoadSceneTemplates(file, error);
        // The loaded objects live only for this pass of the loop, so the report keeps text and no
        // pointers to them.
        Limits limits(lines, file);
        for (const auto& root : roots) limits.Tree(*root);
    }
    for (engine::Asset* a : engine::Resources::LoadAllAssets(""))
        if (auto* prefab = dynamic_cast<engine::Prefab*>(a)) {
            // A prefab's path has no folder root or ending, so the file name is put together
            // again: "Bosses/Ogre" under "content" becomes
            // "content/resources/Bosses/Ogre.prefab.json".
            Limits limits(lines, contentDir + "/resources/" + prefab->path() + ".prefab.json");
            limits.Tree(*prefab->root());
        }
    return lines;
}

}  // namespace crownrun
