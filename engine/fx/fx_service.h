// FxService: steps every live particle system once a frame, after the animators, by the
// frame's scaled time. It keeps non-owning references; a destroyed system drops out.
#pragma once

#include <vector>

#include "engine/core/component.h"  // ahead of world.h, which needs Component complete
#include "engine/core/world.h"
#include "engine/fx/particle_system.h"

namespace engine {

class FxService final : public WorldService {
public:
    void Run(float deltaTime) override;
    void Track(ParticleSystem& system);
    void Untrack(ParticleSystem& system);

private:
    std::vector<Ref<ParticleSystem>> _systems;
};

}  // namespace engine
