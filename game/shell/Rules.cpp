// What a game is: the rules of each mode, the frame's game update, arcade waves, survival
// batches, random power-up drops, the end of a game and what follows it.
#include <cmath>
#include <numbers>

#include "game/menu/Menu.h"
#include "game/network/Network.h"
#include "game/objects/Enemeys.h"
#include "game/objects/PlayerShip.h"
#include "game/objects/Powerups.h"
#include "game/objects/Weapons.h"
#include "game/shell/Main.h"
#include "game/sound/Sounds.h"

namespace dl2 {

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kAnnounceMs = 4000;
}  // namespace

void TMainForm::SetModeRules(uint8_t mode) {
    Rules.PowerupsAllowed = true;
    Rules.HealthPowerupsAllowed = true;
    Rules.ShieldPowerupsAllowed = true;
    Rules.WeaponPowerupsAllowed = true;
    Rules.LifePowerupsAllowed = mode == 0;
    Rules.PlayersHurtPlayers = mode == 2 || mode == 3 || mode == 5;
}

void TMainForm::SetModeStartValues(uint8_t mode, int twoPlayers) {
    TPlayerShip& p1 = *Players[0];
    TPlayerShip& p2 = *Players[1];
    switch (mode) {
        case 0:
            WaveNumber = 1;
            WavePhase = 0;
            WaveTimer = kAnnounceMs;
            Menu->GetReady = true;
            break;
        case 1:
            p1.Lives = p2.Lives = 0;
            WaveNumber = 0;
            WaveTimer = 0;
            PlayTime = 0;
            Menu->GetReady = false;
            p1.SurvivalTime = p2.SurvivalTime = 0;
            break;
        case 2:
            p1.Lives = p2.Lives = 0;
            if (twoPlayers != 1) p2.IsBot = true;
            WaveNumber = 0;
            WaveTimer = 0;
            PlayTime = 0;
            Menu->GetReady = false;
            break;
        case 3: {
            const auto& ships = Menu->Ships;
            auto randomShip = [&] {
                return ships.empty() ? std::string()
                                     : ships[Rng.Next(static_cast<int64_t>(ships.size()))];
            };
            // Player 1 was already loaded with the menu's choice: drop that mesh, or it would
            // stay in the world as a ship nobody flies.
            p1.Clear();
            p1.LoadFromFile(randomShip());
            p1.Lives = 0;
            p1.IsBot = true;
            p1.Spawn();
            p2.Clear();
            p2.LoadFromFile(randomShip());
            p2.Lives = 0;
            p2.IsBot = true;
            p2.SpawnPosition = Vec3(0, 0, -200);
            p2.SpawnRotation = Vec3(0, kPi, 0);
            p2.Spawn();
            WaveNumber = 0;
            WaveTimer = 0;
            PlayTime = 0;
            Menu->GetReady = false;
            break;
        }
        default:
            break;
    }
}

void TMainForm::UpdateGame(float dt) {
    for (int i = 0; i < 2; ++i) {
        TPlayerShip& ship = *Players[i];
        if (!Menu->MenuActive && ship.Active) ApplyControls(i, dt);
        if (ship.Active) ship.Update(dt);
    }
    if (SessionOpen())
        for (auto& remote : NetPlayers->Players)
            if (remote.Ship) remote.Ship->Update(dt);
    // Last to first: an enemy that is destroyed may leave the list, pieces join at its end.
    for (int i = static_cast<int>(Enemies.size()) - 1; i >= 0; --i)
        if (i < static_cast<int>(Enemies.size())) Enemies[i]->Update(dt);
    Projectiles->Update(dt);
    CheckProjectileHits();
    Powerups->Update(dt);
    if (!Menu->MenuActive) {
        if (WaveTimer >= 0) WaveTimer -= dt;
        if (GameMode == 1) {
            PlayTime += dt;
            for (auto& ship : Players)
                if (!ship->Dead) ship->SurvivalTime = static_cast<int32_t>(std::nearbyint(PlayTime));
        }
        UpdateSession();
    }
}

bool TMainForm::GameIsOver() const {
    const TPlayerShip& p1 = *Players[0];
    const TPlayerShip& p2 = *Players[1];
    return (p1.Lives < 0 && !p2.Active) || (p1.Lives < 0 && p2.Lives < 0);
}

void TMainForm::UpdateSession() {
    Menu->AddHudIcons();
    switch (GameMode) {
        case 0: {
            if (GameIsOver()) GameOver();
            if (Enemies.empty() && !Menu->GetReady && WavePhase == 0) {
                WaveNumber += 1;
                WaveTimer = kAnnounceMs;
                Menu->GetReady = true;
                return;
            }
            if (WaveTimer >= 1.0f || (!Menu->GetReady && !Enemies.empty())) return;
            Menu->GetReady = false;
            const int count = WaveNumber + Difficulty;
            if (WavePhase == 0) {
                for (int i = 0; i < count; ++i) SpawnEnemy(RockTexture, Meshes.RockLarge.Index, 1);
            } else if (WavePhase == 1) {
                SpawnEnemy(UfoTexture, Meshes.Ufo.Index, 5);
                for (int i = 0; i < count - 2; ++i) SpawnEnemy(MineTexture, Meshes.Mine.Index, 4);
            } else {
                WavePhase = -1;
            }
            WavePhase += 1;
            break;
        }
        case 1:
            if (GameIsOver()) GameOver();
            if (WaveTimer < 1.0f) {
                WaveTimer = static_cast<float>(WaveNumber) * 10000 + 30000;
                WaveNumber += 1;
                for (int i = 0; i < WaveNumber + Difficulty; ++i)
                    SpawnEnemy(RockTexture, Meshes.RockLarge.Index, 1);
            }
            break;
        case 2:
        case 3:
        case 5:
            if (GameMode == 5 && !(SessionOpen() && IsServer)) break;
            if (DropDue()) DropRandomPowerups();
            break;
        default:
            break;
    }
}

bool TMainForm::DropDue() {
    // One chance in (2000 - LastLag) per frame (every 20 s or so at 100 frames a second);
    // a frame of two seconds or more always drops.
    const int range = 2000 - LastLag;
    return range <= 1 || Rng.Next(range) == 0;
}

void TMainForm::DropRandomPowerups() {
    // Two at the wrapping corner of the field: one of any kind, and a weapon.
    const Vec3 corner(0, 580, 580), still(0, 0, 0);
    Powerups->Drop(corner, still);
    Powerups->Add(corner, still, -1, Rng.Next(6));
}

void TMainForm::GameOver() {
    TPlayerShip& p1 = *Players[0];
    TPlayerShip& p2 = *Players[1];
    if (GameMode == 0 || GameMode == 1) {
        int table = Difficulty;
        if (GameMode == 1) {
            table += 4;
            // Survival is scored by the milliseconds survived.
            p1.Score = p1.SurvivalTime;
            p2.Score = p2.SurvivalTime;
        }
        // Player 2 only when there is one: an empty seat still counts survival time.
        if (Menu->HighScoreRank(HighScoreFile, p1.Score, table) != -1) {
            Menu->SetupPlayer = 0;
            Menu->ShowScreen(92);
        } else if (p2.Active && Menu->HighScoreRank(HighScoreFile, p2.Score, table) != -1) {
            Menu->SetupPlayer = 1;
            Menu->ShowScreen(92);
        } else {
            Menu->ShowScreen(91);
        }
    } else if (GameMode == 3) {
        EndGame();
        Menu->ShowScreen(0);
        PlayMusic(SoundTrack);
    } else {
        Menu->ShowScreen(91);
    }
}

void TMainForm::EndGame() {
    GameRunning = false;
    Menu->MenuActive = false;
    Sounds->StopAll();
    if (SessionOpen()) CloseSession();
    Players[0]->Clear();
    Players[1]->Clear();
    for (int i = static_cast<int>(Enemies.size()) - 1; i >= 0; --i) RemoveEnemy(i);
    Projectiles->Clear();
    // Power-ups go with the game too; left over, they would wait unseen for the next one.
    Powerups->Clear();
    SetBackground("");
    Engine->UnloadLevel();
}

}  // namespace dl2
