/*
 * Delivers persistent calls and loads or copies their arguments. The JSON kind picks the type the
 * Value holds, and an empty Value marks a call with no argument, which makes Invoke fall back to
 * the event's value.
 */
#include "engine/ui/ui_event.h"

#include "engine/core/log.h"
#include "engine/core/type_builder.h"

namespace engine {

void PersistentCall::Invoke(const Value& eventValue) const {
    GameObject* object = target.get();
    if (!object) {
        Log::Warning("UI call '" + method + "' dropped: its target is gone.");
        return;
    }
    object->SendMessage(method, argument.value.IsEmpty() ? eventValue : argument.value);
}

void PersistentCall::Describe(TypeBuilder<PersistentCall>& t) {
    t.Field("target", &PersistentCall::target).Field("method", &PersistentCall::method).Field("argument", &PersistentCall::argument);
}

bool FieldCodec<CallArgument>::Read(CallArgument& v, const nlohmann::json& d, LoadContext& ctx) {
    if (d.is_null()) {
        v.value = Value();
    } else if (d.is_boolean()) {
        v.value = Value(d.get<bool>());
    } else if (d.is_number_integer()) {
        // Tested before is_number, which is also true for integers: 2 is stored as an int, 2.5 as
        // a float.
        v.value = Value(d.get<int>());
    } else if (d.is_number()) {
        v.value = Value(d.get<float>());
    } else if (d.is_string()) {
        v.value = Value(d.get<std::string>());
    } else if (d.is_array() && d.size() == 3) {
        Vector3 vector;
        if (!FieldCodec<Vector3>::Read(vector, d, ctx)) return false;
        v.value = Value(vector);
    } else if (d.is_array() && d.size() == 4) {
        Color color;
        if (!FieldCodec<Color>::Read(color, d, ctx)) return false;
        v.value = Value(color);
    } else if (d.is_object()) {
        Object* object = nullptr;
        if (!ctx.ResolveObject(d, object)) return false;
        v.value = Value(object);
    } else {
        // The comma operator discards Fail's result, and the function returns false.
        return ctx.Fail("expected a number, true/false, a text, a vector, a colour, a reference or null"), false;
    }
    return true;
}

void FieldCodec<CallArgument>::Copy(CallArgument& t, const CallArgument& s, CopyContext& ctx) {
    // An object argument goes through the copy context's map, as the raw pointer would keep naming
    // the source's object; other kinds are copied unchanged.
    t.value = s.value.IsObject() ? Value(ctx.Map(s.value.AsObject())) : s.value;
}

void RegisterUiEventTypes() { RegisterType<PersistentCall>("PersistentCall"); }

}  // namespace engine
