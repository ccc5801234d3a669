// Ship files, flight and the respawn cycle.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/Particles.h"
#include "engine/V3DActors.h"
#include "engine/World.h"
#include "game/objects/PlayerShip.h"
#include "tests/shell/ShellFixture.h"

namespace dl2::shelltest {
namespace {

constexpr float kPi = 3.1415927f;

// Only the ship mesh is written before the game is built. Load then rewrites Test.txt and reloads
// player one's ship from it.
struct ShipFixture {
    TempFolder dir;
    std::unique_ptr<ShellGame> game;
    ShipFixture() {
        dir.Write("Objects/Ship.mesh", PyramidMesh());
        game = std::make_unique<ShellGame>(dir.Path());
    }
    TPlayerShip& Ship() { return *game->form.Players[0]; }
    TPlayerShip& Load(const std::string& text) {
        dir.Write("Data/Ships/Test.txt", text);
        Ship().LoadFromFile("\\Data\\Ships\\Test.txt");
        return Ship();
    }
};

TEST(ShipFile, DefaultsForMissingOrBadValues) {
    // An empty file, a file with only another section, unreadable bytes, and a section with a key
    // but no '=' all fall back to the built-in defaults.
    for (const char* text : {"", "[Other]\nName=X\n", "\x01\x02garbage\xff\n[Ship\n", "[ship]\nNAME\n"}) {
        ShipFixture f;
        const auto& ship = f.Load(text);
        const auto& d = ship.Data;
        EXPECT_EQ(d.Name, "Unnamed");
        EXPECT_EQ(d.HullStrength, 100);
        EXPECT_EQ(d.SchieldStrength, 100);
        EXPECT_FLOAT_EQ(d.WeaponPower, 250);
        EXPECT_FLOAT_EQ(d.RotationRate, 0.006f);
        EXPECT_FLOAT_EQ(d.AccelerationSpeed, 0.0004f);
        EXPECT_EQ(d.AfterburnerFlameSize, 50);
        EXPECT_FALSE(d.HasDualWeapon);
        EXPECT_FALSE(d.HasDualEngine);
        EXPECT_EQ(d.EngineTexture, "\\Textures\\Particle\\Fire.dib");
        EXPECT_EQ(d.EngineFlareTexture, "\\Textures\\Particle\\Flare.dib");
        EXPECT_EQ(d.StrAccel, "Unknown");
        EXPECT_EQ(d.StrStrengt, "Unknown");
        EXPECT_TRUE(ship.ObjectName.empty());  // no mesh named
        EXPECT_TRUE(ship.Loaded);
        EXPECT_TRUE(ship.Active);
        // Even a file with no usable values marks the ship as loaded and active and records the
        // path it came from.
        EXPECT_EQ(d.ShipFile, "\\Data\\Ships\\Test.txt");
    }
}

TEST(ShipFile, ValuesAsTheFileGivesThem) {
    // Each line is followed by Name=Second. RotationRate is divided by 100000 (1000 becomes 0.01)
    // and AccelerationSpeed by 1000000 (1000 becomes 0.001). HasDualWeapon reads "2" as true and
    // "yes" as false. A lower-case key with "$FF" gives hexadecimal 255, and an unreadable number
    // keeps its default. The name is trimmed and, coming first, wins over the later Name=Second.
    struct Case {
        const char* line;
        std::function<void(const TPlayerShip&)> check;
    } cases[] = {
        {"RotationRate=1000", [](const TPlayerShip& s) { EXPECT_FLOAT_EQ(s.Data.RotationRate, 0.01f); }},
        {"AccelerationSpeed=1000", [](const TPlayerShip& s) { EXPECT_FLOAT_EQ(s.Data.AccelerationSpeed, 0.001f); }},
        {"HasDualWeapon=yes", [](const TPlayerShip& s) { EXPECT_FALSE(s.Data.HasDualWeapon); }},
        {"HasDualWeapon=2", [](const TPlayerShip& s) { EXPECT_TRUE(s.Data.HasDualWeapon); }},
        {"hullstrength=$FF", [](const TPlayerShip& s) { EXPECT_EQ(s.Data.HullStrength, 255); }},
        {"WeaponPower=abc", [](const TPlayerShip& s) { EXPECT_FLOAT_EQ(s.Data.WeaponPower, 250); }},
        {"WeaponPos.X=-30", [](const TPlayerShip& s) { EXPECT_FLOAT_EQ(s.Data.WeaponPos.X, -30); }},
        {"Name=  Blue Arrow  ", [](const TPlayerShip& s) { EXPECT_EQ(s.Data.Name, "Blue Arrow"); }},
    };
    for (const auto& c : cases) {
        ShipFixture f;
        c.check(f.Load(std::string("[Ship]\r\n") + c.line + "\r\nName=Second\r\n"));
    }
}

TEST(ShipFile, MeshMissingFileAndReload) {
    ShipFixture f;
    // A missing ship file changes nothing at all.
    f.Ship().LoadFromFile("\\Data\\Ships\\Nope.txt");
    EXPECT_FALSE(f.Ship().Loaded);

    auto& ship = f.Load("[Ship]\nName=Arrow\nFile=\\Objects\\Ship.mesh\nSkin=\\Textures\\None.jpg\n");
    ASSERT_EQ(ship.ObjectName.rfind("PlayerShip", 0), 0u);
    EXPECT_GE(f.game->form.FindObject(ship.ObjectName), 0);
    EXPECT_EQ(ship.Position, Vec3(10000, 10000, 10000));
    EXPECT_EQ(ship.Scale, Vec3(2, 2, 2));
    const std::string first = ship.ObjectName;
    // Loading again without deleting keeps the first mesh in the world.
    f.Ship().LoadFromFile("\\Data\\Ships\\Test.txt");
    EXPECT_NE(ship.ObjectName, first);
    EXPECT_GE(f.game->form.FindObject(first), 0);

    // A ship whose mesh file is missing logs the path but still counts as loaded.
    auto& missing = f.Load("[Ship]\nFile=\\Objects\\Gone.mesh\n");
    EXPECT_TRUE(f.game->Logged("Unable to find MESH: \\Objects\\Gone.mesh"));
    EXPECT_TRUE(missing.Loaded);

    f.Ship().Clear();
    EXPECT_FALSE(f.Ship().Active);
    EXPECT_TRUE(f.Ship().ObjectName.empty());
    EXPECT_FLOAT_EQ(f.Ship().ShieldFlashTime, -1);
}

// Thrust adds AccelerationSpeed × dt along the nose: 0.001 × 10 = 0.01. At heading 0 the nose
// points along -y, and at π/2 along -z.
TEST(Flight, ThrustFollowsTheHeading) {
    ShipFixture f;
    auto& ship = f.Load("[Ship]\nAccelerationSpeed=1000\n");
    ship.Rotation.y = 0;
    ship.Thrust(10);
    EXPECT_FLOAT_EQ(ship.Velocity.y, -0.01f);
    EXPECT_NEAR(ship.Velocity.z, 0, 1e-9);
    EXPECT_TRUE(ship.Thrusting);
    ship.Velocity = Vec3();
    ship.Rotation.y = kPi / 2;
    ship.Thrust(10);
    EXPECT_NEAR(ship.Velocity.y, 0, 1e-8);
    EXPECT_FLOAT_EQ(ship.Velocity.z, -0.01f);
}

// Move adds velocity × dt on each axis (100 + 1 × 10 = 110) and wraps y and z alike, so each case
// checks both at once.
TEST(Flight, WrapsToTheOppositeEdge) {
    struct Case {
        float y, vy, dt, expected;
    } cases[] = {
        {579, 2, 1, -580},   // leaves at +580, lands exactly on the other edge
        {-579, -2, 1, 580},
        {100, 1, 10, 110},
        {580, 0, 1, 580},    // on the edge is still inside
        {0, 5, 0, 0},        // dt 0 moves nothing
    };
    for (const auto& c : cases) {
        ShipFixture f;
        auto& ship = f.Load("[Ship]\n");
        ship.Position = Vec3(0, c.y, c.y);
        ship.Velocity = Vec3(0, c.vy, c.vy);
        ship.Move(c.dt);
        EXPECT_FLOAT_EQ(ship.Position.y, c.expected) << c.y;
        EXPECT_FLOAT_EQ(ship.Position.z, c.expected) << c.y;
    }
}

// Exactly 3.0 and exactly 4.0 are not over their limits, so both comparisons are strict.
TEST(Flight, OverspeedWarnsAboveThreeAndDestroysAboveFour) {
    struct Case {
        float speed;
        bool overspeed, dead;
    } cases[] = {{2.9f, false, false}, {3.0f, false, false}, {3.5f, true, false},
                 {4.0f, true, false},  {4.01f, true, true}};
    for (const auto& c : cases) {
        ShipFixture f;
        auto& ship = f.Load("[Ship]\n");
        ship.SpawnPosition = Vec3();
        ship.Spawn();
        ship.Velocity = Vec3(0, 0, c.speed);
        ship.Update(0);
        EXPECT_EQ(ship.Overspeed, c.overspeed) << c.speed;
        EXPECT_EQ(ship.Dead, c.dead) << c.speed;
    }
}

TEST(Flight, FrameWithZeroTimeStillShowsTheFlame) {
    ShipFixture f;
    f.game->form.Detail = 0;
    auto& ship = f.Load("[Ship]\nHasDualEngine=1\nEnginePos.Y=10\n");
    ship.SpawnPosition = Vec3();
    ship.Spawn();
    ship.SpawnProtectTime = -1;
    ship.Thrusting = true;
    auto& particles = f.game->form.Engine->Actors->ParticleEngine->Particles;
    // The particle list is emptied first so that only this update's particles are counted.
    particles.clear();
    ship.Update(0);
    EXPECT_EQ(particles.size(), 2u);  // one flame per engine, the nozzle glow needs detail
    // Update(0) emits the flame without moving the ship.
    EXPECT_EQ(ship.Position, Vec3());
}

// Speed 5 is above 4, so a 1 ms update wrecks the ship: it loses a life, counts a death, hides its
// object and resets its position. It stays dead through another 1999 ms and is back after 2 more.
// It returns at its spawn point with the file's hull, 2000 ms of spawn protection and a visible
// object.
TEST(Flight, DeathAndRespawn) {
    ShipFixture f;
    auto& ship = f.Load("[Ship]\nHullStrength=50\nFile=\\Objects\\Ship.mesh\n");
    ship.SpawnPosition = Vec3(0, 10, 20);
    ship.SpawnRotation = Vec3(0, 1, 0);
    ship.Lives = 3;
    ship.Spawn();
    ship.Update(16);
    const int object = f.game->form.FindObject(ship.ObjectName);
    ASSERT_GE(object, 0);
    ship.Velocity = Vec3(0, 0, 5);
    ship.Update(1);  // too fast: the ship breaks up
    EXPECT_TRUE(ship.Dead);
    EXPECT_EQ(ship.Lives, 2);
    EXPECT_EQ(ship.Deaths, 1);
    EXPECT_FALSE(f.game->form.Engine->World->Objects[object].Visible);
    EXPECT_EQ(ship.Position, Vec3());
    ship.Update(1999);
    EXPECT_TRUE(ship.Dead);
    EXPECT_EQ(ship.Position, Vec3());
    ship.Update(2);
    EXPECT_FALSE(ship.Dead);
    EXPECT_EQ(ship.Position, Vec3(0, 10, 20));
    EXPECT_EQ(ship.Hull, 50);
    EXPECT_FLOAT_EQ(ship.SpawnProtectTime, 2000);
    EXPECT_TRUE(f.game->form.Engine->World->Objects[object].Visible);
}

}  // namespace
}  // namespace dl2::shelltest
