// TypeBuilder: what a type's Describe() uses to register its fields and its methods
// callable by name.
//
//   void Player::Describe(TypeBuilder<Player>& t) {
//       t.Field("_forwardSpeed", &Player::_forwardSpeed)
//        .Method("StartRayCasting", &Player::StartRayCasting);
//   }
//   RegisterType<Player, Behaviour>("Player");
//
// A method takes no argument or one (a number, bool, text, vector, colour, rotation,
// Value, or a pointer to an Object type); a call by name converts the Value it carries.
#pragma once

#include <string>
#include <type_traits>

#include "engine/core/field_codec.h"
#include "engine/core/type_registry.h"

namespace engine {

namespace detail {

template <class T>
void* OwnerOf(T* self) {
    if constexpr (std::is_base_of_v<Object, T>) return static_cast<void*>(static_cast<Object*>(self));
    else return static_cast<void*>(self);
}
template <class T>
T* SelfOf(void* owner) {
    if constexpr (std::is_base_of_v<Object, T>) return static_cast<T*>(static_cast<Object*>(owner));
    else return static_cast<T*>(owner);
}
template <class T>
const T* SelfOf(const void* owner) {
    return SelfOf<T>(const_cast<void*>(owner));
}

// Returns the argument by value: a `const T&` parameter then binds to a temporary that
// lives for the whole call.
template <class A>
std::remove_cv_t<std::remove_reference_t<A>> FromValue(const Value& v) {
    using D = std::remove_cv_t<std::remove_reference_t<A>>;
    if constexpr (std::is_same_v<D, Value>) return v;
    else if constexpr (std::is_same_v<D, bool>) return v.AsBool();
    else if constexpr (std::is_enum_v<D>) return static_cast<D>(v.AsInt());
    else if constexpr (std::is_integral_v<D>) return static_cast<D>(v.AsInt());
    else if constexpr (std::is_floating_point_v<D>) return static_cast<D>(v.AsFloat());
    else if constexpr (std::is_same_v<D, std::string>) return v.AsString();
    else if constexpr (std::is_same_v<D, Vector3>) return v.AsVector3();
    else if constexpr (std::is_same_v<D, Color>) return v.AsColor();
    else if constexpr (std::is_same_v<D, Quaternion>) return v.AsQuaternion();
    else if constexpr (std::is_pointer_v<D>) {
        using P = std::remove_cv_t<std::remove_pointer_t<D>>;
        return ConvertReference<P>(v.AsObject());
    } else {
        static_assert(std::is_same_v<D, void>, "unsupported argument type for a method called by name");
    }
}

}  // namespace detail

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : _info(info) {}

    template <class C, class V>
    TypeBuilder& Field(std::string name, V C::*member) {
        static_assert(std::is_base_of_v<C, T> || std::is_same_v<C, T>);
        FieldInfo f;
        f.name = std::move(name);
        f.read = [member](void* owner, const nlohmann::json& data, LoadContext& ctx) {
            C* self = detail::SelfOf<T>(owner);
            return FieldCodec<V>::Read(self->*member, data, ctx);
        };
        f.copy = [member](void* target, const void* source, CopyContext& ctx) {
            C* t = detail::SelfOf<T>(target);
            const C* s = detail::SelfOf<T>(source);
            FieldCodec<V>::Copy(t->*member, s->*member, ctx);
        };
        if constexpr (std::is_arithmetic_v<V>)
            f.number = [member](const void* owner) {
                return static_cast<double>(detail::SelfOf<T>(owner)->*member);
            };
        _info.fields.push_back(std::move(f));
        return *this;
    }

    /// Marks the field registered last as read-only in an editor.
    TypeBuilder& Readonly() {
        if (!_info.fields.empty()) _info.fields.back().readonly = true;
        return *this;
    }

    /// Declares the values the numeric field registered last may hold; `meaning` says
    /// what the value is, for a content check's message.
    TypeBuilder& Range(double low, double high, std::string meaning) {
        if (!_info.fields.empty())
            _info.fields.back().bounds = FieldInfo::Bounds{low, high, std::move(meaning)};
        return *this;
    }

    /// Declares that a component of this type needs a P on its object or below it;
    /// `what` completes "a <Type> needs ...".
    template <class P>
    TypeBuilder& NeedsBelow(std::string what) {
        _info.parts.push_back(PartRule{std::move(what), [](const auto& owner) {
                                           return owner.gameObject()->template GetComponentInChildren<P>(
                                                      true) != nullptr;
                                       }});
        return *this;
    }

    /// Applies a property attribute (a type with `static void Apply(FieldInfo&)`) to the
    /// field registered last.
    template <class A>
    TypeBuilder& With() {
        static_assert(std::is_base_of_v<PropertyAttribute, A>);
        if (!_info.fields.empty()) A::Apply(_info.fields.back());
        return *this;
    }

    template <class C, class R, class... A>
    TypeBuilder& Method(std::string name, R (C::*method)(A...)) {
        static_assert(sizeof...(A) <= 1, "methods called by name take at most one argument");
        MethodInfo m;
        m.name = std::move(name);
        m.invoke = [method](void* owner, const Value& argument) {
            C* self = detail::SelfOf<T>(owner);
            if constexpr (sizeof...(A) == 0) (self->*method)();
            else (self->*method)(detail::FromValue<A...>(argument));
        };
        _info.methods.push_back(std::move(m));
        return *this;
    }

    [[nodiscard]] TypeInfo& info() { return _info; }

private:
    TypeInfo& _info;
};

/// Registers T (with its base type B, or none) under its full name and runs
/// T::Describe when T has one. Component and asset types get a factory.
template <class T, class B = void>
TypeInfo& RegisterType(std::string fullName) {
    const TypeInfo* base = nullptr;
    if constexpr (!std::is_void_v<B>) base = TypeRegistry::Of<B>();
    TypeKind kind = std::is_base_of_v<Component, T> ? TypeKind::Component
                    : std::is_base_of_v<Asset, T>   ? TypeKind::Asset
                                                    : TypeKind::Record;
    bool isNew = false;
    TypeInfo& info = TypeRegistry::Add(std::type_index(typeid(T)), std::move(fullName), kind, base, isNew);
    if (!isNew) return info;
    if constexpr (std::is_base_of_v<Component, T> && !std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
        info._createComponent = [] { return std::unique_ptr<Component>(new T()); };
    }
    if constexpr (std::is_base_of_v<Asset, T> && !std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
        info._createAsset = [] { return std::unique_ptr<Asset>(new T()); };
    }
    if constexpr (requires(TypeBuilder<T>& b) { T::Describe(b); }) {
        TypeBuilder<T> builder(info);
        T::Describe(builder);
    }
    return info;
}

}  // namespace engine
