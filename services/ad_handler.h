// What buttons in any scene call to show an interstitial: forwards to the AdManager
// scene singleton, which is made on demand when the scene has none.
#pragma once

#include "engine/core/component.h"
#include "engine/core/type_builder.h"

class AdHandler : public engine::Behaviour {
public:
    void ShowInterstitial();

    static void Describe(engine::TypeBuilder<AdHandler>& t);
};
