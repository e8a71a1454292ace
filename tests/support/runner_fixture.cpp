/*
 * Assembles small game scenes in code and connects them to recorders that tests can read. Helpers
 * make child objects and jointed bones; the player builder chains them from the hips up, fills the
 * player's fields while the root is inactive and switches it on last. The fixture takes its scene
 * and game controller from its base, adds the ground and camera, and collects camera shakes until
 * its destructor removes the observer. Haptics are not copied but read from the recording backend
 * on request.
 */
#include "support/runner_fixture.h"

#include <algorithm>
#include <memory>

#include "camera/camera_follow_rotate.h"
#include "engine/anim/animator.h"
#include "engine/core/resources.h"
#include "engine/fx/particle_system.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "runner/player.h"
#include "runner/ragdoll.h"

using namespace engine;

namespace test_support {
namespace {

GameObject* Child(Transform& parent, const std::string& name, const Vector3& localPosition) {
    // The offset is set after parenting, so it is measured in the parent's space.
    GameObject* o = GameObject::Create(name, parent);
    o->transform()->SetLocalPosition(localPosition);
    return o;
}

// A bone's body, joined to the bone above when there is one.
Rigidbody* Bone(GameObject* bone, float mass, Rigidbody* above) {
    auto* body = bone->AddComponent<Rigidbody>();
    body->SetMass(mass);
    // Null marks the first bone of the chain, which gets a body but no joint. Any other bone needs
    // the one above to have its body already, so bones are built from the hips upwards.
    if (above) {
        auto* joint = bone->AddComponent<CharacterJoint>();
        joint->SetConnectedBody(above);
        joint->SetTwistLimits(-20.0f, 20.0f);
        joint->SetSwingLimits(30.0f, 30.0f);
    }
    return body;
}

CapsuleCollider* BoneCapsule(GameObject* bone) {
    auto* c = bone->AddComponent<CapsuleCollider>();
    c->SetRadius(0.15f);
    c->SetHeight(0.5f);
    // Half the height, so the capsule runs from the bone's origin to 0.5 above it, which is where
    // the next bone is placed.
    c->SetCenter(Vector3(0.0f, 0.25f, 0.0f));
    return c;
}

}  // namespace

Material* MakeMaterial(const std::string& name, const Color& color) {
    auto material = std::make_unique<Material>();
    material->SetName(name);
    material->color = color;
    // The resource store takes ownership here, so callers hold a plain pointer and must not delete
    // it.
    return static_cast<Material*>(Resources::Add("", std::move(material)));
}

Player* BuildPlayer(Scene& scene, const Vector3& position, float startingCount, const PlayerSetup& setup) {
    GameObject* root = GameObject::Create("Player", scene);
    // Built switched off, so that everything is in place, and the starting count set,
    // when the components wake up, as with a level loaded from its file.
    root->SetActive(false);
    root->transform()->SetPosition(position);
    Transform& t = *root->transform();

    auto* body = root->AddComponent<Rigidbody>();
    body->SetMass(setup.mass);
    body->SetConstraints(RigidbodyConstraints::FreezeRotation);
    auto* capsule = root->AddComponent<CapsuleCollider>();
    capsule->SetRadius(0.4f);
    capsule->SetHeight(2.0f + kStandingHeight);
    // With kStandingHeight at 0.05 the capsule is 2.05 tall and centred at 0.975, so it reaches
    // from -0.05 to 2.0 around the root. A root placed at y = 0.05 thus has its capsule's bottom
    // at 0. Change height and centre together.
    capsule->SetCenter(Vector3(0.0f, 1.0f - kStandingHeight * 0.5f, 0.0f));
    root->AddComponent<Animator>();
    // Added before any bone exists. This works because the root is still inactive and its
    // components wake only at the end.
    root->AddComponent<Ragdoll>();

    GameObject* hips = Child(t, "Hips", Vector3(0.0f, 1.0f, 0.0f));
    BoneCapsule(hips);
    // The offsets add up from the root: hips at 1.0, spine at 1.5, head at 2.0, and the head's
    // ball spans 2.0 to 2.3, below the badge at 2.6.
    Rigidbody* hipsBody = Bone(hips, kHipsMass, nullptr);
    GameObject* spine = Child(*hips->transform(), "Spine", Vector3(0.0f, 0.5f, 0.0f));
    BoneCapsule(spine);
    Rigidbody* spineBody = Bone(spine, 5.0f, hipsBody);
    GameObject* head = Child(*spine->transform(), "Head", Vector3(0.0f, 0.5f, 0.0f));
    auto* headBall = head->AddComponent<SphereCollider>();
    headBall->SetRadius(0.15f);
    headBall->SetCenter(Vector3(0.0f, 0.15f, 0.0f));
    Bone(head, 2.0f, spineBody);

    GameObject* canvas = Child(t, "BadgeCanvas", Vector3(0.0f, 2.6f, 0.0f));
    canvas->AddComponent<Canvas>()->SetRenderMode(Canvas::RenderMode::WorldSpace);
    GameObject* badge = Child(*canvas->transform(), "Badge", Vector3(0.0f));
    badge->AddComponent<Image>();
    GameObject* count = Child(*badge->transform(), "Count", Vector3(0.0f));
    count->AddComponent<Label>();

    auto* skin = Child(t, "Body", Vector3(0.0f))->AddComponent<SkinnedMeshRenderer>();
    skin->SetMesh("figure");
    skin->SetSharedMaterial(MakeMaterial("PlayerBody", setup.color));

    for (const char* name : {"Burst", "Sparks"}) {
        auto* burst = Child(t, name, Vector3(0.0f, 1.0f, 0.0f))->AddComponent<ParticleSystem>();
        // With this off and the emission rate at zero, an effect emits nothing on waking and gives
        // just its 12 particles when played.
        burst->playOnAwake = false;
        burst->burstCount = 12;
        burst->emissionRate = 0.0f;
        burst->duration = 0.5f;
    }

    auto* player = root->AddComponent<Player>();
    player->_hips = Ref<Rigidbody>(hipsBody);
    player->_forwardSpeed = setup.forwardSpeed;
    player->_horizontalSpeed = setup.horizontalSpeed;
    player->_rayLength = setup.rayLength;
    player->_reducePercentage = setup.reducePercentage;
    player->_healthCounts = startingCount;
    // Must stay last: it wakes the components, which then find the bones, the badge and the fields
    // written above.
    root->SetActive(true);
    return player;
}

BoxCollider* BuildGround(Scene& scene, float top) {
    GameObject* o = GameObject::Create("Ground", scene);
    o->SetTag("Ground");
    // The slab is 1 thick, so its centre lies half a unit below the face: top = 0 gives a centre
    // at y = -0.5.
    o->transform()->SetPosition(Vector3(0.0f, top - 0.5f, 150.0f));
    auto* box = o->AddComponent<BoxCollider>();
    box->SetSize(Vector3(40.0f, 1.0f, 400.0f));
    return box;
}

BoxCollider* BuildTriggerBox(Scene& scene, const std::string& name, const Vector3& center,
                             const Vector3& size) {
    GameObject* o = GameObject::Create(name, scene);
    o->transform()->SetPosition(center);
    auto* box = o->AddComponent<BoxCollider>();
    box->SetSize(size);
    box->SetIsTrigger(true);
    return box;
}

BoxCollider* BuildTriggerBox(Transform& parent, const std::string& name, const Vector3& localCenter,
                             const Vector3& size) {
    // As a child, the box follows its parent when that moves, unlike the one placed directly in
    // the scene.
    GameObject* o = Child(parent, name, localCenter);
    auto* box = o->AddComponent<BoxCollider>();
    box->SetSize(size);
    box->SetIsTrigger(true);
    return box;
}

RunnerFixture::RunnerFixture(unsigned long long seed) : GameFixture(seed) {
    // Fifty physics steps to the second. This setting and the haptics switch are static, so each
    // fixture sets them anew, whatever an earlier test left.
    Time::SetFixedDeltaTime(0.02f);
    engine::Haptics::SetEnabled(true);
    ground = BuildGround(*scene);
    GameObject* cameraObject = Make("Main Camera");
    cameraObject->SetTag("MainCamera");
    cameraObject->transform()->SetPosition(Vector3(0.0f, 5.0f, -8.0f));
    cameraObject->AddComponent<Camera>();
    shaker = cameraObject->AddComponent<CameraShaker>();
    camera = cameraObject->AddComponent<KORVEN::CameraFollowRotate>();
    camera->_offsetPosition = Vector3(0.0f, 5.0f, -8.0f);
    // Without a pad image on the controller, touchPad stays null.
    if (Image* pad = gc->_touchPad.get()) touchPad = pad->gameObject()->AddComponent<TouchPad>();
    // The callback holds a pointer to this fixture, so it must not outlive it.
    CameraShaker::SetObserver([this](const CameraShakeRequest& r) { shakes.push_back(r); });
}

RunnerFixture::~RunnerFixture() { CameraShaker::SetObserver(nullptr); }

Player* RunnerFixture::AddPlayer(float startingCount, float x, float z, const PlayerSetup& setup) {
    Player* player = BuildPlayer(*scene, Vector3(x, kStandingHeight, z), startingCount, setup);
    // The camera follows one target, so adding a second player moves it to the newer one.
    camera->SetTarget(player->transform());
    return player;
}

void RunnerFixture::StartGame() {
    gc->StartGame();
    Frame();
}

const std::vector<HapticPreset>& RunnerFixture::Haptics() const {
    // The cast is unchecked and needs the recording backend to be the one installed.
    return static_cast<RecordingHapticsBackend&>(engine::Haptics::backend()).played();
}

int RunnerFixture::HapticCount(HapticPreset preset) const {
    const auto& played = Haptics();
    return static_cast<int>(std::count(played.begin(), played.end(), preset));
}

}  // namespace test_support
