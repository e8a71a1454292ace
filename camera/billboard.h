// Keeps a canvas placed in the 3D world turned the way the main camera looks.
#pragma once

#include "engine/core/transform.h"
#include "engine/core/type_builder.h"

namespace KORVEN {

class Billboard : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> cam;

    static void Describe(engine::TypeBuilder<Billboard>& t);

protected:
    void Awake() override;
    void LateUpdate() override;
};

}  // namespace KORVEN
