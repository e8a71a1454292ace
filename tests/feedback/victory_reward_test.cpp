// The coin counter and the victory panel's coin rule: the counter shows the balance at
// once, counts a rise up in real time after the coins' flight, and shows a fall at once;
// a win pays the base plus the whole count kept, never less than the base.
#include "feedback/victory_reward.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/label.h"
#include "feedback/coin_counter.h"
#include "foundation/register_types.h"
#include "utilities/coin_manager.h"

using namespace engine;
using KORVEN::CoinManager;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct CoinCounterTest : ::testing::Test {
    World world;
    Scene& scene = world.CreateScene("Main");
    Label* label = nullptr;
    int savedCoins = CoinManager::Coins;

    void SetUp() override {
        KORVEN::RegisterGameTypes();
        PlayerPrefs::Install(CreateMemoryPrefsStore());
        CoinManager::Coins = 40;
        GameObject* object = GameObject::Create("CoinCounter", scene);
        label = object->AddComponent<Label>();
        auto* counter = object->AddComponent<CoinCounter>();
        counter->_amountText = label;
        counter->_countUpDelay = 1.0f;
        counter->_countUpSeconds = 0.5f;
    }
    void TearDown() override { CoinManager::Coins = savedCoins; }
    void Run(float seconds) {
        for (int i = 0, n = static_cast<int>(std::lround(seconds / kFrame)); i < n; ++i) world.Step(kFrame);
    }
};

TEST_F(CoinCounterTest, ShowsTheBalanceAndCountsARiseUpAfterTheCoinsLandEvenWhenThePauseHoldsTheGame) {
    Run(0.1f);
    EXPECT_EQ(label->text(), "40") << "the balance from the first frame";
    CoinManager::UpdateCoins(20, CoinManager::CoinOperation::Add);
    Time::SetTimeScale(0.0f);  // an ad holds the game; the counter counts in real time
    Run(0.9f);
    EXPECT_EQ(label->text(), "40") << "the coins are still on their way";
    Run(0.35f);
    const int midway = std::stoi(label->text());
    EXPECT_GT(midway, 40);
    EXPECT_LT(midway, 60);
    Run(0.3f);
    EXPECT_EQ(label->text(), "60");
    Time::SetTimeScale(1.0f);

    CoinManager::UpdateCoins(100, CoinManager::CoinOperation::Sub);
    Run(kFrame);
    EXPECT_EQ(label->text(), "-40") << "a fall is shown at once";
}

TEST(VictoryRewardCoins, ABaseAndTheWholeCountKeptNeverLessThanTheBase) {
    World world;
    auto* reward =
        GameObject::Create("VictoryPanel", world.CreateScene("Main"))->AddComponent<VictoryReward>();
    reward->_baseCoins = 20;
    reward->_coinsPerCountKept = 1.0f;
    const struct {
        float kept;
        int coins;
    } cases[] = {
        {22.9f, 42},
        {0.0f, 20},
        {-3.0f, 20},
        {std::numeric_limits<float>::quiet_NaN(), 20},
        {std::numeric_limits<float>::infinity(), 20},
        {1e12f, std::numeric_limits<int>::max()},
    };
    for (const auto& c : cases) EXPECT_EQ(reward->CoinsFor(c.kept), c.coins) << c.kept;
    reward->_coinsPerCountKept = 0.5f;
    EXPECT_EQ(reward->CoinsFor(23.0f), 32) << "half a coin a count, rounded";
}

// The panel pays when it is first shown; shown again (hidden and shown, as a reopened
// panel is) it pays nothing more, and the wallet holds the pay from the first showing.
TEST(VictoryRewardCoins, APanelShownTwicePaysOnce) {
    World world;
    KORVEN::RegisterGameTypes();
    PlayerPrefs::Install(CreateMemoryPrefsStore());
    const int saved = CoinManager::Coins;
    CoinManager::Coins = 100;
    Scene& scene = world.CreateScene("Main");
    GameObject* panel = GameObject::Create("VictoryPanel", scene);
    panel->SetActive(false);
    auto* reward = panel->AddComponent<VictoryReward>();
    reward->_baseCoins = 20;
    auto* text = GameObject::Create("CoinsText", *panel->transform())->AddComponent<Label>();
    reward->_coinsText = Ref<Label>(text);
    EXPECT_EQ(CoinManager::Coins, 100) << "nothing paid while the panel is hidden";
    panel->SetActive(true);
    EXPECT_EQ(CoinManager::Coins, 120);
    EXPECT_EQ(PlayerPrefs::GetInt("Coins"), 120) << "stored at once";
    EXPECT_EQ(text->text(), "+20");
    for (int again = 0; again < 2; ++again) {
        panel->SetActive(false);
        world.Step(kFrame);
        panel->SetActive(true);
        world.Step(kFrame);
    }
    EXPECT_EQ(CoinManager::Coins, 120);
    EXPECT_EQ(PlayerPrefs::GetInt("Coins"), 120);
    EXPECT_EQ(text->text(), "+20");
    EXPECT_TRUE(reward->paid());
    CoinManager::Coins = saved;
}

}  // namespace
