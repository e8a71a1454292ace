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
    self->LookAt(self->position() + forward, engine::kUp);
    _faced = true;
    _facedForward = forward;
    _facedRotation = self->rotation();
}

void Billboard::Describe(engine::TypeBuilder<Billboard>&) {}

}  // namespace KORVEN
