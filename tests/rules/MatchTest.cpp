// Whole matches on the game's own content: the computer pilot has to win fights, not just steer.
#include <gtest/gtest.h>

#include "game/objects/PlayerShip.h"
#include "tests/shell/ShellFixture.h"

namespace dl2::shelltest {
namespace {

// Plays up to limitMs of game time in 10 ms frames; stops early once done() holds.
template <typename Done>
int Play(TMainForm& form, int limitMs, Done done) {
    int t = 0;
    for (; t < limitMs && !done(); t += 10) form.UpdateGame(10);
    return t;
}

TEST(Match, DeathmatchBotHuntsDownAPlayerWhoKeepsStill) {
    ShellGame game(DL2_BIN_DIR);
    auto& form = game.form;
    form.StartGame(2, 1, "\\Data\\Ships\\Ship1.txt", "", 0);
    auto& player = *form.Players[0];
    auto& bot = *form.Players[1];
    ASSERT_TRUE(bot.IsBot);
    bool attacked = false, fired = false;
    const int t = Play(form, 120000, [&] {
        attacked |= bot.Bot.State == baAttackEnemy && bot.Bot.Target == player.ObjectName;
        fired |= bot.WeaponCooldown > 0;
        return player.Deaths > 0;
    });
    EXPECT_TRUE(attacked);
    EXPECT_TRUE(fired);
    EXPECT_EQ(player.Deaths, 1) << "after " << t << " ms";
    EXPECT_EQ(bot.Score, 1);
    EXPECT_EQ(bot.Deaths, 0);
}

TEST(Match, DemoBotsScoreOnBothSides) {
    ShellGame game(DL2_BIN_DIR);
    auto& form = game.form;
    form.StartGame(3, 3, "", "", 0);
    auto& a = *form.Players[0];
    auto& b = *form.Players[1];
    ASSERT_TRUE(a.IsBot && b.IsBot);
    const int t = Play(form, 120000, [&] { return a.Score > 0 && b.Score > 0; });
    EXPECT_GT(a.Score, 0) << "after " << t << " ms";
    EXPECT_GT(b.Score, 0) << "after " << t << " ms";
    EXPECT_TRUE(form.GameRunning);
}

}  // namespace
}  // namespace dl2::shelltest
