// The coin wallet: one balance for the application run, mirrored in the stored settings
// under "Coins" and flushed to disk on every change.
#pragma once

namespace KORVEN {

class CoinManager {
public:
    enum class CoinOperation { Add = 0, Sub = 1 };

    CoinManager() = delete;

    /// The current balance; 0 until the start-up hook has loaded it.
    static inline int Coins = 0;

    /// Changes the balance by `amount` in the given direction (saturating at the 32-bit
    /// limits), stores it under "Coins" and flushes the store before returning.
    static void UpdateCoins(int amount, CoinOperation coinOperation);

    /// Registers InitCoins as a start-up hook; called once by the library's registration.
    static void RegisterStartupHook();

private:
    static void InitCoins();
};

}  // namespace KORVEN
