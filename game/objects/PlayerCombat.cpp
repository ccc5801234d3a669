// A ship's weapons, the damage it takes, its death and return, and what it runs into or picks up.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/World.h"
#include "game/effects/GFX.h"
#include "game/objects/Enemeys.h"
#include "game/objects/PlayerShip.h"
#include "game/objects/Powerups.h"
#include "game/objects/Weapons.h"
#include "game/network/NetMessage.h"
#include "game/shell/Main.h"
#include "game/sound/Sounds.h"

namespace dl2 {

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
// Set into RespawnTime by Explode; Update counts it down while dead and calls Spawn once it is
// below 0.
constexpr float kRespawnDelay = 2000;
// Set into SpawnProtectTime by Spawn.
constexpr float kSpawnProtection = 2000;
// ShieldFlashTime after a hit the shield fully absorbs.
constexpr float kShieldGlow = 1000;
constexpr float kShotReach = 60;      // a projectile closer than this hits the ship
constexpr float kRamMargin = 30;      // beyond the enemy's hit radius
// Added on every berzerk pick-up, so two pick-ups in a row give 20000.
constexpr float kBerzerkPickUp = 10000;

struct WeaponInfo {
    // With WeaponPower 250, plasma's 1.5 gives a cooldown of 375.
    float reload;  // times WeaponPower
    const char* sound;
};

// Kind 0 and any unknown kind get the default entry; kind 5's reload is never used, since Fire
// gives it a fixed 3000.
WeaponInfo Weapon(int kind) {
    switch (kind) {
        case 1: return {0.5f, "\\Sounds\\Weapons\\Minigun.wav"};
        case 2: return {1.5f, "\\Sounds\\Weapons\\Plasma.wav"};
        case 3: return {4.0f, "\\Sounds\\Weapons\\Rocket.wav"};
        case 4: return {6.0f, "\\Sounds\\Weapons\\IonBeam.wav"};
        case 5: return {0.0f, "\\Sounds\\Weapons\\Rocket.wav"};
        default: return {1.0f, "\\Sounds\\Weapons\\Shoot.wav"};
    }
}

// Kinds not listed, among them small rocks and UFOs, ram at factor 1.
float RamFactor(int kind) {
    switch (kind) {
        case TEnemy::kLargeRock: return 2;
        case TEnemy::kMediumRock: return 1.5f;
        case TEnemy::kMine: return 5;
        default: return 1;
    }
}

// nearbyint follows the current rounding mode; in the default one 2.5 gives 2 and 3.5 gives 4.
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }
}  // namespace

// ---------------------------------------------------------------------------------------------
// Firing

void TPlayerShip::Fire() {
    // Because Update sets the cooldown to exactly 0 only one step after it runs out, a shot comes
    // at the earliest on the frame after that.
    if (WeaponCooldown != 0 || Dead) return;
    const WeaponInfo w = Weapon(WeaponKind);
    // Played here and, in a network game, sent to the others as MsgSound with the file name.
    if (form_.Sounds) form_.Sounds->PlayByName(form_.DataDir + w.sound);
    // A remote ship does not send the sound again.
    if (!IsRemote) form_.SendToAll(MsgSound, w.sound);
    // Minigun at WeaponPower 250: 0.5 * 250 = 125.
    WeaponCooldown = WeaponKind == 5 ? 3000.0f : w.reload * Data.WeaponPower;
    if (WeaponKind == 5) {
        // One nuke from the centre of the ship, then the laser again.
        form_.Projectiles->Fire(Position, Rotation, ObjectName, 5);
        WeaponKind = 0;
        return;
    }
    FireFromMuzzles();
}

void TPlayerShip::FireFromMuzzles() {
    // Muzzle a sits WeaponPos.X along the heading and WeaponPos.Y across it, and b mirrors it: at
    // heading 0 with an offset of (10, 5), a is (y + 10, z + 5) and b is (y + 10, z - 5).
    const float h = Rotation.y;
    const float wx = Data.WeaponPos.X, wy = Data.WeaponPos.Y;
    const Vec3 a(Position.x, Position.y + wy * std::cos(h + kPi / 2) + wx * std::cos(h),
                 Position.z + wy * std::sin(h + kPi / 2) + wx * std::sin(h));
    const Vec3 b(Position.x, Position.y - wy * std::cos(h + kPi / 2) + wx * std::cos(h),
                 Position.z - wy * std::sin(h + kPi / 2) + wx * std::sin(h));
    // Berzerk turns any weapon into the full spread.
    const bool spread = WeaponKind == 0 || BerzerkTime > 0;
    auto fireFrom = [&](const Vec3& muzzle) {
        if (spread)
            FireSpread(muzzle, Rotation, WeaponLevel);
        else
            form_.Projectiles->Fire(muzzle, Rotation, ObjectName, WeaponKind);
    };
    if (!Data.HasDualWeapon) {
        fireFrom(a);
    } else if (Data.DualShot) {
        fireFrom(a);
        fireFrom(b);
    } else {
        // Flipped before use, so the first shot after loading, with the flag false, leaves from a.
        Data.AlternateMuzzle = !Data.AlternateMuzzle;
        fireFrom(Data.AlternateMuzzle ? a : b);
    }
}

// The number of shots grows with the level: 1 at level 0, then 3, 5, 7 and 9 from level 4 on, and
// always 9 in berzerk. The side shots are 15 and 30 degrees off, and the last four aim backwards.
void TPlayerShip::FireSpread(const Vec3& muzzle, const Vec3& rotation, int level) {
    const bool berzerk = BerzerkTime > 0;
    const float t = rotation.y;
    auto shot = [&](float heading) {
        Vec3 r = rotation;
        r.y = heading;
        form_.Projectiles->Fire(muzzle, r, ObjectName, WeaponKind);
    };
    shot(t);
    if (level > 0 || berzerk) {
        shot(t + kPi / 12);
        shot(t - kPi / 12);
    }
    if (level > 1 || berzerk) {
        shot(t + kPi / 6);
        shot(t - kPi / 6);
    }
    if (level > 2 || berzerk) {
        shot(t + kPi);
        shot(t + kPi);
    }
    if (level > 3 || berzerk) {
        shot(t + kPi + kPi / 12);
        shot(t + kPi - kPi / 12);
    }
}

// ---------------------------------------------------------------------------------------------
// Damage, death and return

void TPlayerShip::TakeDamage(int amount) {
    // Covers both a dead ship and the spawn protection time.
    if (Dead || SpawnProtectTime > 0) return;
    // A shield that is down or used up passes the whole hit to the hull.
    if (Shield <= 0) {
        Hull -= amount;
        if (!IsRemote) form_.SendToAll(MsgShipState, "O");
        if (Hull <= 0) {
            Hull = 0;
            Explode();
        }
    } else {
        Shield -= amount;
        // With a shield of 10 and a hit of 30, the shield goes to 0 and the hull keeps all its
        // points, but the next hit goes to the hull.
        if (Shield < 0) {
            // The excess is lost: the hull is not touched.
            Shield = 0;
            // At 0, Update's next step takes the timer below 0 before drawing, so no glow appears
            // and no "o" message is sent.
            ShieldFlashTime = 0;
        } else {
            ShieldFlashTime = kShieldGlow;
            if (!IsRemote) form_.SendToAll(MsgShipState, "o");
        }
    }
}

void TPlayerShip::Explode() {
    // Keeps a ship that is already waiting to return from losing a second life.
    if (RespawnTime > 0) return;
    if (form_.Sounds) form_.Sounds->PlayByName(form_.DataDir + "\\Sounds\\Explosion.wav");
    Deaths += 1;
    Dead = true;
    if (form_.GFX) form_.GFX->Explosion(Position, 100, true);
    Lives -= 1;
    RespawnTime = kRespawnDelay;
    Thrusting = false;
    // An empty name is not looked up.
    const int index = ObjectName.empty() ? -1 : form_.FindObject(ObjectName);
    if (index >= 0) form_.Engine->World->Objects[size_t(index)].Visible = false;
    // The wreck sits at the origin until Spawn moves it to SpawnPosition.
    Rotation = Position = Velocity = Vec3(0, 0, 0);
    if (!IsRemote) form_.SendToAll(MsgShipState, "d");
}

void TPlayerShip::Spawn() {
    // Reverses Explode: shows the mesh and restores hull and shield from the ship file, position
    // and heading from SpawnPosition and SpawnRotation.
    const int index = ObjectName.empty() ? -1 : form_.FindObject(ObjectName);
    if (index >= 0) form_.Engine->World->Objects[size_t(index)].Visible = true;
    Hull = Data.HullStrength;
    Shield = Data.SchieldStrength;
    // -1 leaves the shield and berzerk timers idle, while SpawnProtectTime starts its own glow.
    ShieldFlashTime = -1;
    SpawnProtectTime = kSpawnProtection;
    // -1 lets the next Explode go ahead.
    RespawnTime = -1;
    Rotation = SpawnRotation;
    Position = SpawnPosition;
    Velocity = Vec3(0, 0, 0);
    WeaponCooldown = 0;
    Dead = false;
    Active = true;
    // A new life starts with the spread weapon at level 0.
    WeaponKind = 0;
    WeaponLevel = 0;
    BerzerkTime = -1;
    ResetBot();
    if (!IsRemote) form_.SendToAll(MsgShipState, "s");
}

void TPlayerShip::ResetBot() {
    Bot.Target.clear();
    Bot.Aim = Vec3(0, 0, 0);
    Bot.State = baSeekEnemy;
}

// ---------------------------------------------------------------------------------------------
// Collisions and pick-ups

void TPlayerShip::CheckHits() {
    // A remote ship's own machine decides its hits; a wreck waiting to return is out of play.
    if (IsRemote || Dead || !form_.Projectiles) return;
    TProjectiles& shots = *form_.Projectiles;
    bool killCounted = false;
    for (int i = 0; i < shots.Count(); ++i) {
        const TProjectile& p = shots.Items[size_t(i)];
        // When players may not hurt each other, only projectiles of kind 99 and above still count.
        if (!form_.Rules.PlayersHurtPlayers && p.Kind <= 98) continue;
        if (p.Owner == ObjectName) continue;
        // Distance is measured in the y–z plane only.
        if (TMainForm::Distance2D(p.Position.y, p.Position.z, Position.y, Position.z) >= kShotReach)
            continue;
        // A copy, so the name is kept apart from the list entry that Hit(i) handles.
        const std::string owner = p.Owner;
        // Each point of projectile damage costs 4.
        TakeDamage(4 * p.Damage);
        // Once the ship is dead, later shots in the loop do no harm, as TakeDamage returns early,
        // and the flag stops a second kill being counted for them.
        if (Dead && !killCounted) {
            // In a network game the killer's machine scores it, and every machine shows it.
            if (form_.SessionOpen()) {
                form_.SendToAll(MsgFrag, owner);
                form_.SendToAllAndSelf(MsgNotice, PlayerName + " was killed by " + owner);
            } else {
                for (auto& ship : form_.Players)
                    if (ship && ship->ObjectName == owner) ship->Score += 1;
            }
            killCounted = true;
        }
        shots.Hit(i);
    }

    // Rams: the first enemy the ship runs into breaks, and the ship bounces off it.
    if (Dead) return;
    auto& enemies = form_.Enemies;
    for (size_t j = 0; j < enemies.size(); ++j) {
        TEnemy& e = *enemies[j];
        if (!e.Touches(Position, kRamMargin)) continue;
        // Read before the bounce replaces the velocity, so the damage uses the speed of the
        // impact.
        const float speed = Speed();
        // At speed 2 into a large rock: max(50, 5) * 2 = 100; at speed 0.1 into a mine: max(2.5,
        // 5) * 5 = 25.
        const float damage = std::max(25 * speed, 5.0f) * RamFactor(e.Kind);
        // The ship goes back to where it was before this frame's move, so the push points from the
        // enemy's centre to that point.
        Position = PrevPosition;
        const float c = std::max(speed, 0.2f);
        // A ship with its shield down bounces away slower, at 0.6 of the speed, or at least 0.2 *
        // 0.6 = 0.12.
        const float bounce = (Shield <= 0 ? 0.6f : 1.1f) * c;
        float dy = Position.y - e.Position.y, dz = Position.z - e.Position.z;
        float len = std::sqrt(dy * dy + dz * dz);
        if (len == 0) {
            // Exactly on the enemy's centre: straight back the way it came.
            dy = -Velocity.y;
            dz = -Velocity.z;
            len = std::sqrt(dy * dy + dz * dz);
        }
        // A ship that was standing still on the centre has no direction and keeps its velocity.
        if (len > 0) Velocity = Vec3(0, dy / len * bounce, dz / len * bounce);
        e.Explode();
        // The loop breaks right after this, since index j no longer names the same enemy.
        form_.RemoveEnemy(static_cast<int>(j));
        // Applied after the enemy is gone: 37.5 rounds to 38 and 36.5 to 36.
        TakeDamage(RoundEven(damage));
        break;
    }
}

void TPlayerShip::CheckPowerups() {
    if (IsRemote || Dead || !form_.Powerups) return;
    TPowerups& list = *form_.Powerups;
    // Each sound is also sent to a network game as MsgSound.
    auto play = [&](const char* file) {
        if (form_.Sounds) form_.Sounds->PlayByName(form_.DataDir + file);
        form_.SendToAll(MsgSound, file);
    };
    // Backwards because a successful TryPickUp deletes that entry, which leaves the lower indexes
    // still to visit unchanged.
    for (int i = list.Count() - 1; i >= 0; --i) {
        const int kind = list.TryPickUp(i, Position);
        switch (kind) {
            case TPowerups::kHealth:
                Hull = Data.HullStrength;
                play("\\Sounds\\Powerups\\Health.wav");
                break;
            case TPowerups::kShield:
                Shield = Data.SchieldStrength;
                play("\\Sounds\\Powerups\\Shield.wav");
                break;
            case TPowerups::kLife:
                // The power-up is already deleted by TryPickUp at this point, so a sixth life is
                // lost.
                if (Lives > 4) break;  // used up all the same
                Lives += 1;
                play("\\Sounds\\Powerups\\Life.wav");
                break;
            case TPowerups::kBerzerk:
                if (Lives > 4) break;
                // Spawn leaves the timer at -1; raising it to 0 first gives a fresh pick-up the
                // full 10000.
                if (BerzerkTime < 0) BerzerkTime = 0;
                BerzerkTime += kBerzerkPickUp;
                play("\\Sounds\\Powerups\\Berzerk.wav");
                break;
            case 5:
                WeaponKind = 5;
                // The nuke cannot be fired right after it is picked up.
                WeaponCooldown = 1500;
                play("\\Sounds\\Powerups\\Weapon.wav");
                break;
            case 0:
            case 1:
            case 2:
            case 3:
            case 4:
                play("\\Sounds\\Powerups\\Weapon.wav");
                WeaponKind = kind;
                // Only the spread weapon gains a level; picking up another weapon keeps
                // WeaponLevel for when kind 0 returns.
                if (kind == 0) WeaponLevel += 1;
                break;
            default: break;
        }
    }
}

}  // namespace dl2
