#include "engine/platform/camera_shake.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/type_builder.h"
#include "engine/core/world.h"
#include "engine/core/world_local.h"

namespace engine {
namespace {

// Noise phases are drawn from [0, this) lattice steps: far enough apart that the six
// axes of a shake, and two shakes, do not move together.
constexpr float kNoisePhaseRange = 1000.0f;
// A shake whose elapsed time is this close to its end counts as ended, so float steps
// that add up to a hair less than the fade times still end it on the expected frame.
constexpr double kEndTolerance = 1e-6;

std::uint32_t Mix(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Gradient of the noise at a lattice point, in [-1, 1].
double Gradient(std::int64_t point) {
    auto low = static_cast<std::uint32_t>(point);
    auto high = static_cast<std::uint32_t>(static_cast<std::uint64_t>(point) >> 32);
    std::uint32_t h = Mix(low ^ Mix(high));
    return static_cast<double>(h & 0xFFFFFFu) / static_cast<double>(0xFFFFFFu) * 2.0 - 1.0;
}

// One-dimensional gradient noise: smooth (continuous up to its second derivative), zero
// at lattice points, in [-1, 1].
float SmoothNoise(double x) {
    double floor = std::floor(x);
    double f = x - floor;
    auto point = static_cast<std::int64_t>(floor);
    double a = Gradient(point) * f;
    double b = Gradient(point + 1) * (f - 1.0);
    double fade = f * f * f * (f * (f * 6.0 - 15.0) + 10.0);
    // Two gradients of at most 1 reach at most 0.5 between lattice points.
    return static_cast<float>((a + (b - a) * fade) * 2.0);
}

CameraShaker::Observer& Hook() {
    static WorldLocal<CameraShaker::Observer> observer;
    return *observer;
}

}  // namespace

CameraShaker* CameraShaker::Instance() {
    if (CameraShaker* shaker = FindObjectOfType<CameraShaker>()) return shaker;
    Log::Error("CameraShaker.Instance: there is no live CameraShaker in the loaded scenes.");
    return nullptr;
}

void CameraShaker::SetObserver(Observer observer) { Hook() = std::move(observer); }

void CameraShaker::ShakeOnce(float magnitude, float roughness, float fadeInTime, float fadeOutTime) {
    ShakeOnce(magnitude, roughness, fadeInTime, fadeOutTime, _positionInfluence, _rotationInfluence);
}

void CameraShaker::ShakeOnce(float magnitude, float roughness, float fadeInTime, float fadeOutTime,
                             const Vector3& positionInfluence, const Vector3& rotationInfluence) {
    Shake shake;
    shake.request = {magnitude, roughness, std::max(0.0f, fadeInTime), std::max(0.0f, fadeOutTime)};
    shake.positionInfluence = positionInfluence;
    shake.rotationInfluence = rotationInfluence;
    for (float& phase : shake.phase) phase = Random::Range(0.0f, kNoisePhaseRange);
    if (Hook()) Hook()(CameraShakeRequest{magnitude, roughness, fadeInTime, fadeOutTime});
    _shakes.push_back(shake);
}

void CameraShaker::Update() { Advance(Time::unscaledDeltaTime()); }

void CameraShaker::Advance(float seconds) {
    Vector3 position(0.0f);
    Vector3 rotation(0.0f);
    for (auto it = _shakes.begin(); it != _shakes.end();) {
        Shake& s = *it;
        s.elapsed += seconds;
        s.noiseTime += static_cast<double>(seconds) * s.request.roughness;
        double fadeIn = s.request.fadeInTime;
        double fadeOut = s.request.fadeOutTime;
        if (s.elapsed + kEndTolerance >= fadeIn + fadeOut) {
            it = _shakes.erase(it);
            continue;
        }
        double fade = s.elapsed < fadeIn ? s.elapsed / fadeIn : 1.0 - (s.elapsed - fadeIn) / fadeOut;
        auto strength = static_cast<float>(fade) * s.request.magnitude;
        Vector3 noisePosition(SmoothNoise(s.noiseTime + s.phase[0]), SmoothNoise(s.noiseTime + s.phase[1]),
                              SmoothNoise(s.noiseTime + s.phase[2]));
        Vector3 noiseRotation(SmoothNoise(s.noiseTime + s.phase[3]), SmoothNoise(s.noiseTime + s.phase[4]),
                              SmoothNoise(s.noiseTime + s.phase[5]));
        position += noisePosition * strength * s.positionInfluence;
        rotation += noiseRotation * strength * s.rotationInfluence;
        ++it;
    }
    _positionOffset = position;
    _rotationOffset = rotation;
}

void CameraShaker::Describe(TypeBuilder<CameraShaker>& t) {
    t.Field("positionInfluence", &CameraShaker::_positionInfluence)
        .Field("rotationInfluence", &CameraShaker::_rotationInfluence);
}

void RegisterPlatformFeedbackTypes() { RegisterType<CameraShaker, Behaviour>("CameraShaker"); }

}  // namespace engine
