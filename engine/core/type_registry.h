// The type registry: every component, asset and record type the scenes can name.
// A type has its full name (namespace, a dot, class name, as "KORVEN.Timer"; the class
// name alone outside a namespace), its base type, a factory, the fields that scene data
// may set, and the methods that may be called by name. Registration is explicit (one
// RegisterTypes() per layer) so no linker can drop it; see type_builder.h for the
// builder each type's Describe() receives.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/value.h"

namespace engine {

class Component;
class Asset;
class LoadContext;
class CopyContext;

enum class TypeKind { Component, Asset, Record };

/// Base of the marks a field can carry for an editor (see TypeBuilder::With).
struct PropertyAttribute {};

struct FieldInfo {
    std::string name;
    /// Shown read-only by an editor; no effect at run time.
    bool readonly = false;
    /// Reads the field of `owner` from scene data; false (with ctx's error set) on a bad value.
    std::function<bool(void* owner, const nlohmann::json& data, LoadContext& ctx)> read;
    /// Copies the field from `source` into `target`, remapping references.
    std::function<void(void* target, const void* source, CopyContext& ctx)> copy;
    /// Reads the field as a number; set only for fields that hold one.
    std::function<double(const void* owner)> number;
    /// The values the field may hold, when its type declared them (TypeBuilder::Range);
    /// content checks read them instead of knowing every type.
    struct Bounds {
        double low = 0.0;
        double high = 0.0;
        std::string meaning;  // what the value is, for the message
    };
    std::optional<Bounds> bounds;
};

/// A part a component needs on its object or below it, as its type declared it.
struct PartRule {
    std::string what;  // "an ObstacleCollision below it"
    std::function<bool(const Component& owner)> present;
};

struct MethodInfo {
    std::string name;
    /// Calls the method on `owner` with one argument (ignored by methods without one).
    std::function<void(void* owner, const Value& argument)> invoke;
};

class TypeInfo {
public:
    TypeInfo(std::string fullName, TypeKind kind, const TypeInfo* base);

    [[nodiscard]] const std::string& fullName() const { return _fullName; }
    /// The class name without the namespace.
    [[nodiscard]] const std::string& name() const { return _name; }
    [[nodiscard]] TypeKind kind() const { return _kind; }
    [[nodiscard]] const TypeInfo* base() const { return _base; }
    [[nodiscard]] bool IsA(const TypeInfo& other) const;

    /// A field of this type or one of its bases, or nullptr.
    [[nodiscard]] const FieldInfo* FindField(std::string_view name) const;
    /// A method of this type or one of its bases (the most derived wins), or nullptr.
    [[nodiscard]] const MethodInfo* FindMethod(std::string_view name) const;
    /// Fields of the bases first, then this type's own, in registration order.
    [[nodiscard]] std::vector<const FieldInfo*> AllFields() const;
    /// Calls `visit` with each field in the order of AllFields, without gathering them
    /// (every copied component walks its fields).
    template <class Visit>
    void ForEachField(Visit&& visit) const {
        if (_base) _base->ForEachField(visit);
        for (const FieldInfo& f : fields) visit(f);
    }

    [[nodiscard]] std::unique_ptr<Component> CreateComponent() const;
    [[nodiscard]] std::unique_ptr<Asset> CreateAsset() const;
    [[nodiscard]] bool CanCreate() const {
        return static_cast<bool>(_createComponent) || static_cast<bool>(_createAsset);
    }

    // Filled by TypeBuilder.
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    std::vector<PartRule> parts;
    std::function<std::unique_ptr<Component>()> _createComponent;
    std::function<std::unique_ptr<Asset>()> _createAsset;
    /// Converts a pointer to an object of this type (as void*) to one of a base record.
    std::function<void*(void*)> _toOwner;

private:
    std::string _fullName;
    std::string _name;
    TypeKind _kind;
    const TypeInfo* _base;
};

class TypeRegistry {
public:
    /// Finds a type by its full name, or by its class name when that is unambiguous.
    [[nodiscard]] static const TypeInfo* Find(std::string_view name);
    [[nodiscard]] static const TypeInfo* Of(std::type_index type);
    template <class T>
    [[nodiscard]] static const TypeInfo* Of() {
        // A type is never unregistered, so its record, once found, is kept: asked for at
        // every component read and look-up, hashing the type's name each time added up.
        static std::atomic<const TypeInfo*> found{nullptr};
        const TypeInfo* info = found.load(std::memory_order_acquire);
        if (!info) {
            info = Of(std::type_index(typeid(T)));
            if (info) found.store(info, std::memory_order_release);
        }
        return info;
    }
    /// Registers a new type; registering the same C++ type again returns the first record.
    static TypeInfo& Add(std::type_index type, std::string fullName, TypeKind kind, const TypeInfo* base,
                         bool& isNew);
    [[nodiscard]] static std::vector<const TypeInfo*> All();
};

/// Registers the engine's own types; safe to call more than once.
void RegisterEngineTypes();

}  // namespace engine
