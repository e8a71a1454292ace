/*
 * Loads the coin balance in a start-up hook and saves every change. The hook has to run before the
 * first UpdateCoins, which would otherwise count from 0 and overwrite the stored balance.
 */
#include "utilities/coin_manager.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/core/application.h"
#include "engine/prefs/prefs.h"

namespace KORVEN {
namespace {
constexpr const char* kCoinsKey = "Coins";

// The sum is made in 64 bits and narrowed here: 2147483647 plus 1 stays 2147483647.
int Saturate(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
}  // namespace

void CoinManager::InitCoins() { Coins = engine::PlayerPrefs::GetInt(kCoinsKey, 0); }

void CoinManager::UpdateCoins(int amount, CoinOperation coinOperation) {
    // Signed overflow is undefined; the balance stops at the limits instead.
    if (coinOperation == CoinOperation::Sub) Coins = Saturate(static_cast<std::int64_t>(Coins) - amount);
    else if (coinOperation == CoinOperation::Add) Coins = Saturate(static_cast<std::int64_t>(Coins) + amount);
    engine::PlayerPrefs::SetInt(kCoinsKey, Coins);
    engine::PlayerPrefs::Save();
}

void CoinManager::RegisterStartupHook() { engine::Application::AddStartupHook(&CoinManager::InitCoins); }

}  // namespace KORVEN
