/*
 * Checks the coin balance in the static CoinManager::Coins against its copy in the preference
 * store, under the key Coins. StartRun plays a new application run: it spoils the static value,
 * loads a scene and steps once, by which time the stored balance must be in place. The other tests
 * set the balance directly and check what UpdateCoins stored.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "foundation/register_types.h"
#include "utilities/coin_manager.h"

using namespace engine;
using KORVEN::CoinManager;
using Op = CoinManager::CoinOperation;

namespace {

struct CoinTest : ::testing::Test {
    void SetUp() override {
        KORVEN::RegisterGameTypes();
        PlayerPrefs::Install(CreateMemoryPrefsStore());
        SceneManager::RegisterBuilder("CoinScene", [](Scene& s) { GameObject::Create("Thing", s); });
    }
    // A fresh application run: the balance is loaded by the start-up hook.
    void StartRun(World& world) {
        // 12345 is expected by no test, so a 0 or 40 afterwards shows that the load replaced it.
        CoinManager::Coins = 12345;  // whatever the last run left
        SceneManager::LoadScene("CoinScene");
        world.Step(0.0f);
    }
};

TEST_F(CoinTest, StartsFromTheStoredBalanceOrZero) {
    {
        World world;
        StartRun(world);
        EXPECT_EQ(CoinManager::Coins, 0);
    }
    PlayerPrefs::SetInt("Coins", 40);
    World world;
    StartRun(world);
    EXPECT_EQ(CoinManager::Coins, 40);
    // Changes the store behind the static value; a hook that ran for this scene too would turn
    // Coins to 99.
    PlayerPrefs::SetInt("Coins", 99);
    SceneManager::LoadScene("CoinScene");
    world.Step(0.0f);
    EXPECT_EQ(CoinManager::Coins, 40) << "a new level scene does not reload the balance";
}

TEST_F(CoinTest, UpdatesAreSignedUncheckedAndStored) {
    World world;
    StartRun(world);
    struct Case {
        int start, amount;
        Op op;
        int expected;
    };
    // Sums that would leave the int range stop at its ends: max - 1 plus 5 gives max.
    const Case cases[] = {
        {3, 5, Op::Sub, -2},
        {10, -4, Op::Add, 6},
        {10, 4, static_cast<Op>(7), 10},
        {std::numeric_limits<int>::max() - 1, 5, Op::Add, std::numeric_limits<int>::max()},
        {std::numeric_limits<int>::min() + 1, 5, Op::Sub, std::numeric_limits<int>::min()},
    };
    for (const auto& c : cases) {
        CoinManager::Coins = c.start;
        // Removes the key so that HasKey below proves a write by this call.
        PlayerPrefs::DeleteKey("Coins");
        CoinManager::UpdateCoins(c.amount, c.op);
        EXPECT_EQ(CoinManager::Coins, c.expected);
        EXPECT_TRUE(PlayerPrefs::HasKey("Coins")) << "even an unknown operation rewrites the balance";
        EXPECT_EQ(PlayerPrefs::GetInt("Coins"), c.expected);
    }
}

TEST_F(CoinTest, ABalanceSurvivesAKillRightAfterTheCall) {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/crownrun-coins-XXXXXX";
    std::string dir = mkdtemp(pattern);
    std::string path = dir + "/prefs.sqlite";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Opened in the child, since a SQLite connection must not be carried across a fork.
        PlayerPrefs::Install(OpenSqlitePrefsStore(path));
        CoinManager::Coins = 0;
        CoinManager::UpdateCoins(777, Op::Add);
        // SIGKILL cannot be caught, so no destructor or exit handler can flush the value:
        // UpdateCoins must have stored it already.
        raise(SIGKILL);
        _exit(3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    auto store = OpenSqlitePrefsStore(path);
    EXPECT_EQ(store->GetInt("Coins").value_or(-1), 777);
    store.reset();
    fs::remove_all(dir);
}

}  // namespace
