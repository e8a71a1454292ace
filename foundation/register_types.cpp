#include "foundation/register_types.h"

#include "engine/core/type_builder.h"
#include "camera/billboard.h"
#include "camera/camera_follow_rotate.h"
#include "engine/core/application.h"
#include "feedback/tap_tap.h"
#include "runner/player.h"
#include "runner/ragdoll.h"
#include "flow/game_controller.h"
#include "flow/level_controller.h"
#include "flow/level_manager.h"
#include "flow/time_manager.h"
#include "foundation/game_settings.h"
#include "services/ad_handler.h"
#include "services/ad_manager.h"
#include "services/korven_analytics.h"
#include "services/settings_manager.h"
#include "utilities/register_types.h"

namespace KORVEN {

void RegisterGameTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterUtilitiesTypes();
    engine::RegisterType<TimeManager, engine::Behaviour>("TimeManager");
    engine::RegisterType<GameController, engine::Behaviour>("KORVEN.GameController");
    engine::RegisterType<LevelController, engine::Behaviour>("KORVEN.LevelController");
    engine::RegisterType<KorvenAnalytics, engine::Behaviour>("KorvenAnalytics");
    engine::RegisterType<CameraFollowRotate, engine::Behaviour>("KORVEN.CameraFollowRotate");
    engine::RegisterType<Billboard, engine::Behaviour>("KORVEN.Billboard");
    engine::RegisterType<Tap_Tap, engine::Behaviour>("Tap_Tap");
    engine::RegisterType<Player, engine::Behaviour>("Player");
    engine::RegisterType<Ragdoll, engine::Behaviour>("Ragdoll");
    engine::RegisterType<LevelManager, engine::Behaviour>("KORVEN.LevelManager");
    engine::RegisterType<SettingsManager, engine::Behaviour>("SettingsManager");
    engine::RegisterType<AdManager, engine::Behaviour>("AdManager");
    engine::RegisterType<AdHandler, engine::Behaviour>("AdHandler");
    engine::RegisterType<Notification>("KORVEN.Notification");
    engine::RegisterType<FireTime>("KORVEN.FireTime");
    engine::RegisterType<InAppPurchase::StoreSpecificId>("KORVEN.InAppPurchase.StoreSpecificId");
    engine::RegisterType<InAppPurchase::Product>("KORVEN.InAppPurchase.Product");
    engine::RegisterType<GameSettings, engine::Asset>("KORVEN.GameSettings");
    engine::Application::AddQuitHook(&SingletonScriptable<>::OnApplicationQuit);
}

}  // namespace KORVEN
