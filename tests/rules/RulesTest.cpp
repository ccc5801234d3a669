// Modes, arcade waves, survival batches, random drops, the end of a game.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/World.h"
#include "game/menu/Menu.h"
#include "game/objects/Enemeys.h"
#include "game/objects/PlayerShip.h"
#include "game/objects/Powerups.h"
#include "game/shell/App.h"
#include "tests/shell/ShellFixture.h"

namespace dl2::shelltest {
namespace {

// Ship files handed to StartGame for the first and second seat; the demo and some other starts
// ignore the second.
const char* const kShip1 = "\\Data\\Ships\\Ship1.txt";
const char* const kShip2 = "\\Data\\Ships\\Ship2.txt";

// Each Game builds its own data folder and shell, so no test sees another's state; two is
// StartGame's last argument, and the game-over tests pass 1 where a second player takes part.
struct Game {
    explicit Game(uint8_t mode, int difficulty, int two = 0, const std::string& highScores = "") {
        WriteBasicData(dir);
        // An empty text writes no file at all, so the menu has no table to rank against and game
        // over shows screen 91.
        if (!highScores.empty()) dir.Write("Highscore", highScores);
        game = std::make_unique<ShellGame>(dir.Path());
        form().StartGame(mode, difficulty, kShip1, kShip2, two);
    }
    TMainForm& form() { return game->form; }
    TGameMenu& menu() { return *game->form.Menu; }
    // Time moves in whole ticks and rounds up: Run(15) plays two 10 ms frames, since t goes 0, 10,
    // then stops at 20.
    void Run(int ms, int tick = 10) {
        for (int t = 0; t < ms; t += tick) form().UpdateGame(static_cast<float>(tick));
    }
    // Going by the wave checks below, kind 1 is a rock, 5 the UFO and 4 its mines.
    int Count(int kind) {
        return static_cast<int>(std::count_if(form().Enemies.begin(), form().Enemies.end(),
                                              [&](const auto& e) { return e->Kind == kind; }));
    }
    // Removes index 0 until the list is empty, so each call takes the current front enemy.
    void KillAll() {
        while (!form().Enemies.empty()) form().RemoveEnemy(0);
    }
    TempFolder dir;
    std::unique_ptr<ShellGame> game;
};

// Wave w at difficulty d brings w + d rocks, then one UFO with max(0, w + d - 2) mines; for
// example, wave 3 at difficulty 3 gives 6 rocks, then a UFO and 4 mines.
TEST(Arcade, WaveCycleAtDifficultyZeroAndThree) {
    for (int d : {0, 3}) {
        SCOPED_TRACE(testing::Message() << "difficulty " << d);
        Game g(0, d);
        for (int wave = 1; wave <= 3; ++wave) {
            SCOPED_TRACE(testing::Message() << "wave " << wave);
            // Announced: nothing on the field for four seconds.
            EXPECT_EQ(g.form().WaveNumber, wave);
            EXPECT_TRUE(g.menu().GetReady);
            // 3990 ms is one frame short of the four-second announcement, so the field must still
            // be empty; the next 10 ms frame ends it.
            g.Run(3990);
            EXPECT_TRUE(g.form().Enemies.empty());
            g.Run(10);
            EXPECT_FALSE(g.menu().GetReady);
            EXPECT_EQ(g.Count(1), wave + d);
            EXPECT_EQ(g.form().WavePhase, 1);
            // The rocks stay until they are all gone; then a UFO and its mines.
            g.Run(500);
            EXPECT_EQ(g.Count(1), wave + d);
            EXPECT_EQ(g.Count(5), 0);
            g.KillAll();
            g.Run(10);
            EXPECT_EQ(g.Count(5), 1);
            EXPECT_EQ(g.Count(4), std::max(0, wave + d - 2));
            EXPECT_EQ(g.form().WavePhase, 2);
            // A frame of pause, then the next announcement.
            g.KillAll();
            // Clearing the UFO phase takes one frame to reach phase 0 with the wave number
            // unchanged; the frame after that starts the next wave with a fresh 4000 ms timer.
            g.Run(10);
            EXPECT_TRUE(g.form().Enemies.empty());
            EXPECT_EQ(g.form().WavePhase, 0);
            EXPECT_EQ(g.form().WaveNumber, wave);
            g.Run(10);
            EXPECT_FLOAT_EQ(g.form().WaveTimer, 4000);
        }
    }
}

// At difficulty 1 the batch timer grows by 10 s each time: 30000, 40000, then 50000 ms.
TEST(Survival, BatchesComeOnTheClockWhateverIsLeft) {
    Game g(1, 1);
    g.Run(10);
    EXPECT_EQ(g.Count(1), 2);
    EXPECT_EQ(g.form().WaveNumber, 1);
    EXPECT_FLOAT_EQ(g.form().WaveTimer, 30000);
    // Rocks left on the field do not hold the next batch back.
    g.Run(29990);
    EXPECT_EQ(g.form().WaveNumber, 1);
    g.KillAll();
    // One rock placed by hand stands for a leftover; it is counted in the 4 checked next, so that
    // batch itself added 3.
    g.form().SpawnEnemy(g.form().RockTexture, g.form().Meshes.RockLarge.Index, 1);
    g.Run(10);
    // The rock counts fit the wave number plus the difficulty: 2, then 3 beside the hand-placed
    // rock, then 4.
    EXPECT_EQ(g.Count(1), 4);
    EXPECT_EQ(g.form().WaveNumber, 2);
    EXPECT_FLOAT_EQ(g.form().WaveTimer, 40000);
    g.KillAll();
    g.Run(39990);
    EXPECT_EQ(g.Count(1), 0);
    g.Run(10);
    EXPECT_EQ(g.Count(1), 4);
    EXPECT_FLOAT_EQ(g.form().WaveTimer, 50000);
    // Survival time follows the clock of the game while the ship lives.
    EXPECT_FALSE(g.form().Players[0]->Dead);
    // 10 + 29990 + 10 + 39990 + 10 ms of play gives the 70010 expected here.
    EXPECT_EQ(g.form().Players[0]->SurvivalTime, 70010);
}

// ShowScreen(90) pauses the game; fifty 100 ms timer ticks under it must change neither clock, and
// the first tick after HideMenu takes exactly 100 ms off WaveTimer. PlayTime is only checked in
// survival.
TEST(Rules, APausedGameKeepsItsClocks) {
    for (uint8_t mode : {0, 1}) {
        Game g(mode, 1);
        g.form().GameTimerTimer(100);
        const float timer = g.form().WaveTimer, played = g.form().PlayTime;
        g.menu().ShowScreen(90);
        for (int i = 0; i < 50; ++i) g.form().GameTimerTimer(100);
        EXPECT_FLOAT_EQ(g.form().WaveTimer, timer);
        EXPECT_FLOAT_EQ(g.form().PlayTime, played);
        g.menu().HideMenu();
        g.form().GameTimerTimer(100);
        EXPECT_FLOAT_EQ(g.form().WaveTimer, timer - 100);
        if (mode == 1) {
            EXPECT_FLOAT_EQ(g.form().PlayTime, played + 100);
        }
    }
}

TEST(Rules, ModeFlags) {
    struct Case {
        uint8_t mode;
        bool life, hurt;
    } cases[] = {{0, true, false}, {1, false, false}, {2, false, true}, {3, false, true}, {5, false, true}};
    Game g(0, 0);
    for (const auto& c : cases) {
        // Resetting Rules first means a flag left set by the previous mode cannot pass this mode's
        // check.
        g.form().Rules = {};
        g.form().SetModeRules(c.mode);
        const auto& r = g.form().Rules;
        EXPECT_TRUE(r.PowerupsAllowed && r.HealthPowerupsAllowed && r.ShieldPowerupsAllowed &&
                    r.WeaponPowerupsAllowed);
        EXPECT_EQ(r.LifePowerupsAllowed, c.life) << int(c.mode);
        EXPECT_EQ(r.PlayersHurtPlayers, c.hurt) << int(c.mode);
    }
}

// Mode 3 seats two active bots with no spare lives; the prefix test on object names shows that
// only two ship objects exist in the world.
TEST(Rules, DemoMatchHasTwoBotsAndNoSpareShip) {
    Game g(3, 3);
    auto& p1 = *g.form().Players[0];
    auto& p2 = *g.form().Players[1];
    EXPECT_TRUE(p1.IsBot && p2.IsBot && p1.Active && p2.Active);
    EXPECT_EQ(p1.Lives, 0);
    EXPECT_EQ(p2.Lives, 0);
    EXPECT_FLOAT_EQ(p2.Position.z, -200);
    int ships = 0;
    for (const auto& o : g.form().Engine->World->Objects) ships += o.Name.rfind("PlayerShip", 0) == 0;
    EXPECT_EQ(ships, 2);
}

// A LastLag of 1999 or more makes a drop due on every call. At 10 ms, 19900 calls must give
// between 3 and 24 drops, so a bound on a random count is checked rather than an exact one.
TEST(Rules, RandomDropsComeFasterOnSlowFrames) {
    Game g(2, 0);
    g.form().LastLag = 1999;
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(g.form().DropDue());
    g.form().LastLag = 5000;
    EXPECT_TRUE(g.form().DropDue());
    g.form().LastLag = 10;
    int drops = 0;
    for (int i = 0; i < 19900; ++i) drops += g.form().DropDue();
    EXPECT_GT(drops, 2);
    EXPECT_LT(drops, 25);
}

TEST(Rules, DropsInDeathmatchAndDemoOnly) {
    struct Case {
        uint8_t mode;
        bool drops;
    } cases[] = {{0, false}, {1, false}, {2, true}, {3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        // The random drop is checked in deathmatch and demo (modes 2 and 3); arcade and survival
        // get none.
        Game g(c.mode, 0);
        // A frame of two seconds always drops: one power-up of any kind and a weapon, in the
        // corner, standing still. Life is refused outside arcade, so the first may be missing.
        g.form().LastLag = 1999;
        g.form().UpdateSession();
        const auto& items = g.form().Powerups->Items;
        if (!c.drops) {
            EXPECT_TRUE(items.empty());
            continue;
        }
        ASSERT_GE(items.size(), 1u);
        ASSERT_LE(items.size(), 2u);
        EXPECT_LE(items.back().Kind, 5);
        for (const auto& p : items) {
            EXPECT_FLOAT_EQ(p.Position.y, 580);
            EXPECT_FLOAT_EQ(p.Position.z, 580);
        }
    }
}

TEST(GameOver, ArcadeGoesOnWhilePlayerTwoHasLives) {
    Game g(0, 0, 1);
    auto& p1 = *g.form().Players[0];
    auto& p2 = *g.form().Players[1];
    // Lives of -1 marks a seat as out; player one alone being out keeps the arcade game going.
    p1.Lives = -1;
    g.Run(100);
    EXPECT_FALSE(g.menu().MenuActive);
    p2.Lives = -1;
    g.Run(10);
    EXPECT_TRUE(g.menu().MenuActive);
    // Game over keeps GameRunning true, but the tick below must leave WaveTimer as it was.
    EXPECT_EQ(g.menu().Screen, 91);  // no high-score file: no ranks
    EXPECT_TRUE(g.form().GameRunning);
    // The game is frozen under the screen: the rules do not run again.
    const float timer = g.form().WaveTimer;
    g.form().GameTimerTimer(100);
    EXPECT_FLOAT_EQ(g.form().WaveTimer, timer);
}

// Both players of one game are ranked against the same table, at difficulty 2; when only player
// two reaches the nine places, SetupPlayer is 1, and when both do, it starts at 0.
TEST(GameOver, RanksPlayerOneThenPlayerTwo) {
    // Nine places of 500 points and of 60 s: a result ranks when it reaches them.
    std::string file = "[Arcade_2]\n";
    for (int i = 0; i < 9; ++i) file += "Score" + std::to_string(i) + "=500\n";
    file += "[Survival_2]\n";
    for (int i = 0; i < 9; ++i) file += "Score" + std::to_string(i) + "=60000\n";
    struct Case {
        uint8_t mode;
        int two, score1, score2;
        int screen, setup;
    } cases[] = {
        {0, 0, 600, 0, 92, 0},
        {0, 0, 400, 0, 91, 0},
        {0, 1, 400, 900, 92, 1},
        {0, 1, 900, 900, 92, 0},
        {0, 1, 100, 100, 91, 0},
        // Survival: the milliseconds survived are the score, in table 4 + difficulty.
        {1, 0, 61000, 0, 92, 0},
        {1, 0, 59000, 0, 91, 0},
        {1, 1, 100, 60000, 92, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " " << c.score1 << "/" << c.score2);
        Game g(c.mode, 2, c.two, file);
        auto& p1 = *g.form().Players[0];
        auto& p2 = *g.form().Players[1];
        // Starting from -1 shows that GameOver itself chose the seat that enters a name.
        g.menu().SetupPlayer = -1;
        if (c.mode == 1) {
            p1.SurvivalTime = c.score1;
            p2.SurvivalTime = c.score2;
        } else {
            p1.Score = c.score1;
            p2.Score = c.score2;
        }
        g.form().GameOver();
        // In survival GameOver copies SurvivalTime into Score, so Score ends as score1 in both
        // modes.
        EXPECT_EQ(p1.Score, c.score1);
        EXPECT_EQ(g.menu().Screen, c.screen);
        if (c.screen == 92) {
            EXPECT_EQ(g.menu().SetupPlayer, c.setup);
        }
    }
}

TEST(GameOver, AnEmptySeatNeverEntersAName) {
    // One player in survival: the second seat's clock runs on, but it has no name to enter.
    std::string file = "[Survival_2]\n";
    for (int i = 0; i < 9; ++i) file += "Score" + std::to_string(i) + "=60000\n";
    // With two set to 0, seat two's 61000 ms would rank, yet the screen stays 91.
    Game g(1, 2, 0, file);
    g.form().Players[0]->SurvivalTime = 59000;
    g.form().Players[1]->SurvivalTime = 61000;
    g.form().GameOver();
    EXPECT_EQ(g.menu().Screen, 91);
}

TEST(GameOver, OtherModes) {
    {
        Game g(2, 1);
        g.form().GameOver();
        EXPECT_EQ(g.menu().Screen, 91);
        EXPECT_TRUE(g.form().GameRunning);
    }
    {
        // The demo has no result screen: it returns to screen 0 and stops the game, clearing the
        // enemies and the first ship.
        Game g(3, 1);
        g.form().GameOver();
        EXPECT_EQ(g.menu().Screen, 0);
        EXPECT_FALSE(g.form().GameRunning);
        EXPECT_FALSE(g.form().Players[0]->Active);
        EXPECT_TRUE(g.form().Enemies.empty());
    }
}

TEST(GameOver, SurvivalEndsAtTheFirstDeathOfTheLastShip) {
    // An empty Survival_0 section ranks any result, so the first death goes straight to screen 92
    // with Score equal to the 5000 ms survived.
    Game g(1, 0, 0, "[Survival_0]\n");
    g.Run(5000);
    g.form().Players[0]->Explode();
    g.Run(10);
    EXPECT_TRUE(g.menu().MenuActive);
    EXPECT_EQ(g.menu().Screen, 92);
    EXPECT_EQ(g.form().Players[0]->Score, 5000);
}

TEST(Harness, ArcadeTimelineThroughScriptDumps) {
    TempFolder dir;
    WriteBasicData(dir);
    dir.Write("script.txt", "0 dump\n3990 dump\n4010 dump\n");
    std::ostringstream out, err;
    // A fixed tick and seed make the run repeatable; the script asks for state dumps at 0, 3990
    // and 4010 ms.
    ASSERT_EQ(RunDriftlance({"driftlance2", "--headless", "--tick", "10", "--seed", "3", "--data", dir.Path(),
                             "--start", "0:0:\\Data\\Ships\\Ship1.txt", "--script",
                             dir.Path() + "/script.txt"},
                            out, err),
              0)
        << err.str();
    std::vector<nlohmann::json> dumps;
    std::istringstream lines(out.str());
    // Only lines starting with a brace are read as JSON dumps; any other output is skipped.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] == '{') dumps.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(dumps.size(), 3u);
    for (int i : {0, 1}) {
        EXPECT_EQ(dumps[i]["waveNumber"], 1);
        EXPECT_EQ(dumps[i]["getReady"], true);
        EXPECT_EQ(dumps[i]["enemies"], 0);
        EXPECT_EQ(dumps[i]["menuActive"], false);
    }
    EXPECT_EQ(dumps[2]["getReady"], false);
    EXPECT_EQ(dumps[2]["wavePhase"], 1);
    // Wave 1 at difficulty 0 brings exactly one rock; the human seat shows botState 0 and no bot
    // target.
    ASSERT_EQ(dumps[2]["enemyList"].size(), 1u);
    EXPECT_EQ(dumps[2]["enemyList"][0]["kind"], 1);
    EXPECT_EQ(dumps[2]["players"][0]["botState"], 0);
    EXPECT_EQ(dumps[2]["players"][0]["botTarget"], "");
}

}  // namespace
}  // namespace dl2::shelltest
