/*
 * Confetti templates are loaded into a list when the component is created, and each request copies
 * one of them into the scene. The number of a ParticleType is the index into that list, so the
 * order in which LoadAll returns the templates decides which one a kind gets. Requests made before
 * OnAwake has run find an empty list and end in a logged error.
 */
#include "utilities/particle_manager.h"

#include "engine/core/resources.h"
#include "engine/fx/particle_system.h"

namespace KORVEN {

const char* ParticleTypeName(ParticleType type) {
    switch (type) {
        case ParticleType::ConfettiBlastRainbow: return "ConfettiBlastRainbow";
        case ParticleType::ConfettiDirectionalRainbow: return "ConfettiDirectionalRainbow";
        case ParticleType::ConfettiShowerRainbow: return "ConfettiShowerRainbow";
    }
    // Reached by a number outside the enumeration, which SpawnConfetti can pass on when it logs.
    return "Unknown";
}

void ParticleManager::OnAwake() {
    Singleton<ParticleManager>::OnAwake();
    _allConfetti.clear();
    for (engine::GameObject* t : engine::Resources::LoadAll<engine::GameObject>("Confettis"))
        _allConfetti.emplace_back(t);
    // Every spawn would fail without templates; say so once, where the cause is.
    if (_allConfetti.empty())
        engine::Log::Error("ParticleManager: the resources folder \"Confettis\" holds no confetti templates.");
}

engine::GameObject* ParticleManager::SpawnConfetti(ParticleType particleType, const engine::Vector3& position,
                                                   const engine::Quaternion& rotation) {
    // A negative kind turns into a huge unsigned index, so the sign is tested on the int before
    // the size is compared.
    auto index = static_cast<std::size_t>(static_cast<int>(particleType));
    engine::GameObject* templ =
        static_cast<int>(particleType) >= 0 && index < _allConfetti.size() ? _allConfetti[index].get() : nullptr;
    if (!templ) {
        engine::Log::Error(std::string("The Particle ") + ParticleTypeName(particleType) +
                           " Prefab is not found. Please import the correct package.");
        return nullptr;
    }
    engine::GameObject* copy = engine::Instantiate(*templ, position, rotation);
    if (!copy) return nullptr;
    auto* system = copy->GetComponent<engine::ParticleSystem>();
    return system ? system->gameObject() : copy;
}

void ParticleManager::Describe(engine::TypeBuilder<ParticleManager>& t) { DescribeSingleton(t); }

}  // namespace KORVEN
