// Readonly: marks a registered field as shown but not editable in a scene editor. It has
// no effect at run time.
#pragma once

#include "engine/core/type_registry.h"

namespace KORVEN {

struct Readonly final : engine::PropertyAttribute {
    static void Apply(engine::FieldInfo& field) { field.readonly = true; }
};

}  // namespace KORVEN
