#include "services/ad_handler.h"

#include "services/ad_manager.h"

void AdHandler::ShowInterstitial() {
    // Instance() is empty while the application quits.
    if (AdManager* manager = AdManager::Instance()) manager->ShowInterstitial();
}

void AdHandler::Describe(engine::TypeBuilder<AdHandler>& t) {
    t.Method("ShowInterstitial", &AdHandler::ShowInterstitial);
}
