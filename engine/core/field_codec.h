// How registered fields are read from scene data and copied by Instantiate.
//
// Scene data for a field: numbers, booleans and texts as themselves; an enumeration as
// its number or, where EnumNames<E> is specialised, its name; vectors and colours as
// arrays ([x, y, z], [r, g, b, a]); a rotation as Euler angles [x, y, z] in degrees; a
// reference as {"ref": "<id>"} (an object or component of the same file) or
// {"asset": "<resource path>"}, or null; a list as an array; a record as an object of
// its fields. A reference to an object where a component is wanted takes that
// component of the object.
#pragma once

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/component.h"
#include "engine/core/resources.h"
#include "engine/core/transform.h"
#include "engine/core/type_registry.h"
#include "engine/math/math.h"

namespace engine {

// Shared by every codec during one read: it resolves references and holds a single error text. A
// codec reports failure by setting the error and returning false. Nothing here clears the text on
// success, so it means something only after a false return.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    /// Resolves a reference; false (with `error` set) when it names nothing.
    virtual bool ResolveObject(const nlohmann::json& data, Object*& out) = 0;
    // Replaces the earlier text instead of adding to it, so a caller that wants to add context
    // builds the new text from ctx.error first. It returns nothing, which is why codecs write
    // "return ctx.Fail(...), false": the comma supplies the result.
    void Fail(std::string message) { error = std::move(message); }
    std::string error;
};

// Lets a copied reference follow its target into the new tree. The Ref codec passes null for an
// empty reference, so an implementation of Map has to accept null.
class CopyContext {
public:
    virtual ~CopyContext() = default;
    /// The copy of `source` when it is inside the copied tree, else `source` itself.
    [[nodiscard]] virtual Object* Map(Object* source) const = 0;
};

/// Specialise with `static constexpr std::pair<const char*, E> items[] = {...};`.
template <class E>
struct EnumNames {
    // The enumeration codec asserts on this flag, so reading an enumeration without a
    // specialisation fails at compile time and not when content is loaded.
    static constexpr bool defined = false;
};

template <>
struct EnumNames<Space> {
    static constexpr bool defined = true;
    static constexpr std::pair<const char*, Space> items[] = {{"World", Space::World}, {"Self", Space::Self}};
};

// Turns a resolved object into the type a field wants, trying the object itself before anything
// found through it. The result is null when nothing fits, and the Ref codec reports that as an
// error on reading.
template <class T>
T* ConvertReference(Object* o) {
    if (!o) return nullptr;
    if (auto* prefab = dynamic_cast<Prefab*>(o)) {
        // A prefab is swapped for its root unless T is Prefab or derives from it, so a field of a
        // component type can name a prefab and get the component on its root.
        if constexpr (!std::is_base_of_v<Prefab, T>) o = prefab->root();
    }
    if (!o) return nullptr;
    // The direct cast has to come first: when an object holds two components of type T, a
    // reference to the second must give that one, not the first that GetComponent finds.
    if (auto* t = dynamic_cast<T*>(o)) return t;
    if constexpr (std::is_base_of_v<Component, T>) {
        if (auto* go = dynamic_cast<GameObject*>(o)) return go->GetComponent<T>();
        // A component of another type leads to its object and from there to T, so naming the
        // Transform also finds a Collider beside it. The component must already be attached, as
        // its object is used unchecked.
        if (auto* c = dynamic_cast<Component*>(o)) return c->gameObject()->GetComponent<T>();
    }
    if constexpr (std::is_same_v<T, GameObject>) {
        if (auto* c = dynamic_cast<Component*>(o)) return c->gameObject();
    }
    return nullptr;
}

// Declared but not defined, so a field type with no codec fails to compile. The second parameter
// exists for the enable_if specialisations below.
template <class V, class = void>
struct FieldCodec;

// A record is a type whose static Describe accepts a TypeBuilder. Types derived from Object are
// left out even if they have one, so they are not read or copied in place as a value.
template <class T>
inline constexpr bool kIsRecord = requires(TypeBuilder<T>& b) {
    T::Describe(b);
}
&&!std::is_base_of_v<Object, T>;

namespace detail {
bool ReadFloats(const nlohmann::json& data, float* out, int count, LoadContext& ctx);
// The owner's type is erased here, so the TypeInfo passed must describe exactly the object the
// pointer leads to.
bool ReadRecordFields(const TypeInfo& type, void* owner, const nlohmann::json& data, LoadContext& ctx);
void CopyRecordFields(const TypeInfo& type, void* target, const void* source, CopyContext& ctx);
}  // namespace detail

template <>
struct FieldCodec<bool> {
    static bool Read(bool& v, const nlohmann::json& d, LoadContext& ctx) {
        if (!d.is_boolean()) return ctx.Fail("expected true or false"), false;
        v = d.get<bool>();
        return true;
    }
    static void Copy(bool& t, const bool& s, CopyContext&) { t = s; }
};

template <class N>
struct FieldCodec<N, std::enable_if_t<std::is_arithmetic_v<N> && !std::is_same_v<N, bool>>> {
    // Checks the range in a wide type before narrowing, so a value can't wrap, and v keeps its old
    // value on failure. For an unsigned char, 300 is above 255 and -1 is below 0, so both are
    // refused.
    static bool Read(N& v, const nlohmann::json& d, LoadContext& ctx) {
        if (!d.is_number()) return ctx.Fail("expected a number"), false;
        if constexpr (std::is_integral_v<N>) {
            // The JSON library keeps 3.0 as a floating-point number, so an integer field refuses
            // it even though its value is whole.
            if (!d.is_number_integer()) return ctx.Fail("expected a whole number"), false;
            // Must precede the signed read: 18446744073709551615 would become -1 there and pass as
            // a valid int. It also caps 64-bit unsigned fields at 9223372036854775807.
            if (d.is_number_unsigned() &&
                d.get<unsigned long long>() >
                    static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
                return ctx.Fail("number out of range"), false;
            auto wide = d.get<long long>();
            // The upper bound is compared as unsigned because the maximum of a 64-bit unsigned
            // type would turn into -1 as a long long. The test for wide > 0 keeps negative values
            // from being cast to huge ones.
            if (wide < static_cast<long long>(std::numeric_limits<N>::min()) ||
                (wide > 0 && static_cast<unsigned long long>(wide) >
                                 static_cast<unsigned long long>(std::numeric_limits<N>::max())))
                return ctx.Fail("number out of range"), false;
            v = static_cast<N>(wide);
        } else {
            // A float field would read a larger number as infinity.
            double wide = d.get<double>();
            // Written as a negated <= so that NaN fails too. For a float field this also catches
            // the 1e308 that ParseJsonText puts in under BeyondRangeAsLimit.
            if (!(std::fabs(wide) <= static_cast<double>(std::numeric_limits<N>::max())))
                return ctx.Fail("number out of range"), false;
            v = static_cast<N>(wide);
        }
        return true;
    }
    static void Copy(N& t, const N& s, CopyContext&) { t = s; }
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    // Content may hold only named values: a number with no name would reach code that
    // switches over the names.
    static_assert(EnumNames<E>::defined, "an enumeration read from content needs EnumNames");
    static bool Read(E& v, const nlohmann::json& d, LoadContext& ctx) {
        if (d.is_number_integer()) {
            if (d.is_number_unsigned() &&
                d.get<unsigned long long>() >
                    static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
                return ctx.Fail("number out of range"), false;
            auto wide = d.get<long long>();
            if constexpr (EnumNames<E>::defined) {
                // A number is accepted only if a listed item has it: with items numbered 0 and 1,
                // a 2 gives "no value 2".
                for (const auto& item : EnumNames<E>::items)
                    if (static_cast<long long>(item.second) == wide) {
                        v = item.second;
                        return true;
                    }
                return ctx.Fail("no value " + std::to_string(wide)), false;
            }
            using Underlying = std::underlying_type_t<E>;
            if (wide < static_cast<long long>(std::numeric_limits<Underlying>::min()) ||
                wide > static_cast<long long>(std::numeric_limits<Underlying>::max()))
                return ctx.Fail("number out of range"), false;
            v = static_cast<E>(wide);
            return true;
        }
        if constexpr (EnumNames<E>::defined) {
            if (d.is_string()) {
                for (const auto& [name, value] : EnumNames<E>::items)
                    if (d.get<std::string>() == name) {
                        v = value;
                        return true;
                    }
                return ctx.Fail("unknown value \"" + d.get<std::string>() + "\""), false;
            }
        }
        return ctx.Fail("expected an enumeration value"), false;
    }
    static void Copy(E& t, const E& s, CopyContext&) { t = s; }
};

template <>
struct FieldCodec<std::string> {
    static bool Read(std::string& v, const nlohmann::json& d, LoadContext& ctx) {
        if (!d.is_string()) return ctx.Fail("expected a text"), false;
        v = d.get<std::string>();
        return true;
    }
    static void Copy(std::string& t, const std::string& s, CopyContext&) { t = s; }
};

template <>
struct FieldCodec<Vector2> {
    static bool Read(Vector2& v, const nlohmann::json& d, LoadContext& ctx) {
        // Passes the address of x and a count, so this and the codecs below rely on the members
        // lying one after another as floats, in the order of the array.
        return detail::ReadFloats(d, &v.x, 2, ctx);
    }
    static void Copy(Vector2& t, const Vector2& s, CopyContext&) { t = s; }
};
template <>
struct FieldCodec<Vector3> {
    static bool Read(Vector3& v, const nlohmann::json& d, LoadContext& ctx) {
        return detail::ReadFloats(d, &v.x, 3, ctx);
    }
    static void Copy(Vector3& t, const Vector3& s, CopyContext&) { t = s; }
};
template <>
struct FieldCodec<Vector4> {
    static bool Read(Vector4& v, const nlohmann::json& d, LoadContext& ctx) {
        return detail::ReadFloats(d, &v.x, 4, ctx);
    }
    static void Copy(Vector4& t, const Vector4& s, CopyContext&) { t = s; }
};
template <>
struct FieldCodec<Color> {
    static bool Read(Color& v, const nlohmann::json& d, LoadContext& ctx) {
        // Alpha starts at 1, so [1, 0.5, 0] gives a colour with alpha 1. Reading into a local
        // array leaves v unchanged when an item fails.
        float c[4] = {0, 0, 0, 1};
        if (d.is_array() && d.size() == 3) {
            if (!detail::ReadFloats(d, c, 3, ctx)) return false;
        } else if (!detail::ReadFloats(d, c, 4, ctx)) {
            return false;
        }
        v = Color{c[0], c[1], c[2], c[3]};
        return true;
    }
    static void Copy(Color& t, const Color& s, CopyContext&) { t = s; }
};
template <>
struct FieldCodec<Quaternion> {
    static bool Read(Quaternion& v, const nlohmann::json& d, LoadContext& ctx) {
        Vector3 e;
        if (!detail::ReadFloats(d, &e.x, 3, ctx)) return false;
        v = EulerToQuaternion(e);
        return true;
    }
    static void Copy(Quaternion& t, const Quaternion& s, CopyContext&) { t = s; }
};

template <class T>
struct FieldCodec<Ref<T>> {
    static bool Read(Ref<T>& v, const nlohmann::json& d, LoadContext& ctx) {
        // Null is a valid value that clears the reference; it is not sent to ResolveObject, which
        // reports an error for what names nothing.
        if (d.is_null()) {
            v.Reset();
            return true;
        }
        Object* o = nullptr;
        if (!ctx.ResolveObject(d, o)) return false;
        T* t = ConvertReference<T>(o);
        if (!t) return ctx.Fail("reference is not of the wanted type"), false;
        v = Ref<T>(t);
        return true;
    }
    // Map works on plain Object pointers, so its result goes back through ConvertReference to
    // regain type T. An empty reference stays empty, and a target outside the copied tree stays
    // shared with the source.
    static void Copy(Ref<T>& t, const Ref<T>& s, CopyContext& ctx) {
        Object* source = s.get() ? static_cast<Object*>(s.get()) : nullptr;
        t = Ref<T>(ConvertReference<T>(ctx.Map(source)));
    }
};

template <class V>
struct FieldCodec<std::vector<V>> {
    static bool Read(std::vector<V>& v, const nlohmann::json& d, LoadContext& ctx) {
        if (!d.is_array()) return ctx.Fail("expected a list"), false;
        // Filled apart and moved into v only at the end, so a bad item leaves the old list whole.
        std::vector<V> out(d.size());
        for (std::size_t i = 0; i < d.size(); ++i) {
            // std::vector<bool> packs its items and can't hand out a bool&, so each one is read
            // through a local.
            if constexpr (std::is_same_v<V, bool>) {
                bool b = false;
                if (!FieldCodec<bool>::Read(b, d[i], ctx))
                    return ctx.Fail("item " + std::to_string(i) + ": " + ctx.error), false;
                out[i] = b;
            } else if (!FieldCodec<V>::Read(out[i], d[i], ctx)) {
                // The prefix is added at each level, so a fault in a nested list reads like "item
                // 1: item 0: expected a number".
                return ctx.Fail("item " + std::to_string(i) + ": " + ctx.error), false;
            }
        }
        v = std::move(out);
        return true;
    }
    static void Copy(std::vector<V>& t, const std::vector<V>& s, CopyContext& ctx) {
        if constexpr (std::is_same_v<V, bool>) {
            t = s;
        } else {
            // Items are copied one by one so that references inside them go through Map. Assigning
            // the whole list would leave them pointing into the source tree.
            t.resize(s.size());
            for (std::size_t i = 0; i < s.size(); ++i) FieldCodec<V>::Copy(t[i], s[i], ctx);
        }
    }
};

template <class R>
struct FieldCodec<R, std::enable_if_t<kIsRecord<R>>> {
    static bool Read(R& v, const nlohmann::json& d, LoadContext& ctx) {
        const TypeInfo* type = TypeRegistry::Of<R>();
        if (!type) return ctx.Fail("record type is not registered"), false;
        return detail::ReadRecordFields(*type, &v, d, ctx);
    }
    static void Copy(R& t, const R& s, CopyContext& ctx) {
        const TypeInfo* type = TypeRegistry::Of<R>();
        // Reading refuses an unregistered record, but copying falls back to plain assignment,
        // which carries references over without Map.
        if (!type) {
            t = s;
            return;
        }
        detail::CopyRecordFields(*type, &t, &s, ctx);
    }
};

}  // namespace engine
