// Firing: reload times, muzzles, spreads, the one-shot nuke and ships with odd weapon values.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/objects/CombatFixture.h"

namespace dl2::combattest {
namespace {

constexpr float kPi = 3.14159265f;

TEST(Firing, ReloadTimesAndSoundsPerWeapon) {
    struct Case {
        int kind;
        float reload;
        int shots;  // projectiles one trigger pull adds
        int kindAfter;
    } cases[] = {
        {0, 250, 1, 0}, {1, 125, 1, 1}, {2, 375, 1, 2}, {3, 1000, 1, 3},
        {4, 1500, 102, 4}, {5, 3000, 1, 0}, {7, 250, 1, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        CombatGame g("WeaponPower=250\n");
        g.P1().WeaponKind = c.kind;
        g.P1().WeaponLevel = c.kind == 0 ? 0 : 2;  // a plain laser fires one shot
        g.P1().Fire();
        EXPECT_FLOAT_EQ(g.P1().WeaponCooldown, c.reload);
        EXPECT_EQ(g.Shots().Count(), c.shots);
        EXPECT_EQ(g.P1().WeaponKind, c.kindAfter);
        g.P1().Fire();  // not ready: nothing more
        EXPECT_EQ(g.Shots().Count(), c.shots);
    }
}

TEST(Firing, HeldTriggerShootsOncePerReload) {
    // A cooldown that runs below 0 is set to exactly 0 by the next update; only then is it ready.
    CombatGame g("WeaponPower=250\n");
    std::vector<int> times;
    for (int frame = 0; frame < 143; ++frame) {  // 7 ms frames, 1001 ms
        const int before = g.Shots().Count();
        g.P1().Fire();
        if (g.Shots().Count() > before) times.push_back(frame * 7);
        g.form().UpdateGame(7);
    }
    EXPECT_EQ(times, (std::vector<int>{0, 259, 518, 777}));
}

TEST(Firing, NukeLeavesTheLaserAtItsLevel) {
    CombatGame g;
    g.P1().WeaponKind = 5;
    g.P1().WeaponLevel = 3;
    g.P1().Position = Vec3(0, 100, 50);
    g.P1().Fire();
    ASSERT_EQ(g.Shots().Count(), 1);
    EXPECT_EQ(g.Shots().Items[0].Kind, 5);
    EXPECT_EQ(g.Shots().Items[0].Position, Vec3(0, 100, 50));  // from the centre, not a muzzle
    EXPECT_EQ(g.P1().WeaponKind, 0);
    EXPECT_EQ(g.P1().WeaponLevel, 3);
}

TEST(Firing, LaserLevelsAndBerzerkSpread) {
    struct Case {
        int kind, level;
        float berzerk;
        std::vector<float> headings;  // relative to the ship's, in firing order
    } cases[] = {
        {0, 0, -1, {0}},
        {0, 1, -1, {0, kPi / 12, -kPi / 12}},
        {0, 2, -1, {0, kPi / 12, -kPi / 12, kPi / 6, -kPi / 6}},
        {0, 3, -1, {0, kPi / 12, -kPi / 12, kPi / 6, -kPi / 6, kPi, kPi}},
        {0, 9, -1,
         {0, kPi / 12, -kPi / 12, kPi / 6, -kPi / 6, kPi, kPi, kPi + kPi / 12, kPi - kPi / 12}},
        {2, 0, 500,
         {0, kPi / 12, -kPi / 12, kPi / 6, -kPi / 6, kPi, kPi, kPi + kPi / 12, kPi - kPi / 12}},
        {2, 4, -1, {0}},  // upgrades spread the laser only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " level " << c.level);
        CombatGame g;
        g.P1().WeaponKind = c.kind;
        g.P1().WeaponLevel = c.level;
        g.P1().BerzerkTime = c.berzerk;
        g.P1().Rotation.y = 1.0f;
        g.P1().Fire();
        ASSERT_EQ(g.Shots().Count(), int(c.headings.size()));
        for (size_t i = 0; i < c.headings.size(); ++i) {
            EXPECT_NEAR(g.Shots().Items[i].Rotation.y, 1.0f + c.headings[i], 1e-5) << i;
            EXPECT_EQ(g.Shots().Items[i].Kind, c.kind);
        }
    }
}

TEST(Firing, BerzerkPlasmaEndsWithTheBerzerkTime) {
    CombatGame g("WeaponPower=100\nHasDualWeapon=1\nDualShot=1\nWeaponPos.Y=10\n");
    g.P1().WeaponKind = 2;
    g.P1().BerzerkTime = 200;
    g.P1().Fire();
    EXPECT_EQ(g.Shots().Count(), 18);  // nine from each muzzle
    g.Run(300);                        // cooldown 150 and berzerk run out
    g.Shots().Clear();
    g.P1().Fire();
    EXPECT_EQ(g.Shots().Count(), 2);
}

TEST(Firing, MuzzlesSingleDualAndAlternating) {
    // Nose along -y (heading 0); WeaponPos.X -20 puts the muzzle 20 ahead, Y 10 to the side.
    const std::string mount = "WeaponPower=10\nWeaponPos.X=-20\nWeaponPos.Y=10\n";
    struct Case {
        std::string keys;
        std::vector<float> zs;  // muzzle z of successive projectiles over three trigger pulls
    } cases[] = {
        {"", {10, 10, 10}},
        {"HasDualWeapon=1\nDualShot=1\n", {10, -10, 10, -10, 10, -10}},
        {"HasDualWeapon=1\n", {10, -10, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        CombatGame g(mount + c.keys);
        g.P1().WeaponKind = 1;
        std::vector<float> zs;
        for (int pull = 0; pull < 3; ++pull) {
            const int before = g.Shots().Count();
            g.P1().Fire();
            for (int i = before; i < g.Shots().Count(); ++i) {
                const auto& p = g.Shots().Items[size_t(i)];
                EXPECT_NEAR(p.Position.y, -20, 1e-4);
                zs.push_back(p.Position.z);
            }
            g.P1().WeaponCooldown = 0;
        }
        ASSERT_EQ(zs.size(), c.zs.size());
        for (size_t i = 0; i < zs.size(); ++i) EXPECT_NEAR(zs[i], c.zs[i], 1e-4) << i;
    }
}

TEST(Firing, DeadShipDoesNotFire) {
    CombatGame g;
    g.P1().Explode();
    g.P1().WeaponCooldown = 0;
    g.P1().Fire();
    EXPECT_EQ(g.Shots().Count(), 0);
}

TEST(Firing, OddShipValuesKeepTheGameRunning) {
    // No reload, negative reload, a muzzle far away, no hull and no shield.
    for (const char* keys : {"WeaponPower=0\n", "WeaponPower=-500\nHasDualWeapon=1\n",
                             "WeaponPos.X=2000000000\nWeaponPos.Y=-2000000000\n",
                             "HullStrength=0\nSchieldStrength=0\n"}) {
        SCOPED_TRACE(keys);
        CombatGame g(keys);
        g.Spawn(1, -300, 0);
        g.Spawn(5, 300, 300);
        g.form().Controls[0].ShootHeld = true;
        for (int kind : {0, 1, 2, 3, 4, 5}) {
            g.P1().WeaponKind = kind;
            g.Run(300);
        }
        EXPECT_LT(g.Shots().Count(), 2000);
    }
}

}  // namespace
}  // namespace dl2::combattest
