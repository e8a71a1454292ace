// Value: the one argument type of methods called by name (tween callbacks, clip events,
// buttons, SendMessage). Holds nothing, a bool, an int, a float, a text, a vector, a
// colour, a rotation or a reference to an object. Conversions are lenient where no
// information is lost in spirit (an int reads as a float, a float as a truncated int).
#pragma once

#include <string>
#include <variant>

#include "engine/core/object.h"
#include "engine/math/math.h"

namespace engine {

class Value {
public:
    Value() = default;
    Value(bool v) : _v(v) {}
    Value(int v) : _v(v) {}
    Value(float v) : _v(v) {}
    Value(double v) : _v(static_cast<float>(v)) {}
    Value(const char* v) : _v(std::string(v)) {}
    Value(std::string v) : _v(std::move(v)) {}
    Value(const Vector3& v) : _v(v) {}
    Value(const Color& v) : _v(v) {}
    Value(const Quaternion& v) : _v(v) {}
    Value(Object* v) : _v(Ref<Object>(v)) {}
    Value(const Ref<Object>& v) : _v(v) {}
    template <class T, class = std::enable_if_t<std::is_base_of_v<Object, T> && !std::is_same_v<T, Object>>>
    Value(T* v) : _v(Ref<Object>(static_cast<Object*>(v))) {}
    template <class T, class = std::enable_if_t<std::is_base_of_v<Object, T> && !std::is_same_v<T, Object>>>
    Value(const Ref<T>& v) : _v(Ref<Object>(static_cast<Object*>(v.get()))) {}

    [[nodiscard]] bool IsEmpty() const { return std::holds_alternative<std::monostate>(_v); }
    [[nodiscard]] bool IsBool() const { return std::holds_alternative<bool>(_v); }
    [[nodiscard]] bool IsInt() const { return std::holds_alternative<int>(_v); }
    [[nodiscard]] bool IsFloat() const { return std::holds_alternative<float>(_v); }
    [[nodiscard]] bool IsNumber() const { return IsInt() || IsFloat(); }
    [[nodiscard]] bool IsString() const { return std::holds_alternative<std::string>(_v); }
    [[nodiscard]] bool IsVector3() const { return std::holds_alternative<Vector3>(_v); }
    [[nodiscard]] bool IsColor() const { return std::holds_alternative<Color>(_v); }
    [[nodiscard]] bool IsQuaternion() const { return std::holds_alternative<Quaternion>(_v); }
    [[nodiscard]] bool IsObject() const { return std::holds_alternative<Ref<Object>>(_v); }

    [[nodiscard]] bool AsBool() const;
    [[nodiscard]] int AsInt() const;
    [[nodiscard]] float AsFloat() const;
    [[nodiscard]] std::string AsString() const;
    [[nodiscard]] Vector3 AsVector3() const;
    [[nodiscard]] Color AsColor() const;
    [[nodiscard]] Quaternion AsQuaternion() const;
    [[nodiscard]] Object* AsObject() const;
    template <class T>
    [[nodiscard]] T* As() const {
        return dynamic_cast<T*>(AsObject());
    }

    /// Short description for log lines: "float 2.5", "object Boss", "empty".
    [[nodiscard]] std::string Describe() const;

private:
    std::variant<std::monostate, bool, int, float, std::string, Vector3, Color, Quaternion, Ref<Object>> _v;
};

}  // namespace engine
