/*
 * Describes the material's colour field by name and registers the type under Asset.
 */
#include "engine/render/material.h"

#include "engine/core/type_builder.h"

namespace engine {

void Material::Describe(TypeBuilder<Material>& t) { t.Field("color", &Material::color); }

void RegisterMaterialTypes() { RegisterType<Material, Asset>("Material"); }

}  // namespace engine
