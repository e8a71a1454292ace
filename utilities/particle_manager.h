// Confetti on request: the templates of the resources folder "Confettis" are loaded once,
// and SpawnConfetti copies the one of a kind at a place. The copy plays as its template
// is set up; this manager neither plays nor removes it.
#pragma once

#include <vector>

#include "engine/math/math.h"
#include "utilities/singleton.h"

namespace KORVEN {

enum class ParticleType { ConfettiBlastRainbow = 0, ConfettiDirectionalRainbow = 1, ConfettiShowerRainbow = 2 };

/// The kind's name as the enumeration writes it ("ConfettiShowerRainbow").
[[nodiscard]] const char* ParticleTypeName(ParticleType type);

class ParticleManager : public Singleton<ParticleManager> {
public:
    std::vector<engine::Ref<engine::GameObject>> _allConfetti;

    /// The new effect's object, or nullptr (with an error logged) when the kind has no
    /// template.
    engine::GameObject* SpawnConfetti(ParticleType particleType, const engine::Vector3& position,
                                      const engine::Quaternion& rotation);

    static void Describe(engine::TypeBuilder<ParticleManager>& t);

protected:
    void OnAwake() override;
};

}  // namespace KORVEN
