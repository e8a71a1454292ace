/*
 * Update polls the wallet each frame and moves the label from _from towards _target through Show,
 * which also records the number in _shown. The first frame and any fall skip the count.
 * ShowBalance ends a running count by making the target and the shown number equal.
 */
#include "feedback/coin_counter.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/time.h"
#include "utilities/coin_manager.h"

using KORVEN::CoinManager;

void CoinCounter::Update() {
    const int balance = CoinManager::Coins;
    // The first frame shows the balance as it is: the wallet is loaded after the first
    // scene's creation hooks, so what came before is no rise.
    if (!_started || balance < _shown || balance < _target) {
        _started = true;
        _from = _target = balance;
        Show(balance);
        return;
    }
    if (balance != _target) {
        // A further rise in mid-count starts from the number on show and waits the full delay
        // again, so the label does not jump back.
        _from = _shown;
        _target = balance;
        _elapsed = 0.0f;
    }
    if (_shown == _target) return;
    _elapsed += engine::Time::unscaledDeltaTime();
    const float counting = _elapsed - std::max(0.0f, _countUpDelay);
    if (counting < 0.0f) return;
    // Rising from 100 to 157, half the count gives 128.5 and shows 128; a share of 1 lands exactly
    // on the target, which ends the count.
    const float share = _countUpSeconds > 0.0f ? std::min(1.0f, counting / _countUpSeconds) : 1.0f;
    const double value = _from + (static_cast<double>(_target) - _from) * share;
    Show(static_cast<int>(std::floor(value)));
}

void CoinCounter::ShowBalance() {
    _started = true;
    _from = _target = CoinManager::Coins;
    Show(_target);
}

void CoinCounter::Show(int value) {
    _shown = value;
    if (engine::Label* label = _amountText.get()) label->SetText(std::to_string(value));
}

void CoinCounter::Describe(engine::TypeBuilder<CoinCounter>& t) {
    t.Field("_amountText", &CoinCounter::_amountText)
        .Field("_countUpDelay", &CoinCounter::_countUpDelay)
        .Field("_countUpSeconds", &CoinCounter::_countUpSeconds)
        .Method("ShowBalance", &CoinCounter::ShowBalance);
}
