// The coin counter of the HUD: shows the wallet's balance at all times. When the balance
// grows, the number waits for the coins flying in and then counts up to it, in real time
// (so slow motion and a paused game do not hold it). A fall is shown at once.
#pragma once

#include "engine/core/component.h"
#include "engine/core/type_builder.h"
#include "engine/ui/label.h"

class CoinCounter : public engine::Behaviour {
public:
    /// The label that shows the number.
    engine::Ref<engine::Label> _amountText;
    /// Real seconds from a rise of the balance to the start of the count, about the time
    /// the coins take to reach the counter.
    float _countUpDelay = 2.0f;
    /// Real seconds the count up takes.
    float _countUpSeconds = 0.5f;

    /// Shows the balance at once, without waiting for coins still on their way.
    void ShowBalance();

    /// The number on show.
    [[nodiscard]] int shown() const { return _shown; }

    static void Describe(engine::TypeBuilder<CoinCounter>& t);

protected:
    void Update() override;

private:
    void Show(int value);

    bool _started = false;
    int _shown = 0;
    int _from = 0;
    int _target = 0;
    float _elapsed = 0.0f;  // real seconds since the rise was seen
};
