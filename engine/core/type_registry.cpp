/*
 * Keeps one TypeInfo record per registered C++ type in a process-wide table and finds it by C++
 * type, full name or short name. Each record links to its base, and field and method searches
 * climb that chain from the derived type. A base has to be registered before the types derived
 * from it, because RegisterType looks it up once and the link is stored as found.
 */
#include "engine/core/type_registry.h"

#include <unordered_map>

#include "engine/core/component.h"
#include "engine/core/asset.h"

namespace engine {
namespace {

struct Registry {
    std::vector<std::unique_ptr<TypeInfo>> types;
    std::unordered_map<std::type_index, TypeInfo*> byType;
    std::unordered_map<std::string, TypeInfo*> byFullName;
    std::unordered_map<std::string, std::vector<TypeInfo*>> byShortName;
};

Registry& Types() {
    static Registry registry;
    return registry;
}

}  // namespace

// The short name is what follows the last dot: "A.B.Timer" gives "Timer", and a name without a dot
// is its own short name.
TypeInfo::TypeInfo(std::string fullName, TypeKind kind, const TypeInfo* base)
    : _fullName(std::move(fullName)), _kind(kind), _base(base) {
    auto dot = _fullName.rfind('.');
    _name = dot == std::string::npos ? _fullName : _fullName.substr(dot + 1);
}

// Comparing addresses is enough because Add keeps a single record per C++ type.
bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->_base)
        if (t == &other) return true;
    return false;
}

// The result points into a `fields` vector, so adding a field to that type later can invalidate
// it.
const FieldInfo* TypeInfo::FindField(std::string_view name) const {
    for (const TypeInfo* t = this; t; t = t->_base)
        for (const auto& f : t->fields)
            if (f.name == name) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view name) const {
    for (const TypeInfo* t = this; t; t = t->_base)
        for (const auto& m : t->methods)
            if (m.name.size() == name.size() && m.name == name) return &m;
    return nullptr;
}

std::vector<const FieldInfo*> TypeInfo::AllFields() const {
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* t = this; t; t = t->_base) chain.push_back(t);
    std::vector<const FieldInfo*> out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const auto& f : (*it)->fields) out.push_back(&f);
    return out;
}

std::unique_ptr<Component> TypeInfo::CreateComponent() const {
    return _createComponent ? _createComponent() : nullptr;
}

std::unique_ptr<Asset> TypeInfo::CreateAsset() const { return _createAsset ? _createAsset() : nullptr; }

const TypeInfo* TypeRegistry::Find(std::string_view name) {
    Registry& r = Types();
    std::string key(name);
    if (auto it = r.byFullName.find(key); it != r.byFullName.end()) return it->second;
    // A short name shared by two types, say "A.Timer" and "B.Timer", finds neither; the full name
    // is then needed.
    if (auto it = r.byShortName.find(key); it != r.byShortName.end() && it->second.size() == 1)
        return it->second.front();
    return nullptr;
}

const TypeInfo* TypeRegistry::Of(std::type_index type) {
    Registry& r = Types();
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second;
}

TypeInfo& TypeRegistry::Add(std::type_index type, std::string fullName, TypeKind kind, const TypeInfo* base,
                            bool& isNew) {
    Registry& r = Types();
    if (auto it = r.byType.find(type); it != r.byType.end()) {
        // RegisterType returns at once on false, so Describe doesn't append the same fields and
        // methods twice.
        isNew = false;
        return *it->second;
    }
    isNew = true;
    // Records are held by pointer so that the addresses handed out stay good when the vector
    // grows.
    r.types.push_back(std::make_unique<TypeInfo>(std::move(fullName), kind, base));
    TypeInfo* info = r.types.back().get();
    r.byType[type] = info;
    r.byFullName[info->fullName()] = info;
    r.byShortName[info->name()].push_back(info);
    return *info;
}

std::vector<const TypeInfo*> TypeRegistry::All() {
    std::vector<const TypeInfo*> out;
    for (auto& t : Types().types) out.push_back(t.get());
    return out;
}

}  // namespace engine
