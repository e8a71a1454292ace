// CameraShaker: the camera shake service. One shaker sits on the camera of each level
// scene and is reached through CameraShaker::Instance().
//
// Each ShakeOnce adds a shake that fades in linearly over its fade-in time (a fade-in of
// 0 starts at full strength), then out linearly over its fade-out time, and is removed
// when the fade-out ends; overlapping shakes add up. A shake samples smooth noise that
// moves `roughness` lattice steps per second, scaled by magnitude × fade × influence:
// position offsets in the camera's local units (default influence 0.15 per axis) and
// rotation offsets as Euler degrees (default influence 1 per axis). Noise phases come
// from engine::Random, so a run is repeatable from its seed.
//
// Time base: real time (Time::unscaledDeltaTime) in the shaker's own Update, so a shake
// keeps its pace through slow motion and a pause. The shaker never touches any
// transform: only the renderer adds positionOffset() and rotationOffset() to the
// camera's pose, so gameplay that reads the camera's transform never sees the shake.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace engine {

template <class T>
class TypeBuilder;

struct CameraShakeRequest {
    float magnitude = 0.0f;
    float roughness = 0.0f;
    float fadeInTime = 0.0f;   // seconds
    float fadeOutTime = 0.0f;  // seconds
};

class CameraShaker : public Behaviour {
public:
    /// The first live shaker in the loaded scenes; logs an error and returns nullptr
    /// when there is none.
    [[nodiscard]] static CameraShaker* Instance();

    /// Adds one shake with this shaker's default influences.
    void ShakeOnce(float magnitude, float roughness, float fadeInTime, float fadeOutTime);
    void ShakeOnce(float magnitude, float roughness, float fadeInTime, float fadeOutTime,
                   const Vector3& positionInfluence, const Vector3& rotationInfluence);

    /// Sum of every running shake's position offset, local to the camera.
    [[nodiscard]] const Vector3& positionOffset() const { return _positionOffset; }
    /// Sum of every running shake's rotation offset, Euler degrees local to the camera.
    [[nodiscard]] const Vector3& rotationOffset() const { return _rotationOffset; }
    [[nodiscard]] int activeShakeCount() const { return static_cast<int>(_shakes.size()); }

    [[nodiscard]] const Vector3& positionInfluence() const { return _positionInfluence; }
    void SetPositionInfluence(const Vector3& influence) { _positionInfluence = influence; }
    [[nodiscard]] const Vector3& rotationInfluence() const { return _rotationInfluence; }
    void SetRotationInfluence(const Vector3& influence) { _rotationInfluence = influence; }

    /// Trace hook, called for every ShakeOnce.
    using Observer = std::function<void(const CameraShakeRequest&)>;
    static void SetObserver(Observer observer);

    void Update() override;
    static void Describe(TypeBuilder<CameraShaker>& t);

private:
    struct Shake {
        CameraShakeRequest request;
        Vector3 positionInfluence;
        Vector3 rotationInfluence;
        double elapsed = 0.0;    // seconds since the request
        double noiseTime = 0.0;  // lattice steps travelled
        float phase[6] = {};     // noise offsets: three position axes, three rotation axes
    };

    void Advance(float seconds);

    Vector3 _positionInfluence{0.15f, 0.15f, 0.15f};
    Vector3 _rotationInfluence{1.0f, 1.0f, 1.0f};
    std::vector<Shake> _shakes;
    Vector3 _positionOffset{0.0f};
    Vector3 _rotationOffset{0.0f};
};

/// Registers CameraShaker.
void RegisterPlatformFeedbackTypes();

}  // namespace engine
