#include "camera/camera_follow_rotate.h"

#include <algorithm>

#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/tween/tween.h"
#include "flow/time_manager.h"
#include "foundation/i_arg.h"

namespace KORVEN {
namespace {

using engine::Hash;

// The yaw turn (and a pitch, when one is given) and the offset change of one framing,
// issued together.
void Frame(CameraFollowRotate& camera, float yaw, const float* pitch, float turnTime,
           const char* onTurnComplete, const engine::Vector3& offsetEnd) {
    engine::GameObject& self = *camera.gameObject();
    engine::TweenArgs turn = Hash(IArg::Y, yaw, IArg::TIME, turnTime, IArg::DELAY, 0.0f, IArg::EASE_TYPE,
                                  "linear", IArg::LOOP_TYPE, "none", IArg::IGNORE_TIME_SCALE, false);
    if (pitch) turn.Set(IArg::X, *pitch);
    if (onTurnComplete) turn.Set(IArg::ON_COMPLETE, onTurnComplete).Set(IArg::ON_COMPLETE_TARGET, &self);
    engine::Tween::RotateTo(self, turn);
    engine::Tween::ValueTo(
        self, Hash(IArg::FROM, camera._offsetPosition, IArg::TO, offsetEnd, IArg::TIME, 0.05f, IArg::DELAY,
                   0.0f, IArg::EASE_TYPE, "linear", IArg::LOOP_TYPE, "none", IArg::IGNORE_TIME_SCALE, false,
                   IArg::ON_UPDATE, "OffsetPositionValue", IArg::ON_UPDATE_TARGET, &self));
}

}  // namespace

void CameraFollowRotate::SetTarget(engine::Transform* value) {
    _lookAtPoint = engine::Ref<engine::Transform>(value);
    _target = engine::Ref<engine::Transform>(value);
}

void CameraFollowRotate::Start() {
    _initialRotation = transform()->rotation();
    _initialoffsetPosition = _offsetPosition;
    _initialoffsetPositionSlowDown = _offsetPositionSlowMotion;
    _initialLookAtoffset = _lookAtOffset;
    if (const auto* lens = GetComponent<engine::Camera>()) _initialFieldOfView = lens->fieldOfView;
}

void CameraFollowRotate::FixedUpdate() {
    engine::Transform* target = _target.get();
    if (!target) return;
    float dt = engine::Time::deltaTime();
    if (_gameOver) {
        FollowTheFall(*target, dt);
        return;
    }
    engine::Transform* self = transform();
    engine::Vector3 offset = _lookAt ? _offsetPositionSlowMotion : _offsetPosition;
    if (_offsetPositionSpace == engine::Space::Self)
        _targetPosition = target->TransformPoint(offset);
    else
        _targetPosition = target->position() + offset;
    float t = engine::Clamp01(dt * static_cast<float>(_positionDamping));
    engine::Vector3 position = self->position();
    self->SetPosition(position + (_targetPosition - position) * t);
    if (_lookAt) {
        if (engine::Transform* point = _lookAtPoint.get())
            self->LookAt(point->position() + _lookAtOffset, engine::kUp);
        return;
    }
    self->SetRotation(
        engine::Nlerp(self->rotation(), target->rotation(), dt * static_cast<float>(_rotationDamping)));
}

void CameraFollowRotate::OnActionScene() {
    constexpr float kTurn = 0.2f;
    Frame(*this, -85.0f, _actionScenePitch != 0.0f ? &_actionScenePitch : nullptr, kTurn, "CallDoSlowMotion",
          {15.0f, 5.0f, 1.1f});
    if (_actionSceneFieldOfView > 0.0f) ZoomTo(_actionSceneFieldOfView, kTurn);
}

void CameraFollowRotate::OnFightWithKing() {
    Frame(*this, -85.0f, nullptr, 0.4f, "CallDoSlowMotion", {8.0f, 5.0f, 0.3f});
}

void CameraFollowRotate::OnCompleteActionScene() {
    constexpr float kTurn = 0.2f;
    const engine::Vector3 start = engine::QuaternionToEuler(_initialRotation);
    Frame(*this, start.y, _actionScenePitch != 0.0f ? &start.x : nullptr, kTurn, nullptr,
          _initialoffsetPosition);
    if (_actionSceneFieldOfView > 0.0f) ZoomTo(_initialFieldOfView, kTurn);
}

void CameraFollowRotate::ZoomTo(float fieldOfView, float time) {
    const auto* lens = GetComponent<engine::Camera>();
    if (!lens || fieldOfView <= 0.0f) return;
    engine::GameObject& self = *gameObject();
    engine::Tween::ValueTo(
        self, Hash(IArg::FROM, lens->fieldOfView, IArg::TO, fieldOfView, IArg::TIME, time, IArg::DELAY, 0.0f,
                   IArg::EASE_TYPE, "linear", IArg::LOOP_TYPE, "none", IArg::IGNORE_TIME_SCALE, false,
                   IArg::ON_UPDATE, "FieldOfViewValue", IArg::ON_UPDATE_TARGET, &self));
}

void CameraFollowRotate::FieldOfViewValue(float degrees) {
    if (auto* lens = GetComponent<engine::Camera>()) lens->fieldOfView = degrees;
}

void CameraFollowRotate::CameraOnGameOver(engine::Transform* playerHips) {
    _target = engine::Ref<engine::Transform>(playerHips);
    if (!playerHips || _gameOver) return;
    _gameOver = true;
    // A death in a boss fight's side view: the fall is framed with the run's lens.
    if (_actionSceneFieldOfView > 0.0f) ZoomTo(_initialFieldOfView, 0.2f);
    _lowestHeight = transform()->position().y;
    _hipsHeight = playerHips->position().y;
    // Seen from the track's side of the body: a runner lost along the left wall, seen from
    // further left, lies behind the wall's rail. The levels' tracks run along world x 0.
    _aroundSign = playerHips->position().x < 0.0f ? -1.0f : 1.0f;
}

void CameraFollowRotate::FollowTheFall(engine::Transform& hips, float dt) {
    // The hips tumble, so the run's offset is kept in the world's axes. As they drop below
    // where they died, the camera comes over them: from behind it would look at the side
    // of the track piece before the gap.
    constexpr float kDropForOverhead = 4.0f;  // metres of drop that bring the camera over
    constexpr float kLeastBehind = 0.15f;     // of the run's distance behind, kept overhead
    constexpr float kTurnRate = 8.0f;
    // Seen a little from the side and above: thrown back along the track, a body seen
    // straight from behind looks as if it stood.
    constexpr float kAround = 35.0f, kHigher = 1.5f;
    engine::Transform* self = transform();
    const engine::Vector3 body = hips.position();
    const float drop = std::max(0.0f, _hipsHeight - body.y);
    const float behind = std::clamp(1.0f - drop / kDropForOverhead, kLeastBehind, 1.0f);
    const engine::Vector3 offset =
        engine::EulerToQuaternion({0.0f, kAround * _aroundSign, 0.0f}) * _initialoffsetPosition +
        engine::kUp * kHigher;
    _targetPosition = body + engine::Vector3(offset.x * behind, offset.y, offset.z * behind);
    _targetPosition.y = std::max(_targetPosition.y, _lowestHeight);
    const float t = engine::Clamp01(dt * static_cast<float>(_positionDamping));
    const engine::Vector3 position = self->position();
    self->SetPosition(position + (_targetPosition - position) * t);
    const engine::Vector3 toBody = body - self->position();
    if (glm::length(toBody) < 1e-3f) return;
    self->SetRotation(engine::Nlerp(self->rotation(), engine::LookRotation(glm::normalize(toBody)),
                                    engine::Clamp01(dt * kTurnRate)));
}

void CameraFollowRotate::CallDoSlowMotion() {
    if (TimeManager* time = TimeManager::Instance()) time->DoSlowMotion();
}

void CameraFollowRotate::Describe(engine::TypeBuilder<CameraFollowRotate>& t) {
    DescribeSingleton(t);
    t.Field("_target", &CameraFollowRotate::_target)
        .Field("_lookAtPoint", &CameraFollowRotate::_lookAtPoint)
        .Field("_positionDamping", &CameraFollowRotate::_positionDamping)
        .Field("_rotationDamping", &CameraFollowRotate::_rotationDamping)
        .Field("_offsetPosition", &CameraFollowRotate::_offsetPosition)
        .Field("_offsetPositionSlowMotion", &CameraFollowRotate::_offsetPositionSlowMotion)
        .Field("_lookAtOffset", &CameraFollowRotate::_lookAtOffset)
        .Field("_offsetPositionSpace", &CameraFollowRotate::_offsetPositionSpace)
        .Field("_lookAt", &CameraFollowRotate::_lookAt)
        .Field("_actionScenePitch", &CameraFollowRotate::_actionScenePitch)
        .Field("_actionSceneFieldOfView", &CameraFollowRotate::_actionSceneFieldOfView)
        .Method("OnActionScene", &CameraFollowRotate::OnActionScene)
        .Method("OnFightWithKing", &CameraFollowRotate::OnFightWithKing)
        .Method("OnCompleteActionScene", &CameraFollowRotate::OnCompleteActionScene)
        .Method("Finish", &CameraFollowRotate::Finish)
        .Method("OffsetPositionValue", &CameraFollowRotate::OffsetPositionValue)
        .Method("CallDoSlowMotion", &CameraFollowRotate::CallDoSlowMotion)
        .Method("FieldOfViewValue", &CameraFollowRotate::FieldOfViewValue);
}

}  // namespace KORVEN
