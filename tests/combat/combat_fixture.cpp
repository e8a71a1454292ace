/*
 * Builds the figures and places of the combat tests out of engine components, without content
 * files. The constructor lays the ground, sets up the camera and makes one boss template per kind;
 * the tests then add sets, castles and a character through the Make functions. Objects with game
 * components are put together while inactive and activated last, so that their start-up code meets
 * finished children and fields. Templates and the falling arrow are owned by the fixture, and
 * _allBoss on the game controller only refers to them. RunUntil then drives the scene frame by
 * frame.
 */
#include "combat/combat_fixture.h"

#include <nlohmann/json.hpp>

#include "combat/arrow.h"
#include "combat/boss_trigger.h"
#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/resources.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/fx/particle_system.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/camera_shake.h"
#include "engine/platform/input.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "runner/ragdoll.h"

using namespace engine;

namespace combat_test {
namespace {

// One attack state per kind, "Character {kind}", whose clip strikes (or shoots, for the
// archer) half a second in; the bosses idle until the attack is played.
AnimatorController* BossController(int archerKind, int kinds) {
    // Idle comes first and is the default state, looping until something plays "Character k". With
    // archerKind 6, state 6 calls CallShootArrow at 0.5 s and the others call CallPlayerDeath at
    // the same time.
    nlohmann::json states = nlohmann::json::array();
    states.push_back({{"name", "Idle"}, {"length", 1.0}, {"loop", true}});
    for (int k = 1; k <= kinds; ++k) {
        const char* method = k == archerKind ? "CallShootArrow" : "CallPlayerDeath";
        states.push_back({{"name", "Character " + std::to_string(k)},
                          {"length", 1.0},
                          {"events", nlohmann::json::array({{{"time", 0.5}, {"method", method}}})}});
    }
    nlohmann::json data = {{"defaultState", "Idle"}, {"states", states}};
    std::string error;
    auto controller = AnimatorController::FromJson(data, "boss.controller.json", error);
    // ASSERT_TRUE can't be used here, because it returns without a value and this function returns
    // a pointer. The failure is recorded and null is returned instead.
    EXPECT_TRUE(controller) << error;
    if (!controller) return nullptr;
    controller->SetType(TypeRegistry::Of<AnimatorController>());
    // Ownership moves into Resources; the pointer handed back is shared by the templates of all
    // kinds.
    return static_cast<AnimatorController*>(Resources::Add("", std::move(controller)));
}

// Centre at y 1 and height 2 put the lowest point at the object's origin, so a figure placed at y
// 0 stands on the ground.
CapsuleCollider* Capsule(GameObject& o, float radius) {
    auto* c = o.AddComponent<CapsuleCollider>();
    c->SetCenter(Vector3(0.0f, 1.0f, 0.0f));
    c->SetRadius(radius);
    c->SetHeight(2.0f);
    return c;
}

// A bone as the figures have them: a kinematic body whose collider is off while alive.
Rigidbody* Bone(GameObject& bone, float size) {
    auto* box = bone.AddComponent<BoxCollider>();
    box->SetSize(Vector3(size));
    box->SetEnabled(false);
    auto* body = bone.AddComponent<Rigidbody>();
    body->SetIsKinematic(true);
    return body;
}

// The position is set after the object has its parent, so it counts from the parent and turns with
// it.
GameObject* Child(const std::string& name, GameObject& parent, const Vector3& local) {
    GameObject* o = GameObject::Create(name, *parent.transform());
    o->transform()->SetLocalPosition(local);
    return o;
}

// A world-space canvas with a label, the count display of a figure.
Label* CountCanvas(const std::string& name, GameObject& parent) {
    GameObject* canvas = Child(name, parent, Vector3(0.0f, 2.5f, 0.0f));
    canvas->AddComponent<Canvas>()->SetRenderMode(Canvas::RenderMode::WorldSpace);
    return Child("Count", *canvas, Vector3(0.0f))->AddComponent<Label>();
}

}  // namespace

CombatFixture::CombatFixture() {
    // The touch pad, untouched: the run goes straight ahead.
    _untouchedPad = Input::AddAxisProvider([](std::string_view name, float& value) {
        // False leaves every other axis unanswered by this provider; only "Horizontal" is held at
        // 0.
        if (name != "Horizontal") return false;
        value = 0.0f;
        return true;
    });
    GameObject* ground = f.Make("Ground");
    ground->SetTag("Ground");
    ground->transform()->SetPosition(Vector3(0.0f, -0.5f, 150.0f));
    // With the centre at y -0.5 and a height of 1 the top lies at y 0. Along z the slab runs from
    // -50 to 350, under the places the tests use.
    ground->AddComponent<BoxCollider>()->SetSize(Vector3(100.0f, 1.0f, 400.0f));

    GameObject* cameraObject = f.Make("Main Camera");
    cameraObject->SetTag("MainCamera");
    camera = cameraObject->AddComponent<KORVEN::CameraFollowRotate>();
    camera->_offsetPosition = Vector3(0.0f, 5.0f, -8.0f);
    camera->_rotationDamping = 0;  // only the framings turn it
    cameraObject->AddComponent<CameraShaker>();
    timeManager = TimeManager::Instance();

    // Must exist before the templates are made, since the archer's Arrow component is given a
    // reference to it.
    fallingArrow = GameObject::CreateTemplate("FallingArrow");
    fallingArrow->AddComponent<MeshRenderer>();
    AnimatorController* controller = BossController(kArcher, kKinds);
    // Kinds are added in rising order, which keeps kind k at index k - 1; UseKinds relies on that.
    for (int k = 1; k <= kKinds; ++k) templates.push_back(MakeBossTemplate(k, controller));
    std::vector<int> all;
    for (int k = 1; k <= kKinds; ++k) all.push_back(k);
    UseKinds(all);
}

// The provider is registered with the static Input, not with this object, so it would stay there
// for later tests if it were not removed.
CombatFixture::~CombatFixture() { Input::RemoveAxisProvider(_untouchedPad); }

// Builds one boss of the given kind as a template, which the caller owns. The hierarchy is root,
// Hips, Spine, with the count canvas and the kick particles directly under the root.
std::unique_ptr<GameObject> CombatFixture::MakeBossTemplate(int kind, AnimatorController* controller) {
    auto boss = GameObject::CreateTemplate("Boss" + std::to_string(kind));
    auto* body = boss->AddComponent<Rigidbody>();
    body->SetUseGravity(false);  // stands exactly where it is put until it falls
    Capsule(*boss, 0.4f);
    boss->AddComponent<Animator>()->SetController(controller);
    boss->AddComponent<Ragdoll>();
    auto* b = boss->AddComponent<Boss>();
    b->_bossIndex = kind;
    GameObject* hips = GameObject::Create("Hips", *boss->transform());
    hips->transform()->SetLocalPosition(Vector3(0.0f, 1.0f, 0.0f));
    // Assigned before the spine is built, because the spine's joint connects to the body through
    // this field.
    b->_hips = Ref<Rigidbody>(Bone(*hips, 0.4f));
    GameObject* spine = Child("Spine", *hips, Vector3(0.0f, 0.5f, 0.0f));
    Bone(*spine, 0.3f);
    spine->AddComponent<CharacterJoint>()->SetConnectedBody(b->_hips.get());
    CountCanvas("HealthCanvas", *boss);
    auto* kick = Child("KickParticle", *boss, Vector3(0.0f, 1.0f, 0.0f))->AddComponent<ParticleSystem>();
    kick->playOnAwake = false;
    kick->burstCount = 10;
    // Only the archer carries an Arrow child. The boss hierarchy owns it, and _arrow refers to it.
    if (kind == kArcher) {
        GameObject* arrow = Child("Arrow", *boss, Vector3(0.3f, 1.5f, 0.2f));
        arrow->AddComponent<MeshRenderer>();
        arrow->AddComponent<Arrow>()->_spawnArrows = Ref<GameObject>(fallingArrow.get());
        b->_arrow = Ref<GameObject>(arrow);
    }
    return boss;
}

// Replaces the earlier list, it does not add to it. {2} leaves a single entry, templates[1]. Kinds
// must lie from 1 to kKinds, as the index is used without a range check.
void CombatFixture::UseKinds(const std::vector<int>& kinds) {
    f.gc->_allBoss.clear();
    for (int k : kinds) f.gc->_allBoss.emplace_back(templates[static_cast<std::size_t>(k - 1)].get());
}

Player* CombatFixture::MakePlayer(float count, const Vector3& at, float forwardSpeed, bool start) {
    GameObject* root = f.Make("Player");
    // Inactive from here until the badge, the hips and the fields are in place; activating earlier
    // would start the components on a half-built figure.
    root->SetActive(false);
    root->transform()->SetPosition(at);
    auto* body = root->AddComponent<Rigidbody>();
    // Keeps the upright capsule from tipping over when it touches something.
    body->SetConstraints(RigidbodyConstraints::FreezeRotation);
    Capsule(*root, 0.3f);
    root->AddComponent<Animator>();
    root->AddComponent<Ragdoll>();
    auto* player = root->AddComponent<Player>();
    player->_healthCounts = count;
    player->_forwardSpeed = forwardSpeed;
    player->_rayLength = 1.0f;
    GameObject* hips = Child("Hips", *root, Vector3(0.0f, 1.0f, 0.0f));
    player->_hips = Ref<Rigidbody>(Bone(*hips, 0.3f));
    GameObject* badge = Child("Badge", *root, Vector3(0.0f, 2.5f, 0.0f));
    badge->AddComponent<Canvas>()->SetRenderMode(Canvas::RenderMode::WorldSpace);
    Child("Background", *badge, Vector3(0.0f))->AddComponent<Image>();
    Child("Count", *badge, Vector3(0.0f))->AddComponent<Label>();
    root->SetActive(true);
    camera->SetTarget(root->transform());
    // With start false the caller can still change the figure, for example its scale, and must
    // call StartGame itself.
    if (start) {
        f.gc->StartGame();
        f.Frame();  // the character's start step
    }
    return player;
}

BossSet* CombatFixture::MakeBossSet(const Vector3& at, const std::vector<Vector3>& spawnPoints,
                                    const std::vector<int>& bossHealth, float yaw) {
    GameObject* root = f.Make("BossSet");
    root->SetActive(false);
    root->transform()->SetPosition(at);
    root->transform()->SetEulerAngles(Vector3(0.0f, yaw, 0.0f));
    auto* set = root->AddComponent<BossSet>();
    // Entry i belongs to spawn point i. The sizes may differ, and the lists are passed on as
    // given.
    set->_bossHealth = bossHealth;
    for (std::size_t i = 0; i < spawnPoints.size(); ++i)
        set->_spawnPoints.emplace_back(
            Child("Spawn" + std::to_string(i), *root, spawnPoints[i])->transform());
    // One unit up with a height of 2, the volume reaches from the set's origin to 2 above it. It
    // is 12 wide and 0.5 deep, so a character meets it anywhere on the track.
    GameObject* trigger = Child("Trigger", *root, Vector3(0.0f, 1.0f, 0.0f));
    auto* volume = trigger->AddComponent<BoxCollider>();
    volume->SetSize(Vector3(12.0f, 2.0f, 0.5f));
    volume->SetIsTrigger(true);
    trigger->AddComponent<MeshRenderer>();
    trigger->AddComponent<BossTrigger>();
    root->SetActive(true);
    return set;
}

// Looks at direct children only; spawn points and the trigger carry no Boss and drop out.
std::vector<Boss*> CombatFixture::BossesOf(const BossSet& set) {
    std::vector<Boss*> out;
    for (const auto& child : set.gameObject()->children())
        if (Boss* boss = child->GetComponent<Boss>()) out.push_back(boss);
    return out;
}

std::string CombatFixture::Shown(const GameObject& object) {
    // True includes inactive objects. The fallback text can't be mistaken for a count.
    const Label* label = object.GetComponentInChildren<Label>(true);
    return label ? label->text() : "(no label)";
}

CombatFixture::Castle CombatFixture::MakeCastle(const Vector3& at, const Vector3& kingLocal, int kingCount) {
    Castle c;
    c.root = f.Make("Castle");
    c.root->SetActive(false);
    // The gate volume is centred on this position, so a castle at y 1 has a gate from y 0 to 2.
    c.root->transform()->SetPosition(at);
    GameObject* gate = Child("Gate", *c.root, Vector3(0.0f));
    auto* volume = gate->AddComponent<BoxCollider>();
    volume->SetSize(Vector3(12.0f, 2.0f, 0.5f));
    volume->SetIsTrigger(true);
    c.trigger = gate->AddComponent<CastleTrigger>();
    GameObject* king = Child("King", *c.root, kingLocal);
    auto* body = king->AddComponent<Rigidbody>();
    body->SetConstraints(RigidbodyConstraints::FreezeRotation);
    body->SetUseGravity(false);
    Capsule(*king, 0.4f);
    king->AddComponent<Animator>();
    king->AddComponent<Ragdoll>();
    c.king = king->AddComponent<King>();
    // Set while the castle is inactive, so the King's label can show this count as soon as the
    // castle is activated.
    c.king->_healthCounts = kingCount;
    Bone(*Child("Hips", *king, Vector3(0.0f, 1.0f, 0.0f)), 0.4f);
    CountCanvas("KingCanvas", *king);
    for (const char* name : {"Confetti1", "Confetti2"}) {
        auto* confetti = Child(name, *king, Vector3(0.0f, 2.0f, 0.0f))->AddComponent<ParticleSystem>();
        confetti->playOnAwake = false;
        confetti->burstCount = 20;
    }
    c.root->SetActive(true);
    return c;
}

bool CombatFixture::RunUntil(const std::function<bool()>& done, float maxSeconds) {
    // Adding 0.5 rounds to the nearest frame, where the cast alone would cut 119.99 to 119. Two
    // seconds give 120 frames.
    const int frames = static_cast<int>(maxSeconds * 60.0f + 0.5f);
    for (int i = 0; i < frames; ++i) {
        if (done()) return true;
        f.Frame();
    }
    // One more check after the last frame, so a condition met by that frame still counts. With
    // maxSeconds 0 this is the only check and no frame is stepped.
    return done();
}

float CombatFixture::GameTime() { return Time::time(); }

float CombatFixture::RealTime() { return Time::realtimeSinceStartup(); }

}  // namespace combat_test
