#include "utilities/register_types.h"

#include "engine/core/type_builder.h"
#include "utilities/coin_manager.h"
#include "utilities/particle_manager.h"
#include "utilities/timer.h"

namespace KORVEN {

void RegisterUtilitiesTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::RegisterEngineTypes();
    engine::RegisterType<Timer, engine::Behaviour>("KORVEN.Timer");
    engine::RegisterType<ParticleManager, engine::Behaviour>("KORVEN.ParticleManager");
    CoinManager::RegisterStartupHook();
}

}  // namespace KORVEN
