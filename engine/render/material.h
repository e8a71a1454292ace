// Material: how a surface is drawn; for now its colour. Renderers hold a shared material
// (an asset many objects use) and hand out their own copy on first request, so recolouring
// one object never changes another.
#pragma once

#include "engine/core/asset.h"
#include "engine/math/math.h"

namespace engine {

template <class T>
class TypeBuilder;

class Material : public Asset {
public:
    Color color = Color::White();

    static void Describe(TypeBuilder<Material>& t);
};

/// Registers Material as a data asset type ({"type": "Material", "fields": {"color": ...}}).
void RegisterMaterialTypes();

}  // namespace engine
