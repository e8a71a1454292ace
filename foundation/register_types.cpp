/*
 * Makes the game's C++ types known to the engine under fixed text names. One call adds the mesh
 * kinds, the utility library's types, the behaviours, the settings records and the settings asset,
 * then installs the quit hook of the asset singletons. Those singletons look their own type up in
 * the registry, so registration has to come before the first GameSettings::Instance(). A new
 * behaviour needs its header included here and a line in RegisterGameTypes.
 */
#include "foundation/register_types.h"

#include "engine/core/type_builder.h"
#include "camera/billboard.h"
#include "camera/camera_follow_rotate.h"
#include "combat/arrow.h"
#include "combat/boss.h"
#include "combat/boss_set.h"
#include "combat/boss_trigger.h"
#include "combat/castle_trigger.h"
#include "combat/king.h"
#include "engine/core/application.h"
#include "feedback/coin_counter.h"
#include "feedback/tap_tap.h"
#include "feedback/victory_reward.h"
#include "runner/barrel.h"
#include "runner/color_trigger.h"
#include "runner/disc.h"
#include "runner/hammer.h"
#include "runner/high_jump.h"
#include "runner/in_active.h"
#include "runner/item_cosmetic.h"
#include "runner/jump_ramp.h"
#include "runner/obstacle_collision.h"
#include "runner/player.h"
#include "runner/plus1.h"
#include "runner/ragdoll.h"
#include "flow/game_controller.h"
#include "flow/level_controller.h"
#include "flow/level_manager.h"
#include "flow/time_manager.h"
#include "foundation/game_meshes.h"
#include "foundation/game_settings.h"
#include "services/ad_handler.h"
#include "services/ad_manager.h"
#include "services/korven_analytics.h"
#include "services/setting_switch_label.h"
#include "services/settings_manager.h"
#include "utilities/register_types.h"

namespace KORVEN {

void RegisterGameTypes() {
    // Set before the work starts, so a repeated or nested call returns at once and the quit hook
    // is added a single time. The flag is a plain bool: the first call must have finished before
    // another thread calls.
    static bool done = false;
    if (done) return;
    done = true;
    RegisterGameMeshes();
    RegisterUtilitiesTypes();
    // The text is spelled out by hand, not derived from the C++ name: some entries carry the
    // "KORVEN." prefix and others don't, so copy the exact spelling when looking a type up.
    engine::RegisterType<TimeManager, engine::Behaviour>("TimeManager");
    engine::RegisterType<GameController, engine::Behaviour>("KORVEN.GameController");
    engine::RegisterType<LevelController, engine::Behaviour>("KORVEN.LevelController");
    engine::RegisterType<KorvenAnalytics, engine::Behaviour>("KorvenAnalytics");
    engine::RegisterType<CameraFollowRotate, engine::Behaviour>("KORVEN.CameraFollowRotate");
    engine::RegisterType<Billboard, engine::Behaviour>("KORVEN.Billboard");
    engine::RegisterType<Tap_Tap, engine::Behaviour>("Tap_Tap");
    engine::RegisterType<VictoryReward, engine::Behaviour>("VictoryReward");
    engine::RegisterType<CoinCounter, engine::Behaviour>("CoinCounter");
    engine::RegisterType<ItemCosmetic, engine::Behaviour>("ItemCosmetic");
    engine::RegisterType<SettingSwitchLabel, engine::Behaviour>("SettingSwitchLabel");
    engine::RegisterType<Player, engine::Behaviour>("Player");
    engine::RegisterType<Ragdoll, engine::Behaviour>("Ragdoll");
    engine::RegisterType<BossSet, engine::Behaviour>("BossSet");
    engine::RegisterType<BossTrigger, engine::Behaviour>("BossTrigger");
    engine::RegisterType<Boss, engine::Behaviour>("Boss");
    engine::RegisterType<Arrow, engine::Behaviour>("Arrow");
    engine::RegisterType<King, engine::Behaviour>("King");
    engine::RegisterType<CastleTrigger, engine::Behaviour>("CastleTrigger");
    engine::RegisterType<LevelManager, engine::Behaviour>("KORVEN.LevelManager");
    engine::RegisterType<SettingsManager, engine::Behaviour>("SettingsManager");
    engine::RegisterType<AdManager, engine::Behaviour>("AdManager");
    engine::RegisterType<AdHandler, engine::Behaviour>("AdHandler");
    // Plain structs held by value, hence no base type: GameSettings has vectors of Notification
    // and Product, and a Product has a vector of StoreSpecificId.
    engine::RegisterType<Notification>("KORVEN.Notification");
    engine::RegisterType<FireTime>("KORVEN.FireTime");
    engine::RegisterType<InAppPurchase::StoreSpecificId>("KORVEN.InAppPurchase.StoreSpecificId");
    engine::RegisterType<InAppPurchase::Product>("KORVEN.InAppPurchase.Product");
    // With this entry, GameSettings::Instance() asks the resources only for data assets of this
    // type; if the lookup gave no type, it would fall back to loading all assets.
    engine::RegisterType<GameSettings, engine::Asset>("KORVEN.GameSettings");
    // The track pieces of the runner.
    engine::RegisterType<ObstacleCollision, engine::Behaviour>("ObstacleCollision");
    engine::RegisterType<ColorTrigger, engine::Behaviour>("ColorTrigger");
    engine::RegisterType<InActive, engine::Behaviour>("InActive");
    engine::RegisterType<JumpRamp, engine::Behaviour>("JumpRamp");
    engine::RegisterType<HighJump, engine::Behaviour>("HighJump");
    engine::RegisterType<Barrel, engine::Behaviour>("Barrel");
    engine::RegisterType<Disc, engine::Behaviour>("Disc");
    engine::RegisterType<Hammer, engine::Behaviour>("Hammer");
    engine::RegisterType<Plus1, engine::Behaviour>("Plus1");
    // One hook serves all asset singletons, because the quitting flag sits in the shared
    // SingletonScriptable<> base. Once it is set, Instance() returns nullptr with a warning
    // instead of loading or making an asset during shutdown.
    engine::Application::AddQuitHook(&SingletonScriptable<>::OnApplicationQuit);
}

}  // namespace KORVEN
