/*
 * Turns scene, prefab and data-asset JSON into object trees and assets, or into one error text.
 * Each entry point makes one Reader for one document; it parses the text, builds the objects from
 * the top down while collecting ids, and reads component fields last, when the ids are known.
 * Prefab instances and asset references go through Resources, which may come back here with a new
 * Reader for the nested file. A failure inside a Reader is thrown, and Guarded turns it into the
 * error text, so a half-built tree is dropped and not handed out.
 */
#include "engine/core/scene_format.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <sstream>
#include <typeinfo>

#include <nlohmann/json.hpp>

#include "engine/core/asset.h"
#include "engine/core/component.h"
#include "engine/core/content_file.h"
#include "engine/core/field_codec.h"
#include "engine/core/instantiator.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"

namespace engine {
namespace {

using nlohmann::json;

// Thrown inside this file only, caught at its entry points.
struct FormatError {
    // The full text for the log, already carrying the file and, where known, the object's path.
    std::string message;
};

// Deeper object trees than this (counting what prefab instances bring) are refused: the
// loaders, copies and transform chains walk a tree by recursion, and a file of a few
// hundred kilobytes could otherwise overflow the stack.
constexpr int kMaxObjectDepth = 64;

// More objects than this in one file (counting what prefab instances bring) are refused:
// every object costs memory, and overlapping colliders cost physics time by the square.
// The largest shipped scene holds a few hundred.
constexpr int kMaxObjectsPerFile = 5000;

// Objects in the tree under (and including) `root`.
int TreeSize(const GameObject& root) {
    int size = 0;
    // The walk keeps its own stack, so a deep tree costs heap memory and not call depth.
    std::vector<const Transform*> open{root.transform()};
    while (!open.empty()) {
        const Transform* t = open.back();
        open.pop_back();
        ++size;
        for (int i = 0; i < t->childCount(); ++i) open.push_back(t->GetChild(i));
    }
    return size;
}

// Levels of the tree under (and including) `root`.
int TreeHeight(const GameObject& root) {
    int height = 0;
    // Each entry carries its level, with the root at 1: a root with one child that has one child
    // gives 3.
    std::vector<std::pair<const Transform*, int>> open{{root.transform(), 1}};
    while (!open.empty()) {
        auto [t, level] = open.back();
        open.pop_back();
        height = std::max(height, level);
        for (int i = 0; i < t->childCount(); ++i) open.push_back({t->GetChild(i), level + 1});
    }
    return height;
}

// Component fields put off until the file's objects are built. Both pointers are borrowed: the
// component belongs to the object tree and fields points into the parsed document, so both must
// outlive ReadPendingFields.
struct PendingFields {
    Component* component;
    const json* fields;
    std::string objectPath;
};

// The member `key` of an object node, or nullptr when it has none (or is no object): one
// look-up where contains() and [] were two.
const json* Member(const json& node, std::string_view key) {
    // find gives end() for a list, a text or a number as well, so callers may pass a node of any
    // kind.
    auto it = node.find(key);
    return it == node.end() ? nullptr : &*it;
}

// The members of an object node under `names`, found in one walk over it, and the first
// member (in the object's order) under any other name, or nullptr. Objects, components
// and transforms are read this way: a look-up a name, and another walk to find the names
// not allowed, cost several times as much.
template <std::size_t N>
const std::string* FindMembers(const json& node, const std::array<std::string_view, N>& names,
                               std::array<const json*, N>& found) {
    // Cleared first, as callers pass arrays they have not set and then test the slots for null.
    found.fill(nullptr);
    // nlohmann::json keeps an object's keys sorted, so of the unknown keys "zone" and "extra" the
    // one reported is "extra", whatever their order in the file. The pointer refers to the key
    // inside node and lasts as long as node does.
    const std::string* other = nullptr;
    for (auto it = node.begin(); it != node.end(); ++it) {
        const std::string& key = it.key();
        std::size_t i = 0;
        while (i < N && key != names[i]) ++i;
        if (i < N)
            found[i] = &it.value();
        else if (!other)
            other = &key;
    }
    return other;
}

// What an object node may hold; a prefab instance has no components and a plain object
// no overrides.
enum ObjectKey { kName, kPrefab, kId, kTag, kLayer, kActive, kTransform, kComponents, kOverrides, kChildren };
// The names stand in the order of ObjectKey, whose values index both this array and the one
// FindMembers fills; adding or moving a key means changing both.
constexpr std::array<std::string_view, 10> kObjectKeys = {
    "name", "prefab", "id", "tag", "layer", "active", "transform", "components", "overrides", "children"};

enum ComponentKey { kComponentType, kComponentId, kComponentEnabled, kComponentFields };
// In the order of ComponentKey, for the same reason.
constexpr std::array<std::string_view, 4> kComponentKeys = {"type", "id", "enabled", "fields"};

// ReadTransform uses these positions as the plain indices 0, 1 and 2.
constexpr std::array<std::string_view, 3> kTransformKeys = {"position", "rotation", "scale"};

// Resolves the object references met while fields are read: ids of this file through the map,
// assets through Resources.
class FileContext : public LoadContext {
public:
    // Filled by Reader::RegisterId while objects are built. It holds the ids given in this file,
    // not those inside a prefab it uses, and does not own the objects.
    std::map<std::string, Object*> ids;
    bool ResolveObject(const json& data, Object*& out) override {
        // Size 1 means a reference holds its one key and nothing else, so {"ref": "a", "asset":
        // "b"} matches neither branch and ends in the last error.
        const json* ref = data.size() == 1 ? Member(data, "ref") : nullptr;
        if (ref) {
            if (!ref->is_string()) return Fail("\"ref\" must be a text"), false;
            const std::string& id = ref->get_ref<const std::string&>();
            auto it = ids.find(id);
            if (it == ids.end()) return Fail("dangling reference \"" + id + "\""), false;
            out = it->second;
            return true;
        }
        const json* asset = data.size() == 1 ? Member(data, "asset") : nullptr;
        if (asset) {
            if (!asset->is_string()) return Fail("\"asset\" must be a text"), false;
            const std::string& path = asset->get_ref<const std::string&>();
            // This may read another content file in the middle of this one. A cycle or too deep a
            // nesting leaves as AssetNestingError and passes through here; null means missing or
            // failed.
            Asset* asset = Resources::LoadAsset(path);
            if (!asset) return Fail("missing asset \"" + path + "\""), false;
            out = asset;
            return true;
        }
        return Fail("expected {\"ref\": id}, {\"asset\": path} or null"), false;
    }
};

// Every run loads the main scene again, and parsing its text was most of a load: the
// scene file read most often so far is kept parsed, with its text, and a read of the same
// file that finds the same text reuses that parse. One file's worth (the main scene's
// text and parse, about 260 KB), so memory stays small.
class ParsedScenes {
public:
    // Counts each read, also one that finds nothing, as Keep compares these counts. The texts are
    // compared in full, so an edited file does not get the old parse.
    std::shared_ptr<const json> Find(const std::string& file, const std::string& text) {
        std::lock_guard lock(_mutex);
        ++_reads[file];
        if (_kept.doc && _kept.file == file && _kept.text == text) return _kept.doc;
        return nullptr;
    }

    // Call after Find, which counted this read. Another file takes the place only once it has been
    // read more often: with the kept file at 3 reads, a second one is passed over at 3 and kept at
    // 4. New text for the kept file replaces the old at once.
    void Keep(const std::string& file, std::string text, std::shared_ptr<const json> doc) {
        std::lock_guard lock(_mutex);
        if (_kept.doc && _kept.file != file && _reads[file] <= _reads[_kept.file]) return;
        _kept = Entry{file, std::move(text), std::move(doc)};
    }

private:
    struct Entry {
        std::string file;
        std::string text;
        // Shared and const, so a load still walking this parse keeps it alive after Keep has put
        // another in its place.
        std::shared_ptr<const json> doc;
    };
    // Guards the counts and the kept entry; parsing runs between Find and Keep without it.
    std::mutex _mutex;
    std::map<std::string, int> _reads;
    Entry _kept;
};

// Never destroyed: a process that ends need not take the kept parse apart first.
ParsedScenes& RecentScenes() {
    static ParsedScenes* scenes = new ParsedScenes;
    return *scenes;
}

// Reads one content file and serves for one document only: ids, put-off fields and the object
// count add up over its life and are not reset. Its scope marks the file as being read for as long
// as the Reader exists.
class Reader {
public:
    explicit Reader(std::string file) : _file(std::move(file)), _scope(Resources::PathOfFile(_file), _file) {}

    /// True when this reader reports its errors itself (no reader is open around it).
    [[nodiscard]] bool outermost() const { return _scope.outermost(); }

    // Never returns: the throw unwinds to Guarded, and the unique_ptrs on the way destroy what was
    // built. An empty objectPath leaves out the object part, for errors about the file as a whole.
    [[noreturn]] void Fail(const std::string& objectPath, const std::string& message) {
        std::string where = objectPath.empty() ? "" : "object '" + objectPath + "': ";
        throw FormatError{_file + ": " + where + message};
    }

    static void CheckKeys(const json& node, std::initializer_list<const char*> allowed, Reader& r,
                          const std::string& path, const char* what) {
        for (auto it = node.begin(); it != node.end(); ++it) {
            bool ok = false;
            for (const char* a : allowed)
                if (it.key() == a) ok = true;
            if (!ok) r.Fail(path, std::string("unknown key \"") + it.key() + "\" in " + what);
        }
    }

    // Each of the three members is optional, and one left out keeps the value the transform
    // already has, so an override can move a part without touching its scale.
    void ReadTransform(const json& t, Transform& transform, const std::string& path) {
        if (!t.is_object()) Fail(path, "\"transform\" must be an object");
        std::array<const json*, kTransformKeys.size()> m;
        if (const std::string* other = FindMembers(t, kTransformKeys, m))
            Fail(path, "unknown key \"" + *other + "\" in transform");
        // An ill-formed member throws, so false means only that it is absent and the setter must
        // not run.
        auto vec = [&](std::size_t key, Vector3& out) {
            const json* value = m[key];
            if (!value) return false;
            // Writes three floats starting at x, so Vector3 must keep x, y and z next to each
            // other.
            if (!detail::ReadFloats(*value, &out.x, 3, _ctx))
                Fail(path, "transform " + std::string(kTransformKeys[key]) + ": " + _ctx.error);
            return true;
        };
        Vector3 v;
        if (vec(0, v)) transform.SetLocalPosition(v);
        if (vec(1, v)) transform.SetLocalEulerAngles(v);
        if (vec(2, v)) transform.SetLocalScale(v);
    }

    // A null member means the node has no id, which is allowed. Objects and components share one
    // set of ids, so an object and its component can't both be "door".
    void RegisterId(const json* member, Object* object, const std::string& path) {
        if (!member) return;
        if (!member->is_string()) Fail(path, "\"id\" must be a text");
        const std::string& id = member->get_ref<const std::string&>();
        if (_ctx.ids.count(id)) Fail(path, "duplicate id \"" + id + "\"");
        _ctx.ids[id] = object;
    }

    void ReadComponents(const json& list, GameObject& object, const std::string& path) {
        if (!list.is_array()) Fail(path, "\"components\" must be a list");
        for (const auto& entry : list) {
            // Set to null here because FindMembers is not run for an entry that is no object, and
            // typeMember is taken from it before that case is refused.
            std::array<const json*, kComponentKeys.size()> m{};
            const std::string* other = entry.is_object() ? FindMembers(entry, kComponentKeys, m) : nullptr;
            const json* typeMember = m[kComponentType];
            if (!entry.is_object() || !typeMember || !typeMember->is_string())
                Fail(path, "a component needs a \"type\"");
            if (other) Fail(path, "unknown key \"" + *other + "\" in component");
            const std::string& typeName = typeMember->get_ref<const std::string&>();
            const TypeInfo* type = TypeRegistry::Find(typeName);
            if (!type || type->kind() != TypeKind::Component)
                Fail(path, "unknown component type \"" + typeName + "\"");
            Component* component = nullptr;
            const Transform& current = *object.transform();
            const TypeInfo* transformType = TypeRegistry::Of<Transform>();
            if (type == transformType) {
                // The object already has a transform, so this entry names that one and adds none.
                component = object.transform();
            } else if (transformType && type->IsA(*transformType) && typeid(current) != typeid(Transform)) {
                // A second specialised transform would replace, and so destroy, the first one
                // while its fields and id still wait to be read.
                Fail(path, "a second transform component \"" + typeName + "\"; an object has one");
            } else {
                component = object.AddComponent(*type);
                if (!component) Fail(path, "component type \"" + typeName + "\" can't be created");
            }
            RegisterId(m[kComponentId], component, path);
            if (const json* enabled = m[kComponentEnabled]) {
                if (!enabled->is_boolean()) Fail(path, "\"enabled\" must be true or false");
                // Only behaviours have this switch: even "enabled": true is an error on another
                // component.
                if (auto* b = component->AsBehaviour())
                    b->SetEnabled(enabled->get<bool>());
                else
                    Fail(path, "component \"" + typeName + "\" can't be disabled");
            }
            if (const json* fields = m[kComponentFields]) {
                if (!fields->is_object()) Fail(path, "\"fields\" of " + typeName + " must be an object");
                // Unknown names fail here, before the entry is queued; ReadPendingFields looks the
                // names up again without testing for null.
                for (auto it = fields->begin(); it != fields->end(); ++it)
                    if (!type->FindField(it.key()))
                        Fail(path, "field '" + it.key() + "' of " + type->fullName() + ": unknown field");
                // Values may refer to ids of objects further down the file, so they wait until
                // those are registered.
                _pending.push_back({component, fields, path});
            }
        }
    }

    // Builds one node and, by recursion, its children. With a parent, the new object is attached
    // to it and the result is empty; without one, the caller gets the tree.
    std::unique_ptr<GameObject> ReadObject(const json& node, const std::string& parentPath,
                                           GameObject* parent, int depth) {
        if (!node.is_object()) Fail(parentPath, "an object must be a JSON object");
        // A root is at depth 1, so 64 levels pass and a 65th fails.
        if (depth > kMaxObjectDepth)
            Fail(parentPath, "objects nested more than " + std::to_string(kMaxObjectDepth) + " deep");
        std::array<const json*, kObjectKeys.size()> m;
        const std::string* other = FindMembers(node, kObjectKeys, m);
        const json* nameMember = m[kName];
        const json* prefabMember = m[kPrefab];
        // The first member this kind of object may not have, in the object's order.
        auto checkKeys = [&](ObjectKey notHere, const std::string& path, const char* what) {
            // The forbidden member has a slot of its own, so it is compared by name with the
            // unknown one to find which comes first: in a prefab instance "components" is reported
            // before "zone", but "alpha" before "components".
            const std::string_view wrong = kObjectKeys[notHere];
            if (m[notHere] && (!other || wrong < *other))
                Fail(path, "unknown key \"" + std::string(wrong) + "\" in " + what);
            if (other) Fail(path, "unknown key \"" + *other + "\" in " + what);
        };
        std::string name;
        if (nameMember && nameMember->is_string()) {
            name = nameMember->get<std::string>();
        } else if (prefabMember && prefabMember->is_string()) {
            const std::string& prefab = prefabMember->get_ref<const std::string&>();
            // Without a slash rfind gives npos, and npos + 1 is 0, so the whole text is the name;
            // "props/Crate" gives "Crate".
            name = prefab.substr(prefab.rfind('/') + 1);
        } else {
            name = "GameObject";
        }
        // Names joined from the root down, used for messages; siblings of one name share a path.
        std::string path = parentPath.empty() ? name : parentPath + "/" + name;
        std::unique_ptr<GameObject> object;
        if (prefabMember) {
            checkKeys(kComponents, path, "prefab instance");
            if (!prefabMember->is_string()) Fail(path, "\"prefab\" must be a text");
            const std::string& prefabPath = prefabMember->get_ref<const std::string&>();
            // Null also when the asset at that path is not a prefab. The tree belongs to Resources
            // and serves later instances too, hence the copy below.
            GameObject* prefab = Resources::Load<GameObject>(prefabPath);
            if (!prefab) Fail(path, "missing prefab \"" + prefabPath + "\"");
            // The prefab's root takes the instance's own level, so one is subtracted: at depth 60
            // a prefab 5 levels high reaches 64 and passes, one 6 high reaches 65 and fails.
            if (depth - 1 + TreeHeight(*prefab) > kMaxObjectDepth)
                Fail(path, "objects nested more than " + std::to_string(kMaxObjectDepth) +
                               " deep (with prefab \"" + prefabPath + "\")");
            // Counted before the copy is made, so a file over the limit fails before the memory is
            // spent.
            CountObjects(path, TreeSize(*prefab));
            Instantiator copier;
            object = copier.Copy(*prefab);
            // Without a "name" the copy's own name is left alone, and the one taken from the
            // prefab path serves only in messages.
            if (nameMember) object->SetName(name);
        } else {
            checkKeys(kOverrides, path, "object");
            if (nameMember && !nameMember->is_string()) Fail(path, "\"name\" must be a text");
            CountObjects(path, 1);
            object = GameObject::CreateTemplate(name);
        }
        GameObject* raw = object.get();
        RegisterId(m[kId], raw, path);
        if (const json* tag = m[kTag]) {
            if (!tag->is_string()) Fail(path, "\"tag\" must be a text");
            raw->SetTag(tag->get<std::string>());
        }
        if (const json* layerMember = m[kLayer]) {
            const json& layer = *layerMember;
            if (!layer.is_number_integer()) Fail(path, "\"layer\" must be a whole number");
            // The range is checked in the number's own wide type, before the cast to int could
            // turn 4294967296 into 0. Unsigned values are checked apart, as the largest would turn
            // negative in a long long.
            if (layer.is_number_unsigned()
                    ? layer.get<unsigned long long>() >= GameObject::kLayerCount
                    : (layer.get<long long>() < 0 || layer.get<long long>() >= GameObject::kLayerCount))
                Fail(path, "\"layer\" must be from 0 to " + std::to_string(GameObject::kLayerCount - 1));
            raw->SetLayer(layer.get<int>());
        }
        // Components come before the transform because a specialised transform type replaces the
        // object's plain one, and values set earlier would go to the one replaced.
        if (const json* components = m[kComponents]) ReadComponents(*components, *raw, path);
        if (const json* transform = m[kTransform]) ReadTransform(*transform, *raw->transform(), path);
        // Done before the children are read, so an override path reaches what the prefab brought
        // and not the children listed here. An override without a path acts on the instance
        // itself, after its "transform" and before its "active".
        if (const json* overrides = m[kOverrides]) ReadOverrides(*overrides, *raw, path);
        if (const json* active = m[kActive]) {
            if (!active->is_boolean()) Fail(path, "\"active\" must be true or false");
            raw->SetActive(active->get<bool>());
        }
        // From here the parent's tree owns the object; raw still points to it, and the children
        // below are attached through raw.
        if (parent) Instantiator::Attach(std::move(object), parent->transform(), nullptr);
        if (const json* children = m[kChildren]) {
            if (!children->is_array()) Fail(path, "\"children\" must be a list");
            for (const auto& child : *children) ReadObject(child, path, raw, depth + 1);
        }
        return object;  // empty when attached to a parent
    }

    // Adds up over the whole file: after 4990 objects a prefab of 10 passes and one of 11 fails.
    void CountObjects(const std::string& path, int more) {
        _objects += more;
        if (_objects > kMaxObjectsPerFile)
            Fail(path, "more than " + std::to_string(kMaxObjectsPerFile) + " objects in one file");
    }

    // Changes a prefab copy in place, entry by entry in list order. Earlier entries have already
    // taken effect when a later one fails; the throw then discards the whole tree.
    void ReadOverrides(const json& list, GameObject& root, const std::string& path) {
        if (!list.is_array()) Fail(path, "\"overrides\" must be a list");
        for (const auto& entry : list) {
            if (!entry.is_object()) Fail(path, "an override must be an object");
            CheckKeys(entry, {"path", "component", "id", "fields", "active", "transform"}, *this, path,
                      "override");
            GameObject* target = &root;
            std::string targetPath = path;
            // On a const json, [] needs a key that exists, so each use here follows a contains
            // test.
            if (entry.contains("path")) {
                if (!entry["path"].is_string()) Fail(path, "override \"path\" must be a text");
                std::stringstream parts(entry["path"].get<std::string>());
                std::string part;
                // Goes down one child for each part, starting from the last one found. Empty parts
                // are skipped, so "/Body//Hat" and "Body/Hat" reach the same object, and an empty
                // path stays at the root.
                while (std::getline(parts, part, '/')) {
                    if (part.empty()) continue;
                    Transform* child = target->transform()->Find(part);
                    if (!child) Fail(targetPath, "override path: no child named \"" + part + "\"");
                    target = child->gameObject();
                    targetPath += "/" + part;
                }
            }
            if (entry.contains("transform"))
                ReadTransform(entry["transform"], *target->transform(), targetPath);
            if (entry.contains("active")) {
                if (!entry["active"].is_boolean()) Fail(targetPath, "\"active\" must be true or false");
                target->SetActive(entry["active"].get<bool>());
            }
            if (entry.contains("component")) {
                if (!entry["component"].is_string())
                    Fail(targetPath, "override \"component\" must be a text");
                std::string typeName = entry["component"].get<std::string>();
                const TypeInfo* type = TypeRegistry::Find(typeName);
                if (!type) Fail(targetPath, "unknown component type \"" + typeName + "\"");
                // Looks for a component that is already there; an override can't add one.
                Component* component = target->GetComponent(*type);
                if (!component) Fail(targetPath, "no component \"" + typeName + "\" to override");
                RegisterId(Member(entry, "id"), component, targetPath);
                if (entry.contains("fields")) {
                    if (!entry["fields"].is_object()) Fail(targetPath, "\"fields\" must be an object");
                    for (auto it = entry["fields"].begin(); it != entry["fields"].end(); ++it)
                        if (!type->FindField(it.key()))
                            Fail(targetPath,
                                 "field '" + it.key() + "' of " + type->fullName() + ": unknown field");
                    // Points into the parsed document, not at a copy. Fields are read in the order
                    // they were queued, so of two overrides of one field the later in the list is
                    // read last.
                    _pending.push_back({component, &entry["fields"], targetPath});
                }
            } else if (entry.contains("fields")) {
                Fail(targetPath, "override \"fields\" need a \"component\"");
            }
        }
    }

    void ReadPendingFields() {
        for (const auto& p : _pending) {
            const TypeInfo* type = p.component->type();
            for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
                const FieldInfo* field = type->FindField(it.key());
                // Cleared so that a message can't carry over from an earlier field.
                _ctx.error.clear();
                // The pointer becomes an Object* before it loses its type, as for data assets, so
                // field readers get the same kind of address for both.
                if (!field->read(static_cast<void*>(static_cast<Object*>(p.component)), it.value(), _ctx))
                    Fail(p.objectPath, "field '" + it.key() + "' of " + type->fullName() + ": " + _ctx.error);
            }
        }
    }

    json Parse() { return ParseText(ReadText()); }

    /// A scene file's parsed form, shared with the loads of the same text before it.
    std::shared_ptr<const json> ParseScene() {
        // The text is read from the file each time, since Find needs it to tell whether the kept
        // parse still fits; only the parsing is saved.
        std::string text = ReadText();
        if (auto kept = RecentScenes().Find(_file, text)) return kept;
        auto doc = std::make_shared<const json>(ParseText(text));
        RecentScenes().Keep(_file, std::move(text), doc);
        return doc;
    }

    std::string ReadText() {
        std::string text, error;
        if (!ReadFileText(_file, text, error)) Fail("", error);
        return text;
    }

    json ParseText(const std::string& text) {
        json doc;
        JsonProblem problem;
        if (!ParseJsonText(text, doc, problem, JsonNumbers::BeyondRangeAsLimit)) Fail("", problem.message);
        return doc;
    }

    std::vector<std::unique_ptr<GameObject>> ReadSceneObjects(const json& doc) {
        if (!doc.is_object()) Fail("", "a scene file must hold a JSON object");
        CheckKeys(doc, {"objects"}, *this, "", "scene");
        std::vector<std::unique_ptr<GameObject>> roots;
        // A scene without "objects" is valid and empty, so an empty result alone does not mean
        // failure.
        if (!doc.contains("objects")) return roots;
        if (!doc["objects"].is_array()) Fail("", "\"objects\" must be a list");
        for (const auto& node : doc["objects"]) roots.push_back(ReadObject(node, "", nullptr, 1));
        // Done after the last root, so a field in the first root may refer to an object in the
        // last.
        ReadPendingFields();
        return roots;
    }

    std::unique_ptr<GameObject> ReadPrefab(const json& doc) {
        if (!doc.is_object()) Fail("", "a prefab file must hold one object");
        // The top level is an object node like those in a scene, so a prefab's root may itself be
        // an instance of another prefab.
        auto root = ReadObject(doc, "", nullptr, 1);
        ReadPendingFields();
        return root;
    }

    std::unique_ptr<Asset> ReadDataAsset(const json& doc) {
        if (!doc.is_object() || !doc.contains("type") || !doc["type"].is_string())
            Fail("", "a data asset needs a \"type\"");
        CheckKeys(doc, {"type", "name", "fields"}, *this, "", "data asset");
        std::string typeName = doc["type"].get<std::string>();
        const TypeInfo* type = TypeRegistry::Find(typeName);
        if (!type || type->kind() != TypeKind::Asset) Fail("", "unknown asset type \"" + typeName + "\"");
        auto asset = type->CreateAsset();
        if (!asset) Fail("", "asset type \"" + typeName + "\" can't be created");
        asset->SetType(type);
        if (doc.contains("name") && doc["name"].is_string()) asset->SetName(doc["name"].get<std::string>());
        if (doc.contains("fields")) {
            const json& fields = doc["fields"];
            if (!fields.is_object()) Fail("", "\"fields\" must be an object");
            // Read at once and not put off: a data asset registers no ids, so there is nothing to
            // wait for, and a "ref" in it can't resolve.
            for (auto it = fields.begin(); it != fields.end(); ++it) {
                const FieldInfo* field = type->FindField(it.key());
                if (!field) Fail("", "field '" + it.key() + "' of " + type->fullName() + ": unknown field");
                _ctx.error.clear();
                if (!field->read(static_cast<void*>(static_cast<Object*>(asset.get())), it.value(), _ctx))
                    Fail("", "field '" + it.key() + "' of " + type->fullName() + ": " + _ctx.error);
            }
        }
        return asset;
    }

private:
    std::string _file;
    // Declared after _file, which the constructor reads to open the scope; members are set up in
    // the order they are declared.
    Resources::ReadingScope _scope;
    FileContext _ctx;
    std::vector<PendingFields> _pending;
    int _objects = 0;
};

}  // namespace

std::string SceneFilePath(std::string_view sceneName) {
    // With the content root "content", "Main" gives "content/scenes/Main.json". That is beside the
    // resources folder, not in it, so PathOfFile gives "" for it.
    return Resources::ContentRoot() + "/scenes/" + std::string(sceneName) + ".json";
}

bool SceneFileExists(std::string_view sceneName) {
    std::error_code ec;
    // The error_code form gives false where the other would throw, for instance when a folder on
    // the way can't be searched.
    return std::filesystem::is_regular_file(SceneFilePath(sceneName), ec);
}

namespace {

// Runs `read` on `reader`; the file's one error goes to `error`. A cycle or too deep a
// nesting found in a file read inside this one goes on to the outermost reader, which
// reports it as its own error.
template <class F>
auto Guarded(Reader& reader, const std::string& file, std::string& error, F read) -> decltype(read()) {
    try {
        return read();
    } catch (const FormatError& e) {
        error = e.message;
    } catch (const AssetNestingError& e) {
        // Under LoadAsset the Reader repeats the scope already open for the file, so it is not the
        // outermost and the error goes on; LoadAsset logs it if its own scope is the outermost.
        if (!reader.outermost()) throw;
        error = e.message;
    } catch (const std::exception& e) {
        // Exceptions from the libraries know nothing of the content file, so its name is put in
        // front.
        error = file + ": " + e.what();
    }
    // Null, an empty list or 0, by the type read returns; callers look at error to tell this from
    // a real result.
    return {};
}

}  // namespace

bool LoadSceneFile(const std::string& file, Scene& scene) {
    std::string error;
    auto roots = LoadSceneTemplates(file, error);
    if (!error.empty()) {
        Log::Error(error);
        return false;
    }
    // Only now does the scene change, so a file that fails adds nothing to it.
    for (auto& root : roots) scene.AdoptRoot(std::move(root));
    return true;
}

// The roots belong to the caller and to no scene yet. A failure gives an empty list and a text in
// error, which the caller must log; inside another reader a nesting error is thrown on instead.
std::vector<std::unique_ptr<GameObject>> LoadSceneTemplates(const std::string& file, std::string& error) {
    Reader reader(file);
    return Guarded(reader, file, error, [&] {
        // Held until ReadSceneObjects returns, because the put-off fields point into it.
        std::shared_ptr<const json> doc = reader.ParseScene();
        return reader.ReadSceneObjects(*doc);
    });
}

std::unique_ptr<GameObject> LoadPrefabFile(const std::string& file) {
    Reader reader(file);
    std::string error;
    // The temporary from Parse lives until ReadPrefab has returned, long enough for the put-off
    // fields that point into it.
    auto root = Guarded(reader, file, error, [&] { return reader.ReadPrefab(reader.Parse()); });
    if (!error.empty()) Log::Error(error);
    return root;
}

std::unique_ptr<Asset> LoadDataAssetFile(const std::string& file) {
    Reader reader(file);
    std::string error;
    auto asset = Guarded(reader, file, error, [&] { return reader.ReadDataAsset(reader.Parse()); });
    if (!error.empty()) Log::Error(error);
    return asset;
}

// Builds what the file describes, drops it, and returns the error, or "" when there is none.
// Assets the file refers to are loaded into Resources on the way. A file with neither of the two
// suffixes is read as a scene.
std::string CheckContentFile(const std::string& file) {
    Reader reader(file);
    std::string error;
    auto ends = [&](const char* suffix) {
        std::string s = suffix;
        // The length test comes first, as the subtraction would wrap around for a name shorter
        // than the suffix.
        return file.size() >= s.size() && file.compare(file.size() - s.size(), s.size(), s) == 0;
    };
    Guarded(reader, file, error, [&] {
        json doc = reader.Parse();
        if (ends(".prefab.json"))
            (void)reader.ReadPrefab(doc);
        else if (ends(".asset.json"))
            (void)reader.ReadDataAsset(doc);
        else
            (void)reader.ReadSceneObjects(doc);
        // Guarded ends in return {}, which does not compile for void, so the lambda gives it a
        // value to return.
        return 0;
    });
    return error;
}

namespace detail {

// The list must hold exactly count numbers. When an item is refused, those before it have already
// been written to out.
bool ReadFloats(const nlohmann::json& data, float* out, int count, LoadContext& ctx) {
    if (!data.is_array() || static_cast<int>(data.size()) != count)
        return ctx.Fail("expected a list of " + std::to_string(count) + " numbers"), false;
    for (int i = 0; i < count; ++i) {
        const auto& item = data[static_cast<std::size_t>(i)];
        if (!item.is_number()) return ctx.Fail("expected a list of numbers"), false;
        double wide = item.get<double>();
        // Written as a negated <= so that NaN, which fails the comparison, is refused too. 1e39 is
        // refused, as a float ends near 3.4e38.
        if (!(std::fabs(wide) <= std::numeric_limits<float>::max()))
            return ctx.Fail("number out of range"), false;
        out[i] = static_cast<float>(wide);
    }
    return true;
}

// owner must point at an instance of type, as void* gives no check. Fields absent from data are
// not touched, and those read before a failure stay set.
bool ReadRecordFields(const TypeInfo& type, void* owner, const nlohmann::json& data, LoadContext& ctx) {
    if (!data.is_object()) return ctx.Fail("expected an object of " + type.fullName() + " fields"), false;
    for (auto it = data.begin(); it != data.end(); ++it) {
        const FieldInfo* field = type.FindField(it.key());
        if (!field) return ctx.Fail("unknown field '" + it.key() + "' of " + type.fullName()), false;
        // Puts the key before the inner message, so records within records give a trail such as
        // "outer: inner: number out of range".
        if (!field->read(owner, it.value(), ctx)) return ctx.Fail(it.key() + ": " + ctx.error), false;
    }
    return true;
}

// target and source must both be of type, since the void pointers can't be checked; one ctx serves
// all the field copies.
void CopyRecordFields(const TypeInfo& type, void* target, const void* source, CopyContext& ctx) {
    type.ForEachField([&](const FieldInfo& f) { f.copy(target, source, ctx); });
}

}  // namespace detail

}  // namespace engine
