// The computer pilot: ranges, speeds by difficulty, targets.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game/objects/PlayerShip.h"
#include "game/objects/Weapons.h"
#include "tests/shell/ShellFixture.h"

namespace dl2::shelltest {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A deathmatch: player 1 keeps still at the origin, player 2 is the bot.
struct Duel {
    explicit Duel(int difficulty) {
        WriteBasicData(dir);
        game = std::make_unique<ShellGame>(dir.Path());
        game->form.StartGame(2, difficulty, "\\Data\\Ships\\Ship1.txt", "\\Data\\Ships\\Ship2.txt", 0);
        player().Position = Vec3(0, 0, 0);
        player().SpawnProtectTime = -1;
        bot().SpawnProtectTime = -1;
    }
    TPlayerShip& player() { return *game->form.Players[0]; }
    TPlayerShip& bot() { return *game->form.Players[1]; }
    // The bot hunting player 1 from (0, y, z), flying at velocity (0, vy, vz), aiming along aim.
    void Attack(float y, float z, float vy, float vz, float aim = 0) {
        bot().Position = Vec3(0, y, z);
        bot().Velocity = Vec3(0, vy, vz);
        bot().Bot.Target = player().ObjectName;
        bot().Bot.State = baAttackEnemy;
        bot().Bot.Aim = Vec3(0, aim, 0);
        bot().Rotation.y = kPi / 2 - aim;
        bot().Thrusting = false;
        bot().WeaponCooldown = 1;  // no shot in the way of the checks
    }
    TempFolder dir;
    std::unique_ptr<ShellGame> game;
};

TEST(Bot, RangesDecideTurnAndThrust) {
    // From (0, 0, r) the target lies at heading 0; the side angle turns the aim towards pi/3.
    struct Case {
        float r;
        bool thrust, side;
    } cases[] = {{100, false, false}, {150, false, false}, {150.4f, false, false}, {150.6f, true, true},
                 {151, true, true},   {250, true, true},   {251, true, false},     {400, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.r);
        Duel g(0);
        g.Attack(0, c.r, 0.1f, 0);  // slowly sideways: no restart thrust
        g.bot().BotThink(10);
        EXPECT_EQ(g.bot().Thrusting, c.thrust);
        const float step = g.bot().Data.RotationRate * 10;
        EXPECT_FLOAT_EQ(g.bot().Bot.Aim.y, c.side ? step : 0);
        EXPECT_FLOAT_EQ(g.bot().Rotation.y, kPi / 2 - g.bot().Bot.Aim.y);
        EXPECT_EQ(g.bot().Bot.State, baAttackEnemy);
    }
}

TEST(Bot, FiresOnlyWhenAttackingLinedUpAndInRange) {
    struct Case {
        int d;
        float r;
        uint8_t state;
        float aimOff;
        bool fires;
    } cases[] = {
        {0, 100, baAttackEnemy, 0, true},      {0, 249.9f, baAttackEnemy, 0, true},
        {0, 250, baAttackEnemy, 0, false},     {1, 324.9f, baAttackEnemy, 0, true},
        {1, 325, baAttackEnemy, 0, false},     {0, 100, baAttackEnemy, 0.9f, false},
        {0, 100, baAimAtEnemy, 0, false},      {0, 100, baBreakDown, 0, false},
        {0, 100, baSeekEnemy, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "d " << c.d << " r " << c.r << " state " << int(c.state));
        Duel g(c.d);
        g.Attack(0, c.r, 0.1f, 0, c.aimOff);
        g.bot().Bot.State = c.state;
        g.bot().WeaponCooldown = 0;
        g.bot().BotThink(1);
        EXPECT_EQ(g.bot().WeaponCooldown > 0, c.fires);
        EXPECT_EQ(!g.game->form.Projectiles->Items.empty(), c.fires);
    }
}

TEST(Bot, ThrustPullsTowardsTheTarget) {
    Duel g(0);
    g.Attack(300, 400, 0, 0, TMainForm::HeadingBetween(300, 400, 0, 0));
    g.bot().BotThink(10);
    const Vec3 v = g.bot().Velocity;
    // Velocity points from the bot at (300, 400) to the origin.
    EXPECT_LT(v.y, 0);
    EXPECT_LT(v.z, 0);
    EXPECT_NEAR(v.y / v.z, 0.75f, 1e-4f);
}

TEST(Bot, SpeedLimitsByDifficulty) {
    struct Case {
        int d;
        float chase, stopBraking;
    } cases[] = {{0, 0.4f, 0.15f}, {3, 1.0f, 0.45f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.d);
        Duel g(c.d);
        // Chasing at close range (no thrust of its own): braking starts above the limit.
        g.Attack(0, 100, c.chase - 0.01f, 0);
        g.bot().BotThink(10);
        EXPECT_EQ(g.bot().Bot.State, baAttackEnemy);
        g.Attack(0, 100, c.chase + 0.01f, 0);
        g.bot().BotThink(10);
        EXPECT_EQ(g.bot().Bot.State, baBreakDown);
        // Braking: goes on above the lower limit, then the bot looks for a target again.
        g.bot().Velocity = Vec3(0, c.stopBraking + 0.01f, 0);
        g.bot().BotThink(10);
        EXPECT_EQ(g.bot().Bot.State, baBreakDown);
        EXPECT_TRUE(g.bot().Thrusting);
        g.bot().Velocity = Vec3(0, c.stopBraking - 0.01f, 0);
        g.bot().Thrusting = false;
        g.bot().BotThink(10);
        EXPECT_EQ(g.bot().Bot.State, baSeekEnemy);
        EXPECT_FALSE(g.bot().Thrusting);
    }
}

TEST(Bot, BrakingTurnsAgainstTheMotion) {
    Duel g(0);
    g.Attack(0, 100, 1.0f, 0);
    g.bot().Bot.State = baBreakDown;
    int frames = 0;
    while (g.bot().Bot.State == baBreakDown && frames < 1000) {
        g.bot().BotThink(10);
        g.bot().Move(10);
        ++frames;
    }
    // 0.85 units/ms off at 0.01 per frame once turned round: a couple of seconds.
    EXPECT_LT(frames, 400);
    EXPECT_LE(g.bot().Speed(), 0.15f);
}

TEST(Bot, NeverChasesADeadTarget) {
    Duel g(0);
    g.Attack(0, 100, 0.1f, 0);
    g.player().Dead = true;
    for (int i = 0; i < 500; ++i) {
        g.bot().BotThink(10);
        g.bot().Move(10);
        ASSERT_NE(g.bot().Bot.State, baAttackEnemy) << i;
    }
    // Back in play: the bot picks it up again (it picks itself half of the time, then brakes).
    g.player().Dead = false;
    bool attacked = false;
    for (int i = 0; i < 500 && !attacked; ++i) {
        g.bot().BotThink(10);
        g.bot().Move(10);
        attacked = g.bot().Bot.State == baAttackEnemy;
    }
    EXPECT_TRUE(attacked);
    EXPECT_EQ(g.bot().Bot.Target, g.player().ObjectName);
}

TEST(Bot, SeeksFromSpawnAndOnlyThinksWhenABot) {
    Duel g(1);
    EXPECT_EQ(g.bot().Bot.State, baSeekEnemy);
    EXPECT_TRUE(g.bot().Bot.Target.empty());
    g.player().IsBot = false;
    g.player().Bot.State = baBreakDown;
    g.player().BotThink(10);
    EXPECT_EQ(g.player().Bot.State, baBreakDown);
    // Whatever it picks, it never hunts itself.
    for (int i = 0; i < 50; ++i) {
        g.bot().Bot.Target.clear();
        g.bot().Bot.State = baSeekEnemy;
        g.bot().BotThink(10);
        EXPECT_NE(g.bot().Bot.Target, g.bot().ObjectName);
        EXPECT_TRUE(g.bot().Bot.State == baAttackEnemy || g.bot().Bot.State == baBreakDown);
    }
}

}  // namespace
}  // namespace dl2::shelltest
