// Power-ups: the rules that refuse them, drift, wrap and life, the pick-up and what each does.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/Particles.h"
#include "engine/V3DActors.h"
#include "game/shell/App.h"
#include "tests/objects/CombatFixture.h"

namespace dl2::combattest {
namespace {

// Add returns the new index, or -1 when refused. Mode 0 accepts kind 12, while modes 1 and 2
// refuse it. Mode 2 still accepts kinds 13 and 5, and mode 1 accepts 10.
TEST(Powerups, RefusedByTheModesRules) {
    struct Case {
        uint8_t mode;
        int kind;
        bool added;
    } cases[] = {
        {0, 12, true}, {1, 12, false}, {2, 12, false}, {2, 13, true}, {2, 5, true}, {1, 10, true},
    };
    for (const auto& c : cases) {
        // The second argument chooses the game mode; the key text is left empty.
        CombatGame g("", c.mode);
        const int i = g.Powerups().Add(Vec3(0, 1, 2), Vec3(), -1, c.kind);
        EXPECT_EQ(i >= 0, c.added) << int(c.mode) << " kind " << c.kind;
    }
    CombatGame g;
    // With weapon power-ups off, kind 0 is refused but kind 13 is still added at index 0. Once all
    // power-ups are off, kind 13 is refused too.
    g.form().Rules.WeaponPowerupsAllowed = false;
    EXPECT_EQ(g.Powerups().Add(Vec3(), Vec3(), -1, 0), -1);
    EXPECT_EQ(g.Powerups().Add(Vec3(), Vec3(), -1, 13), 0);
    g.form().Rules.PowerupsAllowed = false;
    EXPECT_EQ(g.Powerups().Add(Vec3(), Vec3(), -1, 13), -1);
}

// Each new power-up gets a random drift whose components, multiplied by 500, lie between 4 and 150
// in size. It also starts with a Life of 30000. The 500 samples cover the random range.
TEST(Powerups, DriftIsNeverTooSlow) {
    CombatGame g;
    for (int n = 0; n < 500; ++n) {
        const int i = g.Powerups().Add(Vec3(), Vec3(), -1, 10);
        const auto& p = g.Powerups().Items[size_t(i)];
        for (float v : {p.Velocity.y, p.Velocity.z}) {
            const float raw = v * 500;
            EXPECT_TRUE(std::fabs(raw) >= 4 - 1e-3) << raw;
            EXPECT_LE(std::fabs(raw), 150);
        }
        EXPECT_EQ(p.Id, -1);  // never announced outside a network game
        EXPECT_FLOAT_EQ(p.Life, 30000);
    }
}

// TryPickUp returns the kind and removes the power-up only when the distance is above 1 and below
// 40 and Life is at least 1. Otherwise it returns -1 and leaves the power-up in place. For
// example, 1.1 and 39.9 succeed, 1 and 40 fail, and a Life of 0.9 fails at any distance.
TEST(Powerups, PickUpRadiusAndLife) {
    struct Case {
        float distance, life;
        int kind;
    } cases[] = {
        {0, 30000, -1}, {1, 30000, -1}, {1.1f, 30000, 11}, {39.9f, 30000, 11},
        {40, 30000, -1}, {10, 0.9f, -1}, {10, 1, 11},
    };
    for (const auto& c : cases) {
        CombatGame g;
        const int i = g.Powerups().Add(Vec3(0, 100, 100), Vec3(), -1, 11);
        g.Powerups().Items[size_t(i)].Life = c.life;
        EXPECT_EQ(g.Powerups().TryPickUp(i, Vec3(0, 100 + c.distance, 100)), c.kind)
            << c.distance << " life " << c.life;
        // The count shows whether the pick-up removed the power-up.
        EXPECT_EQ(g.Powerups().Count(), c.kind == -1 ? 1 : 0);
    }
}

// The power-up sits 10 from the collector, inside the pick-up range. Picking it up adds 26
// particles at detail 2 and none at detail 0 or 1.
TEST(Powerups, GlitterAtDetailTwoOnly) {
    for (int detail : {0, 1, 2}) {
        CombatGame g;
        g.form().Detail = detail;
        auto& particles = g.form().Engine->Actors->ParticleEngine->Particles;
        g.Powerups().Add(Vec3(0, 10, 0), Vec3(), -1, 3);
        // The particle list is cleared after Add, so only the pick-up's particles are counted.
        particles.clear();
        g.Powerups().TryPickUp(0, Vec3(0, 0, 0));
        EXPECT_EQ(particles.size(), detail == 2 ? 26u : 0u);
    }
}

TEST(Powerups, MoveWrapAndExpire) {
    CombatGame g;
    g.Powerups().Add(Vec3(0, 580, -580), Vec3(), -1, 10);
    // One 10 ms step moves y to 581 and z to -581. Both are past 580, so they wrap to -580 and
    // 580.
    g.Powerups().Items[0].Velocity = Vec3(0, 0.1f, -0.1f);
    g.Powerups().Update(10);
    EXPECT_FLOAT_EQ(g.Powerups().Items[0].Position.y, -580);
    EXPECT_FLOAT_EQ(g.Powerups().Items[0].Position.z, 580);
    // The power-up's mesh is registered in the world under this name, so its removal can be
    // checked below.
    const std::string name = g.Powerups().Items[0].ObjectName;
    EXPECT_GE(g.form().FindObject(name), 0);
    // Life 30000 less 10 and then 29990 leaves exactly 0. Only a negative Life removes the
    // power-up.
    g.Powerups().Update(29990);  // life exactly 0: still there
    EXPECT_EQ(g.Powerups().Count(), 1);
    // One more unit drops Life to -1. That removes the power-up and its world object together.
    g.Powerups().Update(1);
    EXPECT_EQ(g.Powerups().Count(), 0);
    EXPECT_LT(g.form().FindObject(name), 0);
    // Removed by id: gone at the next update.
    g.Powerups().Add(Vec3(), Vec3(), 7, 10);
    g.Powerups().Add(Vec3(), Vec3(), 8, 10);
    // RemoveById takes effect at the next Update, and Update(0) is enough for it.
    g.Powerups().RemoveById(7);
    g.Powerups().Update(0);
    ASSERT_EQ(g.Powerups().Count(), 1);
    EXPECT_EQ(g.Powerups().Items[0].Id, 8);
}

// Starting from hull 7, shield 5 and weapon level 1, kind 10 sets Hull to 120 and kind 11 sets
// Shield to 80. Kind 12 adds a life up to a limit of five. Kind 13 adds 10000 to BerzerkTime,
// which starts from 0 when it is negative, so -1 becomes 10000 and 500 becomes 10500. Kind 0
// raises WeaponLevel, kinds 3 and 5 set WeaponKind, and kind 5 also sets a cooldown of 1500.
TEST(Powerups, WhatEachKindDoes) {
    struct Case {
        int kind;
        int lives;
        float berzerk;
        int hull, shield, livesAfter, weapon, level;
        float berzerkAfter, cooldown;
    } cases[] = {
        {10, 3, -1, 120, 5, 3, 0, 1, -1, 0},
        {11, 3, -1, 7, 80, 3, 0, 1, -1, 0},
        {12, 3, -1, 7, 5, 4, 0, 1, -1, 0},
        {12, 5, -1, 7, 5, 5, 0, 1, -1, 0},      // capped at five
        {13, 3, -1, 7, 5, 3, 0, 1, 10000, 0},
        {13, 3, 500, 7, 5, 3, 0, 1, 10500, 0},  // added
        {13, 5, 500, 7, 5, 5, 0, 1, 500, 0},    // as the Life: nothing at five lives
        {0, 3, -1, 7, 5, 3, 0, 2, -1, 0},       // laser upgrade
        {3, 3, -1, 7, 5, 3, 3, 1, -1, 0},
        {5, 3, -1, 7, 5, 3, 5, 1, -1, 1500},
        {9, 3, -1, 7, 5, 3, 0, 1, -1, 0},       // unknown kind: used up, nothing else
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        CombatGame g;
        auto& s = g.P1();
        s.Lives = c.lives;
        s.BerzerkTime = c.berzerk;
        s.Hull = 7;
        s.Shield = 5;
        s.WeaponLevel = 1;
        s.Position = Vec3(0, 0, 0);
        // The power-up is 20 from the ship at the origin, inside the pick-up range, so
        // CheckPowerups always collects it.
        g.Powerups().Add(Vec3(0, 20, 0), Vec3(), -1, c.kind);
        s.CheckPowerups();
        EXPECT_EQ(g.Powerups().Count(), 0);
        EXPECT_EQ(s.Hull, c.hull);
        EXPECT_EQ(s.Shield, c.shield);
        EXPECT_EQ(s.Lives, c.livesAfter);
        EXPECT_EQ(s.WeaponKind, c.weapon);
        EXPECT_EQ(s.WeaponLevel, c.level);
        EXPECT_FLOAT_EQ(s.BerzerkTime, c.berzerkAfter);
        EXPECT_FLOAT_EQ(s.WeaponCooldown, c.cooldown);
    }
}

// The whole road through the command line: a rock in front, the trigger held, the rock broken.
TEST(CombatScript, HeldFireBreaksALargeRock) {
    // The script gives a time and a command on each line. The ship is placed at the origin, a
    // large rock sits 300 along -y, and an extra-life power-up sits at (0, -300). Key 90 is held
    // from 10 to 1100, and the state is dumped as JSON at 1300.
    TempFolder dir;
    shelltest::WriteBasicData(dir);
    dir.Write("script.txt",
              "0 place 1 0 0 0\n"
              "0 enemy 1 -300 0 0 0\n"
              "0 powerup 12 0 -300\n"
              "10 key down 90\n"
              "1100 key up 90\n"
              "1300 dump\n");
    std::ostringstream out, err;
    // A fixed seed and a 10 ms tick keep the random drift the same on every run. The start value
    // selects mode 0 and the first ship file.
    const int rc = RunDriftlance({"driftlance2", "--headless", "--tick", "10", "--seed", "5",
                                  "--data", dir.Path(), "--start", "0:0:\\Data\\Ships\\Ship1.txt",
                                  "--script", dir.Path() + "/script.txt"},
                                 out, err);
    ASSERT_EQ(rc, 0) << err.str();
    const auto j = nlohmann::json::parse(out.str());
    // Breaking the large rock scores 1000 and leaves three kind 2 pieces. The broken rock itself
    // is no longer listed.
    EXPECT_EQ(j["players"][0]["score"], 1000);
    ASSERT_EQ(j["enemyList"].size(), 3u);
    for (const auto& e : j["enemyList"]) {
        EXPECT_EQ(e["kind"], 2);
        EXPECT_EQ(e["destroyed"], false);
    }
    EXPECT_TRUE(j["projectileList"].empty());
    ASSERT_EQ(j["powerupList"].size(), 1u);
    // A power-up added by the script has no drift and no network id.
    EXPECT_EQ(j["powerupList"][0]["velocity"], nlohmann::json::array({0.0, 0.0, 0.0}));
    EXPECT_EQ(j["powerupList"][0]["id"], -1);
}

// The run starts in mode 1 (Survival), so kind 12 is refused while kind 10 is kept. The place line
// moves the second player to (0, 5, 5).
TEST(CombatScript, RefusedPowerupAndMalformedLines) {
    TempFolder dir;
    shelltest::WriteBasicData(dir);
    dir.Write("script.txt", "0 powerup 12 0 0\n0 powerup 10 0 100\n0 place 2 5 5 1\n20 dump\n");
    std::ostringstream out, err;
    // Survival: no extra lives.
    ASSERT_EQ(RunDriftlance({"driftlance2", "--headless", "--tick", "10", "--data", dir.Path(),
                             "--start", "1:0:\\Data\\Ships\\Ship1.txt", "--script",
                             dir.Path() + "/script.txt"},
                            out, err),
              0);
    const auto j = nlohmann::json::parse(out.str());
    ASSERT_EQ(j["powerupList"].size(), 1u);
    EXPECT_EQ(j["powerupList"][0]["kind"], 10);
    EXPECT_EQ(j["players"][1]["position"], nlohmann::json::array({0.0, 5.0, 5.0}));

    // A word where a number belongs makes the run exit with code 2, and the error names the line.
    dir.Write("bad.txt", "0 enemy 1 0 zero 0 0\n");
    std::ostringstream out2, err2;
    EXPECT_EQ(RunDriftlance({"driftlance2", "--headless", "--script", dir.Path() + "/bad.txt"},
                            out2, err2),
              2);
    EXPECT_NE(err2.str().find("line 1"), std::string::npos);
}

}  // namespace
}  // namespace dl2::combattest
