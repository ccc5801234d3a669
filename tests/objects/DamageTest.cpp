// What hits cost: shield and hull, death and return, rams, kills and the points for enemies.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/World.h"
#include "tests/objects/CombatFixture.h"

namespace dl2::combattest {
namespace {

TEST(Damage, ShieldThenHull) {
    struct Case {
        int shield, hull, amount;
        int shieldAfter, hullAfter;
        float glow;
        bool dead;
    } cases[] = {
        {5, 50, 16, 0, 50, 0, false},     // the excess is lost, no glow
        {20, 50, 16, 4, 50, 1000, false},
        {16, 50, 16, 0, 50, 1000, false}, // exactly used up still glows
        {0, 10, 4, 0, 6, -1, false},
        {0, 10, 10, 0, 0, -1, true},
        {0, 10, 40, 0, 0, -1, true},      // set to exactly 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shield << "/" << c.hull << " - " << c.amount);
        CombatGame g;
        auto& s = g.P1();
        s.Shield = c.shield;
        s.Hull = c.hull;
        s.ShieldFlashTime = -1;
        s.TakeDamage(c.amount);
        EXPECT_EQ(s.Shield, c.shieldAfter);
        EXPECT_EQ(s.Hull, c.hullAfter);
        EXPECT_FLOAT_EQ(s.ShieldFlashTime, c.glow);
        EXPECT_EQ(s.Dead, c.dead);
    }
}

TEST(Damage, DeathWaitAndReturnWithProtection) {
    CombatGame g;
    auto& s = g.P1();
    const std::string name = s.ObjectName;
    s.SpawnPosition = Vec3(0, 50, 60);
    s.Position = Vec3(0, 100, 100);
    s.Velocity = Vec3(0, 1, 1);
    s.WeaponKind = 3;
    s.WeaponLevel = 2;
    s.Explode();
    EXPECT_TRUE(s.Dead);
    EXPECT_EQ(s.Lives, 2);
    EXPECT_EQ(s.Deaths, 1);
    EXPECT_EQ(s.Position, Vec3(0, 0, 0));
    EXPECT_FALSE(g.form().Engine->World->Objects[size_t(g.form().FindObject(name))].Visible);
    s.Explode();  // already waiting: ignored
    EXPECT_EQ(s.Lives, 2);
    g.Run(2000);
    EXPECT_TRUE(s.Dead);
    g.Run(10);
    EXPECT_FALSE(s.Dead);
    EXPECT_EQ(s.Position, Vec3(0, 50, 60));
    EXPECT_EQ(s.Hull, 120);
    EXPECT_EQ(s.Shield, 80);
    EXPECT_EQ(s.WeaponKind, 0);
    EXPECT_EQ(s.WeaponLevel, 0);
    EXPECT_TRUE(g.form().Engine->World->Objects[size_t(g.form().FindObject(name))].Visible);
    // Protected: enemy shots strike and are used up but do nothing.
    g.Shots().Add(s.Position, Vec3(0, 0, 0), "ufo", 1, 99);
    s.CheckHits();
    EXPECT_EQ(s.Shield, 80);
    EXPECT_LT(g.Shots().Items[0].Life, 0);
}

TEST(Damage, ShotsFromOthersOnlyWhereShipsHurtShips) {
    struct Case {
        uint8_t mode;
        int kind;
        bool ownShot;
        int shieldAfter;
    } cases[] = {
        {0, 0, false, 80},  // Arcade: players' shots pass through ships
        {0, 99, false, 40}, // enemy shots hurt everywhere
        {2, 2, false, 64},
        {2, 2, true, 80},   // never one's own
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << " kind " << c.kind);
        CombatGame g("", c.mode);
        auto& s = g.P1();
        s.SpawnProtectTime = -1;
        s.Position = s.PrevPosition = Vec3(0, 0, 0);
        const std::string owner = c.ownShot ? s.ObjectName : "someone";
        g.Shots().Add(Vec3(0, 59, 0), Vec3(0, 0, 0), owner, 1, c.kind);
        g.Shots().Add(Vec3(0, 0, 61), Vec3(0, 0, 0), owner, 2, c.kind);  // too far
        s.CheckHits();
        EXPECT_EQ(s.Shield, c.shieldAfter);
        EXPECT_GE(g.Shots().Items[1].Life, 0);
    }
}

TEST(Damage, TwoLethalShotsCountOneKill) {
    CombatGame g("", 2);
    auto& victim = g.P2();
    victim.SpawnProtectTime = -1;
    victim.Shield = 0;
    victim.Hull = 10;
    victim.Position = Vec3(0, 0, 0);
    const std::string killer = g.P1().ObjectName;
    g.Shots().Add(Vec3(0, 5, 0), Vec3(0, 0, 0), killer, 1, 3);
    g.Shots().Add(Vec3(0, -5, 0), Vec3(0, 0, 0), killer, 2, 3);
    victim.CheckHits();
    EXPECT_TRUE(victim.Dead);
    EXPECT_EQ(victim.Deaths, 1);
    EXPECT_EQ(victim.Lives, -1);
    EXPECT_EQ(g.P1().Score, 1);
    EXPECT_LT(g.Shots().Items[0].Life, 0);
    EXPECT_LT(g.Shots().Items[1].Life, 0);
}

TEST(Damage, RamsCostSpeedTimesKindAndBounce) {
    struct Case {
        int kind;
        float speed;
        int shield, hull;
        int shieldAfter, hullAfter;
        float bounce;
    } cases[] = {
        {4, 1, 0, 200, 0, 75, 0.6f},       // mine: 25 x 5
        {4, 0.1f, 0, 200, 0, 175, 0.12f},  // base raised to 5, x 5; bounce at least 0.2 x 0.6
        {1, 2, 300, 100, 200, 100, 2.2f},  // shield holds: 1.1 x speed
        {2, 0, 0, 100, 0, 92, 0.12f},      // 5 x 1.5 = 7.5 rounds to 8; at least 0.2 speed
        {3, 0.1f, 100, 100, 95, 100, 0.22f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " speed " << c.speed);
        CombatGame g;
        auto& s = g.P1();
        s.Shield = c.shield;
        s.Hull = c.hull;
        // The ship comes from the left and ends this frame touching the enemy.
        const float r = TEnemy::Radius(c.kind);
        g.Spawn(c.kind, 0, r + 25);
        s.PrevPosition = Vec3(0, 0, -10);
        s.Position = Vec3(0, 0, 0);
        s.Velocity = Vec3(0, 0, c.speed);
        s.CheckHits();
        EXPECT_EQ(s.Shield, c.shieldAfter);
        EXPECT_EQ(s.Hull, c.hullAfter);
        EXPECT_EQ(s.Position, Vec3(0, 0, -10));
        EXPECT_NEAR(s.Velocity.z, -c.bounce, 1e-5);  // straight away from the enemy
        EXPECT_NEAR(s.Velocity.y, 0, 1e-6);
        EXPECT_EQ(s.Score, 0);  // rams earn nothing
        // The enemy is gone; a large rock leaves its three pieces.
        const size_t left = c.kind == 1 ? 3u : c.kind == 2 ? 2u : 0u;
        EXPECT_EQ(g.form().Enemies.size(), left);
    }
}

TEST(Damage, RamMargin) {
    CombatGame g;
    g.Spawn(4, 0, 50 + 30);  // exactly radius + margin away: no ram
    g.P1().CheckHits();
    EXPECT_EQ(g.form().Enemies.size(), 1u);
    g.Enemy(0).Position.z = 79.9f;
    g.P1().CheckHits();
    EXPECT_TRUE(g.form().Enemies.empty());
}

TEST(Damage, ProjectileHitsOnEnemiesScoreAndRemove) {
    CombatGame g("", 0, 3);
    g.Spawn(1, -200, 0);
    g.Enemy(0).HitPoints = 1;
    g.Spawn(4, -200, 60);  // overlapping the rock
    g.Enemy(1).HitPoints = 1;
    // One laser where both overlap: both lose a point; both break.
    g.Shots().Add(Vec3(0, -200, 40), Vec3(0, 0, 0), g.P1().ObjectName, 1, 0);
    g.form().CheckProjectileHits();
    EXPECT_EQ(g.P1().Score, 0);  // 1 - 1 = 0 is not below 0
    EXPECT_EQ(g.form().Enemies.size(), 2u);
    g.form().CheckProjectileHits();  // the spent shot still counts until it has moved
    EXPECT_EQ(g.P1().Score, 1000 + 2000);
    ASSERT_EQ(g.form().Enemies.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(g.Enemy(i).Kind, 2);
    // Pieces take the broken rock's texture.
    const auto& piece = g.form().Engine->World->Objects[size_t(g.form().FindObject(g.Enemy(0).ObjectName))];
    EXPECT_EQ(piece.TextureName, "\\Textures\\Rock.jpg");
    // Enemy shots and nukes pass through enemies.
    g.Shots().Move(0);  // the spent laser leaves
    for (int kind : {5, 99}) g.Shots().Add(g.Enemy(0).Position, Vec3(0, 0, 0), "x", 9, kind);
    const float hp = g.Enemy(0).HitPoints;
    g.Enemy(0).Position.y += 1;
    g.form().CheckProjectileHits();
    EXPECT_FLOAT_EQ(g.Enemy(0).HitPoints, hp);
}

TEST(Damage, DifficultyThreeLargeRockTakesEightLasers) {
    CombatGame g("", 0, 3);
    g.Spawn(1, -300, 0);
    int lasers = 0;
    while (!g.form().Enemies.empty() && g.Enemy(0).Kind == 1 && lasers < 20) {
        g.Shots().Add(Vec3(0, -300, 10), Vec3(0, 0, 0), g.P1().ObjectName, lasers, 0);
        g.form().CheckProjectileHits();
        g.Shots().Move(1);
        g.Shots().Move(1);
        ++lasers;
    }
    EXPECT_EQ(lasers, 8);
}

}  // namespace
}  // namespace dl2::combattest
