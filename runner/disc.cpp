/*
 * Keeps a blade spinning and sliding, and describes that slide for a planner. Start must find the
 * volume first, since its object becomes the blade that the tweens act on. The spin loops by
 * itself; the slide is a chain in which Move and Return each start one leg and name the other as
 * its completion callback.
 */
#include "runner/disc.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/tween/tween.h"
#include "foundation/i_arg.h"
#include "runner/obstacle_collision.h"

using engine::Hash;
using KORVEN::IArg;

void Disc::Start() {
    auto* volume = gameObject()->GetComponentInChildren<ObstacleCollision>();
    if (!volume) {
        engine::Log::Error("Disc: no ObstacleCollision in the disc or below it; the blade stays still.");
        return;
    }
    volume->AssignDamageAmount(_damageAmount);
    _sawBlade = engine::Ref<engine::GameObject>(volume->gameObject());
    // Read before the first slide moves the blade, as both ends derive from it: a start at x 3
    // slides to -3, then back to 3.
    _initialPos = _sawBlade->transform()->position().x;
    Rotation();
    Move();
}

void Disc::Rotation() {
    engine::GameObject* blade = _sawBlade.get();
    if (!blade) return;
    engine::Tween::RotateBy(*blade, Hash(IArg::Z, 360.0f, IArg::TIME, 1.3f, IArg::EASE_TYPE,
                                         engine::EaseType::Linear, IArg::LOOP_TYPE, engine::LoopType::Loop));
}

void Disc::SlideTo(float x, const char* then) {
    engine::GameObject* blade = _sawBlade.get();
    if (!blade) return;
    // The tween runs on the blade, but the callback target is the disc's own object, because that
    // is where Move and Return live. Looping is off so that each leg completes and calls the next.
    engine::Tween::MoveTo(*blade, Hash(IArg::X, x, IArg::TIME, kSlideSeconds, IArg::EASE_TYPE,
                                       engine::EaseType::Linear, IArg::LOOP_TYPE, engine::LoopType::None,
                                       IArg::ON_COMPLETE, then, IArg::ON_COMPLETE_TARGET, *gameObject()));
}

DangerReach Disc::DangerOf(const engine::GameObject& volume, const RunnerBody& runner,
                           DangerArea& out) const {
    auto* sphere = volume.GetComponent<engine::SphereCollider>();
    // A sphere stays round under uneven scale, so the largest axis counts: radius 0.5 at scale (1,
    // 2, 1) gives 1.
    float radius = sphere ? sphere->radius() * MaxAbs(volume.transform()->lossyScale()) : 1.0f;
    engine::Vector3 p = volume.transform()->position();
    out.shape = DangerArea::Shape::Sliding;
    out.mover = engine::Ref<engine::Transform>(volume.transform());
    // Taken from where the volume stands at the call: x -3 gives amplitude 3 and a first direction
    // of +1.
    out.amplitude = std::fabs(p.x);
    out.x = p.x;
    out.z = p.z;
    out.radius = radius + runner.radius;
    out.legSeconds = kSlideSeconds;
    out.firstDirection = p.x > 0.0f ? -1.0f : 1.0f;  // the first slide goes to the mirrored end
    out.damage = _damageAmount;
    return DangerReach::Somewhere;
}

void Disc::Move() { SlideTo(-_initialPos, "Return"); }

void Disc::Return() { SlideTo(_initialPos, "Move"); }

void Disc::Describe(engine::TypeBuilder<Disc>& t) {
    // The method names here must stay equal to the strings that Move and Return pass to SlideTo.
    t.Field("_damageAmount", &Disc::_damageAmount)
        .Range(0.0, kMostDamage, "counts taken on a hit")
        .NeedsBelow<ObstacleCollision>("an ObstacleCollision below it")
        .Method("Rotation", &Disc::Rotation)
        .Method("Move", &Disc::Move)
        .Method("Return", &Disc::Return);
}
