#include "engine/fx/fx_service.h"

#include <algorithm>

namespace engine {

void FxService::Track(ParticleSystem& system) {
    for (const auto& s : _systems)
        if (s.get() == &system) return;
    _systems.emplace_back(&system);
}

void FxService::Untrack(ParticleSystem& system) {
    for (auto& s : _systems)
        if (s.get() == &system) s.Reset();
}

void FxService::Run(float deltaTime) {
    // A system may play others while it steps (through a destroy or a callback); index.
    for (std::size_t i = 0; i < _systems.size(); ++i)
        if (ParticleSystem* s = _systems[i].get()) s->Simulate(deltaTime);
    _systems.erase(std::remove_if(_systems.begin(), _systems.end(),
                                  [](const Ref<ParticleSystem>& s) {
                                      return !s || (!s->isPlaying() && s->particleCount() == 0);
                                  }),
                   _systems.end());
}

}  // namespace engine
