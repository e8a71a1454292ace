/*
 * Emits particles in timed cycles and steps them by a given time, keeping them in a plain list
 * that others read. Play opens a cycle and registers the system with the current world's
 * FxService, which then calls Simulate each run until the system is neither playing nor holding
 * particles. Emitting and playing are separate states: emission ends with the cycle, while playing
 * lasts until the final particles of a non-looping system are gone. Bursts and the steady rate
 * both go through Emit, which enforces the particle cap.
 */
#include "engine/fx/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/core/type_builder.h"
#include "engine/fx/fx_service.h"

namespace engine {
namespace {

constexpr float kStandardGravity = 9.81f;
constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kMaximumConeAngle = 180.0f;
// Frame steps don't add up exactly: a cycle within this of its end has ended, and an
// emission count within this of a whole particle emits it.
constexpr float kTimeTolerance = 1e-5f;
constexpr float kCountTolerance = 1e-3f;

// Null without a current world or when that world has no such service, so callers check before
// using it.
FxService* Service() {
    World* world = World::Current();
    return world ? world->GetService<FxService>() : nullptr;
}

// A unit direction within `angle` degrees of +z, evenly spread over the cone's cap.
Vector3 DirectionInCone(float angle) {
    float limit = std::clamp(angle, 0.0f, kMaximumConeAngle) * kDegreesToRadians;
    float cosLimit = std::cos(limit);
    // Equal bands of z cover equal areas of a sphere, so drawing z evenly spreads directions
    // evenly; drawing the angle evenly would crowd them at the axis. At 180 degrees cosLimit is -1
    // and z spans the whole sphere.
    float z = 1.0f - Random::Value() * (1.0f - cosLimit);
    float around = Random::Value() * kTwoPi;
    float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {r * std::cos(around), r * std::sin(around), z};
}

}  // namespace

void ParticleSystem::Play() {
    // Tests emission, not playing, so a system whose last particles are still in flight can burst
    // again.
    if (_emitting || !gameObject() || gameObject()->IsTemplate()) return;
    StartCycle();
    if (FxService* service = Service()) service->Track(*this);
}

// Drops any fraction of a particle still owed, but leaves _emitted alone, so the colour sequence
// carries on across cycles.
void ParticleSystem::StartCycle() {
    _playing = true;
    _emitting = true;
    _time = 0.0f;
    _emissionDebt = 0.0f;
    Emit(burstCount);
}

void ParticleSystem::Stop() {
    _playing = false;
    _emitting = false;
}

void ParticleSystem::Clear() { _particles.clear(); }

void ParticleSystem::Emit(int count) {
    if (count <= 0 || !gameObject()) return;
    Transform* t = transform();
    Vector3 origin = t->position();
    Quaternion rotation = t->rotation();
    // Particles refused at the cap are lost, not postponed: Simulate has already taken them off
    // the debt.
    const int most = std::min(maxParticles, kMostParticles);
    for (int i = 0; i < count && static_cast<int>(_particles.size()) < most; ++i) {
        Particle p;
        p.position = origin;
        p.velocity = rotation * DirectionInCone(coneAngle) * startSpeed;
        p.color = startColors.empty() ? startColor : startColors[_emitted++ % startColors.size()];
        p.size = startSize;
        p.lifetime = startLifetime;
        _particles.push_back(p);
    }
}

// Velocity changes before position, so a particle's first step already includes gravity.
void ParticleSystem::Simulate(float deltaTime) {
    if (deltaTime < 0.0f) deltaTime = 0.0f;
    // Particles first, so the ones emitted in this step start at the emitter.
    const Vector3 fall{0.0f, -kStandardGravity * gravity, 0.0f};
    for (auto& p : _particles) {
        p.age += deltaTime;
        p.velocity += fall * deltaTime;
        p.position += p.velocity * deltaTime;
    }
    _particles.erase(std::remove_if(_particles.begin(), _particles.end(),
                                    [](const Particle& p) { return p.age >= p.lifetime; }),
                     _particles.end());

    if (_emitting) {
        float cycle = std::max(duration, 0.0f);
        float remaining = deltaTime;
        // One step may span several cycles. With duration 1, rate 10, looping, no debt and _time
        // 0.9, a step of 0.25 spends 0.1 and emits one particle, starts a new cycle with its
        // burst, then spends 0.15, emitting one and leaving a debt of about 0.5.
        while (_emitting) {
            float step = std::min(remaining, cycle - _time);
            // More than a full system's worth owed in one step is never emitted (and would
            // not fit an int).
            _emissionDebt = std::min(_emissionDebt + std::max(0.0f, emissionRate) * step,
                                     static_cast<float>(kMostParticles));
            int due = static_cast<int>(std::floor(_emissionDebt + kCountTolerance));
            // Rounding up within the tolerance leaves a slightly negative debt, which the next
            // step repays, so no extra particles build up.
            _emissionDebt -= static_cast<float>(due);
            Emit(due);
            _time += step;
            remaining -= step;
            if (_time + kTimeTolerance < cycle) break;
            // A zero-length cycle uses up no time, so restarting it here would never end.
            if (looping && cycle > 0.0f) {
                StartCycle();
                if (remaining <= 0.0f) break;
            } else {
                _emitting = false;
            }
        }
    }
    if (_playing && !_emitting && !looping && _particles.empty()) {
        _playing = false;
        if (destroyWhenDone && gameObject()) Destroy(gameObject());
    }
}

void ParticleSystem::OnEnable() {
    if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
    Stop();
    Clear();
    // Untrack only empties the reference, so a system disabled while the service is looping does
    // not shift the others' indexes.
    if (FxService* service = Service()) service->Untrack(*this);
}

// Only settings are described; the cycle's running state and the live particles are not.
void ParticleSystem::Describe(TypeBuilder<ParticleSystem>& t) {
    t.Field("startColor", &ParticleSystem::startColor)
        .Field("startColors", &ParticleSystem::startColors)
        .Field("duration", &ParticleSystem::duration)
        .Field("looping", &ParticleSystem::looping)
        .Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Field("burstCount", &ParticleSystem::burstCount)
        .Field("emissionRate", &ParticleSystem::emissionRate)
        .Field("startLifetime", &ParticleSystem::startLifetime)
        .Field("startSpeed", &ParticleSystem::startSpeed)
        .Field("startSize", &ParticleSystem::startSize)
        .Field("gravity", &ParticleSystem::gravity)
        .Field("coneAngle", &ParticleSystem::coneAngle)
        .Field("maxParticles", &ParticleSystem::maxParticles)
        .Field("destroyWhenDone", &ParticleSystem::destroyWhenDone)
        .Method("Play", &ParticleSystem::Play)
        .Method("Stop", &ParticleSystem::Stop)
        .Method("Clear", &ParticleSystem::Clear);
}

void RegisterFxTypes() {
    RegisterType<ParticleSystem, Behaviour>("ParticleSystem");
    World::RegisterServiceFactory(
        [](World& world) { world.AddService(ServicePhase::Animators, std::make_unique<FxService>()); });
}

}  // namespace engine
