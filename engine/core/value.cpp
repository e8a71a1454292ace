/*
 * Reads the variant inside a Value as the type the caller asks for. Bool, int and float convert
 * among themselves; the other readers return their own stored type or a fixed fallback, so a
 * mismatch is silent. detail::FromValue uses these readers to turn the argument of a call by name
 * into the method's parameter type.
 */
#include "engine/core/value.h"

#include "engine/core/format.h"

namespace engine {

// An object reference is true while it still resolves to an object. Text, vectors, colours,
// rotations and an empty Value are false, so even the text "true" reads as false.
bool Value::AsBool() const {
    if (auto* b = std::get_if<bool>(&_v)) return *b;
    if (auto* i = std::get_if<int>(&_v)) return *i != 0;
    if (auto* f = std::get_if<float>(&_v)) return *f != 0.0f;
    if (auto* o = std::get_if<Ref<Object>>(&_v)) return o->get() != nullptr;
    return false;
}

int Value::AsInt() const {
    if (auto* i = std::get_if<int>(&_v)) return *i;
    // The cast drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
    if (auto* f = std::get_if<float>(&_v)) return static_cast<int>(*f);
    if (auto* b = std::get_if<bool>(&_v)) return *b ? 1 : 0;
    return 0;
}

float Value::AsFloat() const {
    if (auto* f = std::get_if<float>(&_v)) return *f;
    if (auto* i = std::get_if<int>(&_v)) return static_cast<float>(*i);
    if (auto* b = std::get_if<bool>(&_v)) return *b ? 1.0f : 0.0f;
    return 0.0f;
}

// Numbers aren't formatted: an int 5 reads as empty text here, while Describe gives "int 5".
std::string Value::AsString() const {
    if (auto* s = std::get_if<std::string>(&_v)) return *s;
    return {};
}

Vector3 Value::AsVector3() const {
    if (auto* v = std::get_if<Vector3>(&_v)) return *v;
    return {};
}

Color Value::AsColor() const {
    if (auto* c = std::get_if<Color>(&_v)) return *c;
    return {};
}

Quaternion Value::AsQuaternion() const {
    if (auto* q = std::get_if<Quaternion>(&_v)) return *q;
    return QuaternionIdentity();
}

Object* Value::AsObject() const {
    if (auto* o = std::get_if<Ref<Object>>(&_v)) return o->get();
    return nullptr;
}

std::string Value::Describe() const {
    if (IsEmpty()) return "empty";
    if (auto* b = std::get_if<bool>(&_v)) return *b ? "bool true" : "bool false";
    if (auto* i = std::get_if<int>(&_v)) return "int " + std::to_string(*i);
    if (auto* f = std::get_if<float>(&_v)) return "float " + FormatFloat(*f);
    if (auto* s = std::get_if<std::string>(&_v)) return "text \"" + *s + "\"";
    if (auto* v = std::get_if<Vector3>(&_v))
        return "vector (" + FormatFloat(v->x) + ", " + FormatFloat(v->y) + ", " + FormatFloat(v->z) + ")";
    if (IsColor()) return "colour";
    if (IsQuaternion()) return "rotation";
    Object* o = AsObject();
    return o ? "object " + o->name() : "object (none)";
}

}  // namespace engine
