// The follow camera: a damped position offset from its target and either a look-at
// point or an eased turn toward the target's rotation, plus three framings (action
// scene, King fight, return) that swing the view by tweens and start slow motion. After
// a death it frames the falling hips: from the run's height at least (never under the
// track), coming over a gap the body fell into, and turned to keep the body in view.
// The side view of a boss fight may also pitch and narrow the lens (scene data), so the
// figures fill a portrait screen's middle rather than a strip across it.
#pragma once

#include "engine/core/transform.h"
#include "engine/core/type_builder.h"
#include "engine/math/math.h"
#include "utilities/singleton.h"

namespace KORVEN {

class CameraFollowRotate : public Singleton<CameraFollowRotate> {
public:
    engine::Ref<engine::Transform> _target;
    engine::Ref<engine::Transform> _lookAtPoint;
    int _positionDamping = 5;
    int _rotationDamping = 5;
    engine::Vector3 _offsetPosition{0.0f};
    engine::Vector3 _offsetPositionSlowMotion{0.0f};
    engine::Vector3 _lookAtOffset{0.0f};
    engine::Space _offsetPositionSpace = engine::Space::World;
    bool _lookAt = false;
    engine::Vector3 _targetPosition{0.0f};
    static inline const engine::Vector3 _offsetPositionSlowMotionOnFinish{0.0f, 2.75f, 5.0f};
    static inline const engine::Vector3 _lookAtOffsetOnFinish{0.0f, 2.5f, 0.0f};
    engine::Quaternion _initialRotation{1.0f, 0.0f, 0.0f, 0.0f};
    engine::Vector3 _initialoffsetPosition{0.0f};
    engine::Vector3 _initialoffsetPositionSlowDown{0.0f};
    engine::Vector3 _initialLookAtoffset{0.0f};
    // The action scene's pitch and vertical field of view, in degrees; 0 keeps the
    // camera's own. The return framing brings back the ones it started with.
    float _actionScenePitch = 0.0f;
    float _actionSceneFieldOfView = 0.0f;

    /// Sets the look-at point, then the target.
    void SetTarget(engine::Transform* value);
    void OnActionScene();
    void OnFightWithKing();
    void OnCompleteActionScene();
    void CameraOnGameOver(engine::Transform* playerHips);
    [[nodiscard]] bool framingTheFall() const { return _gameOver; }
    void Finish() {}
    void OffsetPositionValue(const engine::Vector3& v) { _offsetPosition = v; }
    void CallDoSlowMotion();
    /// The on-update target of the lens tweens.
    void FieldOfViewValue(float degrees);

    static void Describe(engine::TypeBuilder<CameraFollowRotate>& t);

protected:
    void Start() override;
    void FixedUpdate() override;

private:
    void FollowTheFall(engine::Transform& hips, float dt);
    void ZoomTo(float fieldOfView, float time);

    bool _gameOver = false;
    float _lowestHeight = 0.0f;  // the camera's height at the death
    float _hipsHeight = 0.0f;    // the hips' height then
    float _aroundSign = 1.0f;    // which side of the body it comes round to
    float _initialFieldOfView = 0.0f;
};

}  // namespace KORVEN
