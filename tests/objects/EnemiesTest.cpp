// Enemies: strength, placement, movement, hit tests and breaking apart.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/World.h"
#include "tests/objects/CombatFixture.h"

namespace dl2::combattest {
namespace {

// Each row lists the hit points for difficulties 0 to 3. For example, kind 5 at difficulty 2 must
// start with 16. Kind 999 gets 1 at every difficulty, and kind 3 starts with 0 at the two lowest
// difficulties.
TEST(Enemies, HitPointsByDifficulty) {
    struct Case {
        int kind;
        float hp[4];
    } cases[] = {
        {1, {4, 5, 6, 7}}, {2, {1, 2, 3, 4}}, {3, {0, 0, 1, 2}},
        {4, {5, 6, 7, 8}}, {5, {12, 14, 16, 18}}, {999, {1, 1, 1, 1}},
    };
    // One game serves every row; each spawn adds another enemy and reads it back through its
    // returned index.
    CombatGame g;
    for (const auto& c : cases)
        for (int d = 0; d < 4; ++d) {
            // Difficulty must be set before SpawnEnemy, because the hit points are checked
            // straight after the spawn with no update in between.
            g.form().Difficulty = d;
            // Every kind uses the large-rock mesh, including 5 and 999, so the expected values
            // follow the kind argument and not the mesh.
            const int i = g.form().SpawnEnemy("\\Textures\\Rock.jpg", g.form().Meshes.RockLarge.Index, c.kind);
            EXPECT_FLOAT_EQ(g.Enemy(i).HitPoints, c.hp[d]) << c.kind << " at " << d;
        }
}

// Place puts kinds 1 to 4 on a corner where both |y| and |z| are 600. Each velocity component,
// multiplied by 500, must reach at least 20, or 50 for mines (kind 4). The 200 rounds cover the
// random corner and drift choices.
TEST(Enemies, PlacedAtCornersWithVisibleDrift) {
    CombatGame g;
    for (int n = 0; n < 200; ++n) {
        for (int kind : {1, 2, 3, 4}) {
            const int i = g.Spawn(kind, 0, 0);
            TEnemy& e = g.Enemy(i);
            e.Place();
            EXPECT_EQ(std::fabs(e.Position.y), 600);
            EXPECT_EQ(std::fabs(e.Position.z), 600);
            const float slow = kind == 4 ? 50 : 20;
            // The 1e-3 tolerance allows for float rounding when a drift sits exactly on its
            // minimum.
            for (float v : {e.Velocity.y, e.Velocity.z}) EXPECT_GE(std::fabs(v * 500), slow - 1e-3);
            // Each enemy is removed before the next spawn, so enemies do not pile up over the 800
            // placements.
            g.form().RemoveEnemy(i);
        }
    }
    // No Place call is made here: SpawnEnemy itself puts a kind-5 enemy where |z| is 700 and |y|
    // is 300.
    const int ufo = g.form().SpawnEnemy("\\Textures\\Rock.jpg", g.form().Meshes.Ufo.Index, 5);
    EXPECT_EQ(std::fabs(g.Enemy(ufo).Position.z), 700);
    EXPECT_EQ(std::fabs(g.Enemy(ufo).Position.y), 300);
}

TEST(Enemies, HitTestAndTouches) {
    CombatGame g;
    const int i = g.Spawn(2, 100, 100);
    TEnemy& e = g.Enemy(i);
    EXPECT_FALSE(e.HitTest(Vec3(0, 100, 100)));  // the exact centre is not a hit
    EXPECT_TRUE(e.HitTest(Vec3(5, 100.01f, 100)));
    // 174.9 is 74.9 from the centre at y 100, so it hits. 175 is exactly 75 away and misses, so
    // the outer edge is excluded.
    EXPECT_TRUE(e.HitTest(Vec3(0, 174.9f, 100)));
    EXPECT_FALSE(e.HitTest(Vec3(0, 175, 100)));
    EXPECT_FALSE(e.Touches(Vec3(0, 100.5f, 100), 30));  // within 1 unit
    // Touches widens the reach by the given radius: 75 + 30 = 105, so 104.9 touches and 105 does
    // not.
    EXPECT_TRUE(e.Touches(Vec3(0, 204.9f, 100), 30));
    EXPECT_FALSE(e.Touches(Vec3(0, 205, 100), 30));
    const int b = g.Spawn(999, 0, 0);
    // The background kind 999 is never hit, even close to its centre.
    EXPECT_FALSE(g.Enemy(b).HitTest(Vec3(0, 1, 1)));
}

// Kind 1 wraps past ±625 to the opposite edge. For example, 620 + 6 = 626 becomes -625, while 624
// + 1 = 625 is not past the edge and stays.
TEST(Enemies, WrapOnTheLargerSquare) {
    struct Case {
        float y, vy, expected;
    } cases[] = {{620, 6, -625}, {624, 1, 625}, {-620, -6, 625}, {0, 1, 1}};
    for (const auto& c : cases) {
        CombatGame g;
        // The velocity is c.vy / 10 per unit of time, so Update(10) moves the enemy by exactly
        // c.vy.
        const int i = g.Spawn(1, c.y, 0, c.vy / 10, 0);
        g.Enemy(i).Update(10);
        EXPECT_FLOAT_EQ(g.Enemy(i).Position.y, c.expected) << c.y;
    }
}

// A mine closer than 400 to the first ship gains velocity toward it of distance² / 8000000. At 399
// that is 159201 / 8000000 ≈ 0.0199. At exactly 400 there is no pull.
TEST(Enemies, MinesArePulledFromUnderFourHundred) {
    struct Case {
        float distance;
        bool pulled;
    } cases[] = {{399, true}, {400, false}};
    for (const auto& c : cases) {
        CombatGame g;
        g.P1().Position = Vec3(0, 0, 0);
        const int i = g.Spawn(4, c.distance, 0);
        // Update(0) moves nothing, so only the pull shows in the velocity. The minus sign means
        // toward the ship at the origin.
        g.Enemy(i).Update(0);
        const float pull = c.pulled ? c.distance * c.distance / 8000000 : 0;
        EXPECT_FLOAT_EQ(g.Enemy(i).Velocity.y, -pull) << c.distance;
        EXPECT_FLOAT_EQ(g.Enemy(i).Velocity.z, 0);
    }
    // A destroyed ship pulls nothing.
    CombatGame g;
    g.P1().Explode();
    g.P1().Position = Vec3(0, 0, 0);
    const int i = g.Spawn(4, 100, 0);
    g.Enemy(i).Update(10);
    EXPECT_FLOAT_EQ(g.Enemy(i).Velocity.y, 0);
}

// On its first update, a UFO at z 700 wraps to -625, heads along -z at 0.1, drifts at -0.001,
// fires one kind-99 shot and sets ShootTimer to 500.
TEST(Enemies, UfoFirstFrameWrapsAndShoots) {
    CombatGame g;
    g.form().Difficulty = 1;
    const int i = g.form().SpawnEnemy("\\Textures\\Ufo.jpg", g.form().Meshes.Ufo.Index, 5);
    TEnemy& u = g.Enemy(i);
    u.Position = Vec3(0, 300, 700);
    u.Update(10);
    EXPECT_FLOAT_EQ(u.Position.z, -625);
    EXPECT_FLOAT_EQ(u.Velocity.z, -0.1f);
    EXPECT_FLOAT_EQ(u.DriftSpeed, -0.001f);
    EXPECT_FLOAT_EQ(u.ShootTimer, 500);
    ASSERT_EQ(g.Shots().Count(), 1);  // a new UFO fires at once
    const auto& shot = g.Shots().Items[0];
    EXPECT_EQ(shot.Kind, 99);
    EXPECT_EQ(shot.Owner, u.ObjectName);
    // 299.99 is 300 less 0.01, which matches one 10 ms step at DriftSpeed -0.001.
    EXPECT_NEAR(shot.Rotation.y, 299.99f, 1e-4);  // its y read as a heading
    // On the second update Velocity.z flips to +0.1. No shot is added, because the 500 timer has
    // not run out.
    u.Update(10);
    EXPECT_FLOAT_EQ(u.Velocity.z, 0.1f);  // patrols upwards
    EXPECT_EQ(g.Shots().Count(), 1);
}

// A kind 1 rock stays in the list marked Destroyed and adds three kind 2 pieces within 50 of its
// centre. One of those adds two kind 3 pieces within 25 of itself, which brings the count from 4
// to 6.
TEST(Enemies, RocksBreakIntoPieces) {
    CombatGame g;
    g.Spawn(1, 100, -100);
    g.Enemy(0).Explode();
    EXPECT_TRUE(g.Enemy(0).Destroyed);
    ASSERT_EQ(g.form().Enemies.size(), 4u);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(g.Enemy(i).Kind, 2);
        EXPECT_LE(std::fabs(g.Enemy(i).Position.y - 100), 50);
        EXPECT_LE(std::fabs(g.Enemy(i).Position.z + 100), 50);
    }
    g.Enemy(1).Explode();
    ASSERT_EQ(g.form().Enemies.size(), 6u);
    EXPECT_EQ(g.Enemy(5).Kind, 3);
    EXPECT_LE(std::fabs(g.Enemy(5).Position.y - g.Enemy(1).Position.y), 25);
    // Small rocks leave nothing, and mines and UFOs do not break.
    for (int kind : {3, 4, 5}) {
        CombatGame h;
        h.form().WaveNumber = 1000000;  // no power-up drop
        h.Spawn(kind, 0, 0);
        h.Enemy(0).Explode();
        // A count of 1 means the exploded enemy added nothing.
        EXPECT_EQ(h.form().Enemies.size(), 1u);
    }
}

TEST(Enemies, SmallRocksDropPowerupsNowAndThen) {
    CombatGame g;
    g.form().WaveNumber = 0;  // 1 in 14
    int drops = 0;
    for (int n = 0; n < 1400; ++n) {
        g.Spawn(3, 0, 0);
        g.Enemy(0).Explode();
        // Removing the rock each round keeps index 0 pointing at the newly spawned one.
        g.form().RemoveEnemy(0);
        drops += g.Powerups().Count();
        g.Powerups().Clear();
    }
    // At 1 in 14, 1400 rounds give 100 drops on average. The bounds accept anything from 61 to
    // 139.
    EXPECT_GT(drops, 60);
    EXPECT_LT(drops, 140);
}

// A kind 999 rock is spawned at y 0 without being moved to a corner. Pushed to x 495 at 1 per unit
// of time, it reaches x 505 after 10 units and is removed in that run, even though its y was never
// wrapped.
TEST(Enemies, BackgroundRockLeavesPastTheCamera) {
    CombatGame g;
    const int i = g.Spawn(999, 0, 0);
    TEnemy& b = g.Enemy(i);
    EXPECT_FLOAT_EQ(b.Position.y, 0);
    b.Position.x = 495;
    b.Velocity.x = 1;
    b.Position.y = 2000;  // never wrapped
    g.Run(10);
    EXPECT_TRUE(g.form().Enemies.empty());  // removed by the hit pass
}

}  // namespace
}  // namespace dl2::combattest
