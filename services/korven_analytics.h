// The one component that talks to the analytics SDK: initialises it once per
// application run and turns level events into progression events.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/type_builder.h"
#include "engine/core/world_local.h"

class KorvenAnalytics : public engine::Behaviour {
public:
    /// The world's live instance; empty until the first one is created.
    static inline engine::WorldLocal<engine::Ref<KorvenAnalytics>> instance;

    void LogLevelStartedEvent(int levelNo);
    void LogLevelCompleteEvent(int levelNo);
    void LogLevelFailedEvent(int levelNo);
    void LogRewardADCompleteEvent(std::string adType);

    static void Describe(engine::TypeBuilder<KorvenAnalytics>& t);

protected:
    void Awake() override;
};
