/*
 * Turns a canvas to match the camera's viewing direction: Awake looks the camera up once, and
 * LateUpdate rewrites the rotation only when something has changed.
 */
#include "camera/billboard.h"

#include "engine/render/camera.h"
#include "engine/ui/canvas.h"

namespace KORVEN {

void Billboard::Awake() {
    engine::Camera* main = engine::Camera::main();
    cam = engine::Ref<engine::Transform>(main ? main->transform() : nullptr);
    if (auto* canvas = GetComponent<engine::Canvas>()) canvas->SetWorldCamera(main);
}

void Billboard::LateUpdate() {
    engine::Transform* camera = cam.get();
    if (!camera) return;
    engine::Transform* self = transform();
    engine::Vector3 forward = camera->forward();
    if (_faced && forward == _facedForward && self->rotation() == _facedRotation) return;
    // Every badge faces the same way: turn the camera's look into a rotation once.
    static engine::Vector3 s_forward{0.0f};
    static engine::Quaternion s_facing{1.0f, 0.0f, 0.0f, 0.0f};
    if (forward != s_forward) {
        s_forward = forward;
        s_facing = engine::LookRotation(forward, engine::kUp);
    }
    // A forward of almost zero length gives no direction, so the rotation stays as it was.
    if (glm::length(forward) >= 1e-6f) self->SetRotation(s_facing);
    _faced = true;
    _facedForward = forward;
    // Read back after the write, so a later difference means that something else turned this
    // transform.
    _facedRotation = self->rotation();
}

void Billboard::Describe(engine::TypeBuilder<Billboard>&) {}

}  // namespace KORVEN
