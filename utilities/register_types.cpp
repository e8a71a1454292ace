#include "utilities/register_types.h"

#include "engine/core/type_builder.h"
#include "utilities/coin_manager.h"
#include "utilities/timer.h"

namespace KORVEN {

void RegisterUtilitiesTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::RegisterEngineTypes();
    engine::RegisterType<Timer, engine::Behaviour>("KORVEN.Timer");
    CoinManager::RegisterStartupHook();
}

}  // namespace KORVEN
