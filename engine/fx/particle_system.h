// ParticleSystem: emits particles and simulates them, as data a renderer draws.
//
// A cycle lasts `duration` seconds of scaled game time: `burstCount` particles leave at
// its start and `emissionRate` a second during it; a looping system starts the next
// cycle when one ends. Each particle starts at the object's world position with the
// start colour, size, lifetime and speed as they are at the moment it is emitted,
// heading in a random direction inside a cone of `coneAngle` degrees about the object's
// forward, falls with `gravity` times the standard gravity, and dies at the end of its
// lifetime. Particles live in world space: moving the object afterwards leaves them be.
// Directions come from the engine's random generator, so a run is deterministic for a
// seed. Simulation runs in the fx service after the animators; slow motion slows it.
//
// Play starts a cycle unless one is emitting already; so "set the start colour, then
// play" gives a new burst in the new colour once the last cycle's emission is over.
// Stop ends emission at once and lets the live particles finish; Clear removes them.
// isPlaying is true from Play until Stop, or for a system that does not loop, until its
// cycle has ended and its last particle has died. playOnAwake plays the system each
// time it is switched on; switching it off stops it and clears it.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace engine {

struct Particle {
    Vector3 position{0.0f};
    Vector3 velocity{0.0f};
    Color color;
    float size = 1.0f;
    float age = 0.0f;
    float lifetime = 1.0f;
};

class ParticleSystem : public Behaviour {
public:
    Color startColor = Color::White();
    /// When not empty, particles take these colours in turn instead of startColor (no
    /// random draw, so a seeded session plays the same with or without it).
    std::vector<Color> startColors;
    float duration = 1.0f;
    bool looping = false;
    bool playOnAwake = true;
    int burstCount = 0;
    float emissionRate = 10.0f;
    float startLifetime = 1.0f;
    float startSpeed = 5.0f;
    float startSize = 1.0f;
    /// Multiple of the standard gravity (9.81 down the world's y axis).
    float gravity = 0.0f;
    float coneAngle = 25.0f;
    int maxParticles = 1000;
    /// The most particles one system keeps, whatever maxParticles says: each one is
    /// simulated and drawn every frame.
    static constexpr int kMostParticles = 10000;
    /// Destroys the object once the system has stopped playing by itself.
    bool destroyWhenDone = false;

    void Play();
    void Stop();
    void Clear();
    [[nodiscard]] bool isPlaying() const { return _playing; }
    [[nodiscard]] bool isEmitting() const { return _emitting; }
    /// Seconds into the current cycle.
    [[nodiscard]] float time() const { return _time; }
    [[nodiscard]] const std::vector<Particle>& particles() const { return _particles; }
    [[nodiscard]] int particleCount() const { return static_cast<int>(_particles.size()); }

    /// Advances emission and particles by `deltaTime` seconds (the fx service calls it).
    void Simulate(float deltaTime);

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<ParticleSystem>& t);

private:
    void StartCycle();
    void Emit(int count);

    bool _playing = false;
    bool _emitting = false;
    float _time = 0.0f;
    float _emissionDebt = 0.0f;
    std::size_t _emitted = 0;
    std::vector<Particle> _particles;
};

/// Registers ParticleSystem and the fx service of every world.
void RegisterFxTypes();

}  // namespace engine
