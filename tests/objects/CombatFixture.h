#pragma once
// A running Arcade game over a small data folder, with a test ship whose file a test can extend.
#include <memory>
#include <string>

#include "game/objects/Enemeys.h"
#include "game/objects/PlayerShip.h"
#include "game/objects/Powerups.h"
#include "game/objects/Weapons.h"
#include "tests/shell/ShellFixture.h"

namespace dl2::combattest {

using shelltest::ShellGame;
using shelltest::TempFolder;

struct CombatGame {
    // shipKeys: extra lines of the test ship's [Ship] section.
    explicit CombatGame(const std::string& shipKeys = "", uint8_t mode = 0, int difficulty = 1) {
        shelltest::WriteBasicData(dir);
        dir.Write("Data/Ships/Test.txt", shelltest::ShipFile("Test") + shipKeys);
        game = std::make_unique<ShellGame>(dir.Path());
        form().StartGame(mode, difficulty, "\\Data\\Ships\\Test.txt", "\\Data\\Ships\\Ship2.txt", 0);
        // Out of the spawn protection, at rest at the centre, nose along -y.
        P1().SpawnProtectTime = -1;
        // No Arcade wave arrives while a test runs.
        form().WaveTimer = 1e9f;
    }
    TMainForm& form() { return game->form; }
    TPlayerShip& P1() { return *form().Players[0]; }
    TPlayerShip& P2() { return *form().Players[1]; }
    TProjectiles& Shots() { return *form().Projectiles; }
    TPowerups& Powerups() { return *form().Powerups; }
    TEnemy& Enemy(int i) { return *form().Enemies[size_t(i)]; }
    int Spawn(int kind, float y, float z, float vy = 0, float vz = 0) {
        const int row = kind == 4 ? form().Meshes.Mine.Index
                        : kind == 5 ? form().Meshes.Ufo.Index
                                    : form().Meshes.RockLarge.Index;
        const int i = form().SpawnEnemy("\\Textures\\Rock.jpg", row, kind);
        Enemy(i).Position = Vec3(0, y, z);
        Enemy(i).Velocity = Vec3(0, vy, vz);
        return i;
    }
    void Run(float ms, float dt = 10) {
        for (float t = 0; t < ms; t += dt) form().UpdateGame(dt);
    }

    TempFolder dir;
    std::unique_ptr<ShellGame> game;
};

}  // namespace dl2::combattest
