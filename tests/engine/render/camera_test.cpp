// Camera::main: the first live camera tagged "MainCamera", else the first live camera;
// the same answer whether the process holds one camera or several.
#include "engine/render/camera.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

// Checks which camera the static Camera::main() returns as cameras are tagged, disabled,
// destroyed, kept in a template or held by a second World. Before each test the fixture builds a
// World with one scene, and the tests then create objects through calls that name no world, so
// they rely on that world being the current one. Add puts a camera on a new object; a test then
// changes the camera, its object or its parent and asks again.
class MainCamera : public ::testing::Test {
protected:
    void SetUp() override {
        world = std::make_unique<World>();
        world->CreateScene("Level");
    }
    Camera* Add(const char* name, bool tagged, Transform* parent = nullptr) {
        GameObject* o = parent ? GameObject::Create(name, *parent) : GameObject::Create(name);
        if (tagged) o->SetTag("MainCamera");
        return o->AddComponent<Camera>();
    }

    std::unique_ptr<World> world;
};

// One camera, and what keeps the search from finding it.
struct LoneCase {
    // Also becomes the suffix of the generated test name, so it has to be unique among the cases
    // and made of letters and digits.
    const char* name;
    bool disabled;
    bool objectOff;
    bool parentOff;
    bool found;
};

class LoneCamera : public MainCamera, public ::testing::WithParamInterface<LoneCase> {};

TEST_P(LoneCamera, IsMainWhileLive) {
    const LoneCase& c = GetParam();
    GameObject* rig = GameObject::Create("Rig");
    // The camera is untagged and hangs under the rig, so the search has to fall back to it, and
    // the rig can be switched off without touching the camera's own object.
    Camera* camera = Add("View", false, rig->transform());
    if (c.disabled) camera->SetEnabled(false);
    if (c.objectOff) camera->gameObject()->SetActive(false);
    if (c.parentOff) rig->SetActive(false);
    EXPECT_EQ(Camera::main(), c.found ? camera : nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cameras, LoneCamera,
                         ::testing::Values(LoneCase{"Live", false, false, false, true},
                                           LoneCase{"Disabled", true, false, false, false},
                                           LoneCase{"OnAnInactiveObject", false, true, false, false},
                                           LoneCase{"UnderAnInactiveParent", false, false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainCamera, TheTaggedOneWinsAndTheFirstStandsIn) {
    Camera* first = Add("First", false);
    Camera* tagged = Add("Tagged", true);
    EXPECT_EQ(Camera::main(), tagged);
    tagged->SetEnabled(false);
    EXPECT_EQ(Camera::main(), first);
    Destroy(tagged->gameObject());
    // One step runs between Destroy and the next check, so the answer is asked of a world that has
    // had a step to drop the object.
    world->Step(1.0f / 60.0f);
    EXPECT_EQ(Camera::main(), first) << "alone again";
    first->SetEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(MainCamera, ATemplateCameraIsNeverMain) {
    auto prefab = GameObject::CreateTemplate("CameraRig");
    prefab->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), nullptr) << "only the template's camera exists";
    Camera* live = Add("View", false);
    EXPECT_EQ(Camera::main(), live);
}

TEST_F(MainCamera, EachWorldSeesItsOwnCamera) {
    Camera* here = Add("Here", false);
    {
        // The inner block bounds the second world's life: it is destroyed at the closing brace,
        // and the last check needs that, expecting the fixture's world to be current again.
        World other;
        other.CreateScene("Elsewhere");
        EXPECT_EQ(Camera::main(), nullptr) << "the newest world is current, and it has none yet";
        Camera* there = GameObject::Create("There")->AddComponent<Camera>();
        EXPECT_EQ(Camera::main(), there);
    }
    EXPECT_EQ(Camera::main(), here);
}

}  // namespace
