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

private:
    // What the last turn saw: while the camera looks the same way and nothing turned this
    // canvas since, it already faces the right way.
    bool _faced = false;
    engine::Vector3 _facedForward{0.0f};
    engine::Quaternion _facedRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace KORVEN
