/*
 * Keeps one analytics component alive across scene loads and passes level and ad events to the SDK
 * through it. Awake claims the shared instance and initialises the SDK, so events belong after it.
 */
#include "services/korven_analytics.h"

#include "engine/core/world.h"
#include "engine/platform/analytics.h"

void KorvenAnalytics::Awake() {
    if (*instance) {
        // A copy from a reloaded scene: the first instance lives on and has initialised.
        engine::Destroy(gameObject());
        // Leaves before the claim below, so the copy neither replaces the instance nor initialises
        // the SDK again.
        return;
    }
    *instance = engine::Ref<KorvenAnalytics>(this);
    engine::DontDestroyOnLoad(gameObject());
    engine::Analytics::Initialize();
}

void KorvenAnalytics::LogLevelStartedEvent(int levelNo) {
    // The level number is sent as plain text: level 3 becomes "3".
    engine::Analytics::AddProgressionEvent(engine::ProgressionStatus::Start, std::to_string(levelNo));
}

void KorvenAnalytics::LogLevelCompleteEvent(int levelNo) {
    engine::Analytics::AddProgressionEvent(engine::ProgressionStatus::Complete, std::to_string(levelNo));
}

void KorvenAnalytics::LogLevelFailedEvent(int levelNo) {
    engine::Analytics::AddProgressionEvent(engine::ProgressionStatus::Fail, std::to_string(levelNo));
}

void KorvenAnalytics::LogRewardADCompleteEvent(std::string adType) {
    // The type becomes the second part of the event id: "Video" gives "AdType:Video".
    engine::Analytics::AddDesignEvent("AdType:" + adType);
}

void KorvenAnalytics::Describe(engine::TypeBuilder<KorvenAnalytics>& t) {
    t.Method("LogLevelStartedEvent", &KorvenAnalytics::LogLevelStartedEvent)
        .Method("LogLevelCompleteEvent", &KorvenAnalytics::LogLevelCompleteEvent)
        .Method("LogLevelFailedEvent", &KorvenAnalytics::LogLevelFailedEvent)
        .Method("LogRewardADCompleteEvent", &KorvenAnalytics::LogRewardADCompleteEvent);
}
