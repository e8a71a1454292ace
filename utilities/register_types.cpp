#include "utilities/register_types.h"

#include "engine/core/type_builder.h"
#include "utilities/coin_manager.h"
#include "utilities/developer_options.h"
#include "utilities/fps_counter.h"
#include "utilities/timer.h"

namespace KORVEN {

void RegisterUtilitiesTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::RegisterEngineTypes();
    engine::RegisterType<Timer, engine::Behaviour>("KORVEN.Timer");
    engine::RegisterType<DeveloperOptions, engine::Behaviour>("KORVEN.DeveloperOptions");
    engine::RegisterType<FPSCounter, engine::Behaviour>("KORVEN.FPSCounter");
    CoinManager::RegisterStartupHook();
}

}  // namespace KORVEN
