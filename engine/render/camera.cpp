#include "engine/render/camera.h"

#include <algorithm>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/type_builder.h"
#include "engine/core/world.h"

namespace engine {
namespace {

// Every camera of the process, templates and every world's included.
std::vector<Camera*>& AllCameras() {
    static std::vector<Camera*> cameras;
    return cameras;
}

// Whether FindObjectsOfType would find this camera: on an object that is active all the
// way up, under a root of a loaded scene of the current world.
bool Searchable(const Camera& camera) {
    const GameObject* object = camera.gameObject();
    if (!object) return false;
    const GameObject* root = object;
    for (const GameObject* o = object; o; o = o->parent()) {
        if (!o->activeInHierarchy()) return false;
        root = o;
    }
    for (Scene* scene : detail::ScenesInSearchOrder())
        for (const auto& r : scene->roots())
            if (r.get() == root) return true;
    return false;
}

}  // namespace

Camera::Camera() { AllCameras().push_back(this); }

Camera::~Camera() {
    auto& cameras = AllCameras();
    cameras.erase(std::remove(cameras.begin(), cameras.end(), this), cameras.end());
}

Camera* Camera::main() {
    // A badge asks at its start, and a level makes them by the dozen; with one camera the
    // search's answer is that camera or none.
    if (AllCameras().size() == 1) {
        Camera* only = AllCameras().front();
        return only->enabled() && Searchable(*only) ? only : nullptr;
    }
    Camera* first = nullptr;
    for (Camera* c : FindObjectsOfType<Camera>()) {
        if (!c->enabled()) continue;
        if (c->CompareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

void Camera::Describe(TypeBuilder<Camera>& t) {
    t.Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane);
}

void RegisterCameraTypes() { RegisterType<Camera, Behaviour>("Camera"); }

}  // namespace engine
