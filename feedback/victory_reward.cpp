/*
 * Enabling the panel drives the whole payout: CoinsFor turns the runner's count into coins, the
 * wallet is credited, the label and coin flight follow, and the item manager is asked to advance
 * the unlock. An unlocked item comes back through the OnItemUnlocked event to Announce, which
 * reveals the label Awake hid. ShowRewardNow only hurries the display along and touches neither
 * the wallet nor the unlock progress itself.
 */
#include "feedback/victory_reward.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/world.h"
#include "feedback/coin_counter.h"
#include "runner/player.h"
#include "utilities/coin_animator.h"
#include "utilities/coin_manager.h"
#include "utilities/item_manager.h"

using KORVEN::CoinManager;

namespace {

std::string UpperCase(std::string text) {
    // Only ASCII letters change; the bytes of accented or other UTF-8 characters pass through
    // intact.
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

int VictoryReward::CoinsFor(float countKept) const {
    // A NaN or infinite count pays as 0, and a negative one is raised to 0. A count of 37.9
    // becomes 37, which with the default settings pays 20 + 37 = 57.
    const double kept =
        std::isfinite(countKept) ? std::max(0.0, std::floor(static_cast<double>(countKept))) : 0.0;
    const double share = std::isfinite(_coinsPerCountKept) ? std::max(0.0f, _coinsPerCountKept) * kept : 0.0;
    const double total = static_cast<double>(std::max(0, _baseCoins)) + std::round(share);
    // The sum stays in double until it is capped, because casting a value beyond int's range is
    // undefined.
    return static_cast<int>(std::min(total, static_cast<double>(std::numeric_limits<int>::max())));
}

void VictoryReward::Awake() {
    if (engine::Label* unlocked = _unlockedText.get()) unlocked->gameObject()->SetActive(false);
}

void VictoryReward::OnEnable() {
    if (_paid) return;
    // Set before paying, so hiding and showing the panel again adds no second reward.
    _paid = true;
    const Player* runner = engine::FindObjectOfType<Player>(true);
    const int coins = CoinsFor(runner ? runner->_healthCounts : 0.0f);
    CoinManager::UpdateCoins(coins, CoinManager::CoinOperation::Add);
    if (engine::Label* text = _coinsText.get()) text->SetText(std::string("+").append(std::to_string(coins)));
    if (KORVEN::CoinAnimator* coinsFlight = KORVEN::CoinAnimator::Instance()) coinsFlight->AnimateCoins();
    if (KORVEN::ItemManager* items = KORVEN::ItemManager::Instance()) {
        // Subscribed before UnlockItem, so an unlock raised during that call already reaches
        // Announce.
        KORVEN::ItemManager::OnItemUnlocked.Subscribe(this, &VictoryReward::Announce);
        items->UnlockItem(_unlockProgress);
    }
}

void VictoryReward::ShowRewardNow() {
    if (!_paid) return;
    if (KORVEN::CoinAnimator* coinsFlight = KORVEN::CoinAnimator::Instance()) coinsFlight->LandCoins();
    for (CoinCounter* counter : engine::FindObjectsOfType<CoinCounter>()) counter->ShowBalance();
    if (KORVEN::ItemManager* items = KORVEN::ItemManager::Instance()) items->FinishFilling();
}

void VictoryReward::OnDestroy() {
    // The event is class-wide and can outlive this panel, so it must not keep a handler on a
    // destroyed object.
    KORVEN::ItemManager::OnItemUnlocked.Unsubscribe(this, &VictoryReward::Announce);
}

void VictoryReward::Announce(const KORVEN::Item& item) {
    engine::Label* unlocked = _unlockedText.get();
    if (!unlocked) return;
    unlocked->SetText(UpperCase(item._title.empty() ? item._name : item._title));
    unlocked->gameObject()->SetActive(true);
}

void VictoryReward::Describe(engine::TypeBuilder<VictoryReward>& t) {
    t.Field("_baseCoins", &VictoryReward::_baseCoins)
        .Field("_coinsPerCountKept", &VictoryReward::_coinsPerCountKept)
        .Field("_unlockProgress", &VictoryReward::_unlockProgress)
        .Field("_coinsText", &VictoryReward::_coinsText)
        .Field("_unlockedText", &VictoryReward::_unlockedText)
        .Method("ShowRewardNow", &VictoryReward::ShowRewardNow);
}
