#include "camera/billboard.h"

#include <cstring>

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
    // Every badge reads the camera's look: it is turned into a forward once for each turn
    // of the camera (the same bits of turn give the same forward).
    static engine::Quaternion s_look{1.0f, 0.0f, 0.0f, 0.0f};
    static engine::Vector3 s_lookForward{0.0f};
    static bool s_lookKnown = false;
    const engine::Quaternion look = camera->rotation();
    if (!s_lookKnown || std::memcmp(&look, &s_look, sizeof look) != 0) {
        s_lookKnown = true;
        s_look = look;
        s_lookForward = camera->forward();
    }
    const engine::Vector3 forward = s_lookForward;
    if (_faced && forward == _facedForward && self->rotation() == _facedRotation) return;
    // Every badge faces the same way: turn the camera's look into a rotation once.
    static engine::Vector3 s_forward{0.0f};
    static engine::Quaternion s_facing{1.0f, 0.0f, 0.0f, 0.0f};
    if (forward != s_forward) {
        s_forward = forward;
        s_facing = engine::LookRotation(forward, engine::kUp);
    }
    if (glm::length(forward) >= 1e-6f) self->SetRotation(s_facing);
    _faced = true;
    _facedForward = forward;
    _facedRotation = self->rotation();
}

void Billboard::Describe(engine::TypeBuilder<Billboard>&) {}

}  // namespace KORVEN
