/*
 * Makes the library's component and data types known to the engine under their "KORVEN." names,
 * then lets CoinManager register its startup hook.
 */
#include "utilities/register_types.h"

#include "engine/core/type_builder.h"
#include "utilities/coin_animator.h"
#include "utilities/coin_manager.h"
#include "utilities/particle_manager.h"
#include "utilities/item.h"
#include "utilities/item_manager.h"
#include "utilities/developer_options.h"
#include "utilities/fps_counter.h"
#include "utilities/timer.h"

namespace KORVEN {

void RegisterUtilitiesTypes() {
    static bool done = false;
    if (done) return;
    // Set before the work starts, so a repeated or nested call returns at once and no type is
    // registered twice.
    done = true;
    // Comes first because the behaviours below name engine::Behaviour as their base.
    engine::RegisterEngineTypes();
    engine::RegisterType<Timer, engine::Behaviour>("KORVEN.Timer");
    engine::RegisterType<ParticleManager, engine::Behaviour>("KORVEN.ParticleManager");
    engine::RegisterType<CoinAnimator, engine::Behaviour>("KORVEN.CoinAnimator");
    engine::RegisterType<Item>("KORVEN.Item");
    engine::RegisterType<ItemManager, engine::Behaviour>("KORVEN.ItemManager");
    engine::RegisterType<DeveloperOptions, engine::Behaviour>("KORVEN.DeveloperOptions");
    engine::RegisterType<FPSCounter, engine::Behaviour>("KORVEN.FPSCounter");
    CoinManager::RegisterStartupHook();
}

}  // namespace KORVEN
