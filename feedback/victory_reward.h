// What a won level pays, shown on the victory panel: when the panel is shown, the wallet
// gets the level's coins (a base plus a share of the count the runner kept), the coins
// fly into the coin counter, and the next item's unlock progress moves on. An item that
// completes is announced with its title. Pays once per panel: the panel lives until the
// scene reloads.
#pragma once

#include "engine/core/component.h"
#include "engine/core/type_builder.h"
#include "engine/ui/label.h"

namespace KORVEN {
struct Item;
}

class VictoryReward : public engine::Behaviour {
public:
    /// Coins every win pays.
    int _baseCoins = 20;
    /// Coins added for each whole count the runner kept at the win.
    float _coinsPerCountKept = 1.0f;
    /// Percent of the next item's unlock that a win adds.
    int _unlockProgress = 34;
    /// Shows what this win paid ("+57").
    engine::Ref<engine::Label> _coinsText;
    /// Shows the title of an item this win completed; hidden until then.
    engine::Ref<engine::Label> _unlockedText;

    /// The coins a win pays for the count kept (never fewer than the base).
    [[nodiscard]] int CoinsFor(float countKept) const;
    [[nodiscard]] bool paid() const { return _paid; }
    /// For Continue pressed before the reward has played out: the coins land, the HUD's
    /// counter shows the new balance and the unlock fill shows its end, all at once. What
    /// was paid and stored stays as it is.
    void ShowRewardNow();

    static void Describe(engine::TypeBuilder<VictoryReward>& t);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    void Announce(const KORVEN::Item& item);

    bool _paid = false;
};
