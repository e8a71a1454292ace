// Camera: where the scene is seen from. It only holds the view's settings; the renderer
// draws from the camera's transform plus the scene's camera shake offsets. Camera::main()
// is the first live camera on an object tagged "MainCamera", else the first live camera;
// while the process holds one camera in all (a level's), it answers without a search.
#pragma once

#include "engine/core/component.h"

namespace engine {

template <class T>
class TypeBuilder;

class Camera : public Behaviour {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;

    Camera();
    ~Camera() override;

    [[nodiscard]] static Camera* main();

    static void Describe(TypeBuilder<Camera>& t);
};

void RegisterCameraTypes();

}  // namespace engine
