// Projectiles: paths and lifetimes, the ion beam, the nuke, lights and removal.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/Lights.h"
#include "engine/V3DActors.h"
#include "engine/World.h"
#include "tests/objects/CombatFixture.h"

namespace dl2::combattest {
namespace {

// Headings are in radians; π/2 turns the nose from -y to -z.
constexpr float kPi = 3.14159265f;

// Counts occupied light slots. The level itself holds 4 of them before any shot is fired.
int LightsInUse(TMainForm& form) {
    int n = 0;
    for (const auto& s : form.Engine->Actors->Lights->Slots) n += s.InUse ? 1 : 0;
    return n;
}

// Add takes position, rotation, owner, id and kind. Each row gives the speed, life, damage, mesh
// and light expected for that kind. Kind 50 does not move and lives 5. The unknown kind 77 gets
// laser values but no light.
TEST(Projectiles, KindsStartAsTheTableSays) {
    struct Case {
        int kind;
        float speed, life;
        int damage;
        bool mesh, light;
    } cases[] = {
        {0, 1, 600, 1, false, true},   {1, 4, 600, 1, false, true},
        {2, 2, 600, 4, false, true},   {3, 0.2f, 2000, 12, true, true},
        {50, 0, 5, 2, false, true},    {99, 1, 800, 10, false, true},
        {77, 1, 600, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        CombatGame g;
        const int lights = LightsInUse(g.form());
        g.Shots().Add(Vec3(0, 10, 20), Vec3(0, kPi / 2, 0), "me", 42, c.kind);
        ASSERT_EQ(g.Shots().Count(), 1);
        const TProjectile p = g.Shots().Items[0];
        EXPECT_NEAR(std::hypot(p.Velocity.y, p.Velocity.z), c.speed, 1e-5);
        if (c.speed > 0) {
            EXPECT_NEAR(p.Velocity.z, -c.speed, 1e-5);  // along the nose
        }
        EXPECT_FLOAT_EQ(p.Life, c.life);
        EXPECT_EQ(p.Damage, c.damage);
        EXPECT_EQ(p.HasMesh, c.mesh);
        EXPECT_EQ(p.Id, 42);
        EXPECT_EQ(p.Owner, "me");
        EXPECT_EQ(LightsInUse(g.form()), lights + (c.light ? 1 : 0));
        // Delete frees the shot's light and, for a meshed shot, also removes its world object.
        g.Shots().Delete(0);
        EXPECT_EQ(LightsInUse(g.form()), lights);
        if (c.mesh) {
            EXPECT_LT(g.form().FindObject(p.ObjectName), 0);
        }
    }
    // Names exist for kinds 4 and 5, while 6 and 99 give UNKNOWN.
    EXPECT_EQ(TProjectiles::WeaponName(4), "ION BETA");
    EXPECT_EQ(TProjectiles::WeaponName(5), "-- NUKE --");
    EXPECT_EQ(TProjectiles::WeaponName(6), "UNKNOWN");
    EXPECT_EQ(TProjectiles::WeaponName(99), "UNKNOWN");
}

// A laser moves at speed 1 with heading 0, so after 500 its y is -500. After 610 its life is -10,
// and the following move removes it.
TEST(Projectiles, LaserFliesSixHundredMilliseconds) {
    CombatGame g;
    g.Shots().Fire(Vec3(0, 0, 0), Vec3(0, 0, 0), "me", 0);
    g.Run(500);
    ASSERT_EQ(g.Shots().Count(), 1);
    EXPECT_NEAR(g.Shots().Items[0].Position.y, -500, 1e-3);
    EXPECT_NEAR(g.Shots().Items[0].Position.z, 0, 1e-3);
    g.Run(110);  // life 600 - 610 < 0: spent
    g.Run(10);   // removed by the next move, with its light
    EXPECT_EQ(g.Shots().Count(), 0);
    EXPECT_EQ(LightsInUse(g.form()), 4);  // the level's own
}

// The rocket starts at speed 0.2 and reaches 1.2 after 1000. Its mesh position is copied from the
// projectile.
TEST(Projectiles, RocketAccelerates) {
    CombatGame g;
    g.Shots().Fire(Vec3(0, 0, 0), Vec3(0, 0, 0), "me", 3);
    g.Run(1000);
    const auto& p = g.Shots().Items[0];
    EXPECT_NEAR(-p.Velocity.y, 1.2f, 1e-4);
    // Its mesh follows it.
    const auto& obj = g.form().Engine->World->Objects[size_t(g.form().FindObject(p.ObjectName))];
    EXPECT_EQ(obj.Position, p.Position);
}

// The nuke fired from (0, 300, 400) flies toward the centre. It is 500 away along (-0.6, -0.8), so
// at speed 0.1 its velocity is (-0.06, -0.08). It stays on the line where y·0.8 equals z·0.6.
TEST(Projectiles, NukeFliesToTheCentreAndBlasts) {
    CombatGame g;
    g.Spawn(1, 500, 500);
    g.Spawn(3, -500, 500);
    g.P1().Position = Vec3(0, 300, 400);
    g.P1().WeaponKind = 5;
    g.P1().Fire();
    const TProjectile nuke = g.Shots().Items[0];
    EXPECT_NEAR(nuke.Velocity.y, -0.06f, 1e-6);
    EXPECT_NEAR(nuke.Velocity.z, -0.08f, 1e-6);
    g.P1().Position = Vec3(0, 0, -500);  // out of the way
    float t = 0;
    // The loop stops once the nuke is gone or its life has run out, which takes about 4810 here.
    // The 10000 cap keeps the loop finite.
    while (g.Shots().Count() > 0 && g.Shots().Items[0].Life > 0 && t < 10000) {
        g.form().UpdateGame(10);
        t += 10;
        const auto& p = g.Shots().Items[0];
        EXPECT_NEAR(p.Position.y * 0.8f, p.Position.z * 0.6f, 0.05f);  // on the straight line
    }
    EXPECT_NEAR(t, 4810, 10);
    EXPECT_TRUE(g.form().Enemies.empty());
    // The blast destroys both rocks, and together they score 3200.
    EXPECT_EQ(g.P1().Score, 3200);
    EXPECT_FALSE(g.P1().Dead);  // its own nuke, and ships do not hurt ships in Arcade
}

// In mode 2 (deathmatch), a nuke hit kills the second ship once and scores 1 for its owner. The
// second Hit does nothing more.
TEST(Projectiles, NukeBlastsOtherShipsOnceInDeathmatch) {
    CombatGame g("", 2);
    // A negative protect time leaves the second ship open to damage.
    g.P2().SpawnProtectTime = -1;
    g.P2().Position = Vec3(0, 0, 0);
    g.Shots().Add(Vec3(0, 0, 0), Vec3(0, 0, 0), g.P1().ObjectName, 1, 5);
    g.Shots().Hit(0);
    g.Shots().Hit(0);  // already gone off
    EXPECT_TRUE(g.P2().Dead);
    EXPECT_EQ(g.P2().Deaths, 1);
    EXPECT_EQ(g.P1().Score, 1);
    EXPECT_FALSE(g.P1().Dead);
}

// With the nose along -z, the beam's kind 4 head sits 1024 out. Its 101 kind 50 segments sit 16
// apart, from 0 to -1600, and every one carries the head's Id.
TEST(Projectiles, IonBeamIsAHeadAndOneHundredAndOneSegments) {
    CombatGame g;
    g.P1().WeaponKind = 4;
    g.P1().Rotation.y = kPi / 2;  // nose along -z
    g.P1().Fire();
    const auto& items = g.Shots().Items;
    ASSERT_EQ(items.size(), 102u);
    EXPECT_EQ(items[0].Kind, 4);
    EXPECT_NEAR(items[0].Position.z, -1024, 1e-3);
    EXPECT_NEAR(items[0].Position.y, 0, 1e-3);
    std::set<int> ids;
    for (size_t i = 1; i < items.size(); ++i) {
        EXPECT_EQ(items[i].Kind, 50);
        EXPECT_NEAR(items[i].Position.z, -16.0f * float(i - 1), 1e-2);
        ids.insert(items[i].Id);
    }
    EXPECT_EQ(ids, std::set<int>{items[0].Id});
    // Removing by id takes the whole beam.
    g.Shots().DeleteById(items[0].Id);
    g.Run(10);
    EXPECT_EQ(g.Shots().Count(), 0);
}

// The 4 level lights stay in use, so a 102-shot beam gets only kSlots - 4 lights. The rest have
// Light -1. When the beam expires, level slot 1 keeps its light and position.
TEST(Projectiles, FullLightTableLeavesOtherLightsAlone) {
    CombatGame g;
    auto& lights = *g.form().Engine->Actors->Lights;
    const Vec3 levelLight = lights.Slots[1].Light.position;
    // An ion beam asks for 102 lights: the last ones get none.
    g.Shots().Fire(Vec3(0, 0, 0), Vec3(0, 0, 0), "me", 4);
    EXPECT_EQ(LightsInUse(g.form()), TVorak3D_Lights::kSlots);
    int without = 0;
    for (const auto& p : g.Shots().Items) without += p.Light == -1 ? 1 : 0;
    EXPECT_EQ(without, 102 - (TVorak3D_Lights::kSlots - 4));
    // The segments live 5, so they are spent in this run and removed in the next.
    g.Run(10);  // moves every light it has, then the segments are spent
    g.Run(10);
    EXPECT_EQ(g.Shots().Count(), 0);
    EXPECT_EQ(LightsInUse(g.form()), 4);
    EXPECT_TRUE(lights.Slots[1].InUse);
    EXPECT_EQ(lights.Slots[1].Light.position, levelLight);
}

// WeaponPower=0 leaves no reload, so a beam fires every frame. Spent segments go only at the next
// move, so the list is allowed up to two beams of 102.
TEST(Projectiles, ABeamEveryFrameStaysBounded) {
    CombatGame g("WeaponPower=0\n");
    g.P1().WeaponKind = 4;
    g.form().Controls[0].ShootHeld = true;
    size_t most = 0;
    for (int frame = 0; frame < 300; ++frame) {
        g.form().UpdateGame(10);
        most = std::max(most, g.Shots().Items.size());
    }
    EXPECT_LE(most, 2 * 102u);
    EXPECT_LE(LightsInUse(g.form()), TVorak3D_Lights::kSlots);
}

// A template index of -1 means the rocket and nuke get no mesh. After they run and are cleared,
// the world holds the same number of objects as before.
TEST(Projectiles, MissingTemplatesGiveNoMesh) {
    CombatGame g;
    g.form().Meshes.Rocket.Index = -1;
    g.form().Meshes.Nuke.Index = -1;
    const int objects = g.form().Engine->World->Count();
    g.Shots().Fire(Vec3(0, 100, 100), Vec3(0, 0, 0), "me", 3);
    g.Shots().Fire(Vec3(0, 100, 100), Vec3(0, 0, 0), "me", 5);
    EXPECT_FALSE(g.Shots().Items[0].HasMesh);
    EXPECT_FALSE(g.Shots().Items[1].HasMesh);
    g.Run(100);
    g.Shots().Clear();
    EXPECT_EQ(g.form().Engine->World->Count(), objects);
}

}  // namespace
}  // namespace dl2::combattest
