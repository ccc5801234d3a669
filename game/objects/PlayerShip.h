/*
 * Declares a ship in play: TShipData holds the clamped values of its ship file, TBotData the state
 * of computer control, and TPlayerShip its position, timers, weapons and score. The ship's methods
 * are split between movement and drawing on one side and weapons, damage, respawn, hits and
 * pick-ups on the other, and all of them go through the shared TMainForm for meshes, effects,
 * sounds and network messages.
 */
#pragma once
// A ship a player (or the computer) flies: the values of its ship file and its state in play.
#include <string>

#include "platform/D3DTypes.h"

namespace dl2 {

class TMainForm;

// In the muzzle and engine code, X is the offset along the heading and Y the offset across it.
struct TVector2 {
    float X = 0, Y = 0;
};

struct TShipData {
    int32_t SchieldStrength = 0;
    int32_t HullStrength = 0;
    float RotationRate = 0;
    float AccelerationSpeed = 0;
    int32_t AfterburnerFlameSize = 0;
    TVector2 EnginePos;
    bool HasDualEngine = false;
    std::string StrAccel, StrTurn, StrWeap, StrStrengt;
    float WeaponPower = 0;
    bool HasDualWeapon = false;
    bool DualShot = false;
    TVector2 WeaponPos;
    bool AlternateMuzzle = false;
    std::string ShipFile;
    std::string File;
    std::string Name;
    std::string EngineTexture, EngineFlareTexture;
    int32_t EngineTextureIndex = 0, FlareTextureIndex = 0;
};

// ResetBot puts a ship back in baSeekEnemy.
enum TBotState : uint8_t { baSeekEnemy = 0, baAimAtEnemy = 1, baAttackEnemy = 2, baBreakDown = 3 };

struct TBotData {
    uint8_t State = baSeekEnemy;
    Vec3 Aim;
    std::string Target;
    bool HasTarget = false;
};

class TPlayerShip {
public:
    explicit TPlayerShip(TMainForm& form);

    void MarkRemote() { IsRemote = true; }
    void LoadFromFile(const std::string& fileName);
    void Clear();

    // Flight
    void Update(float dt);
    void Thrust(float dt);
    void Move(float dt);
    float Speed() const;
    float MovingAngle() const;
    void DrawEngineFlame(float dt);
    void DrawShieldGlow(const std::string& texture, float remaining);

    // Weapons, damage and life
    void Fire();
    void FireFromMuzzles();
    void FireSpread(const Vec3& muzzle, const Vec3& rotation, int level);
    void TakeDamage(int amount);
    void Explode();
    void Spawn();
    void ResetBot();
    void BotThink(float dt);
    void CheckHits();
    void CheckPowerups();

    // Position before the last Move.
    Vec3 PrevPosition;
    bool IsRemote = false;
    std::string ObjectName;
    std::string PlayerName;
    Vec3 Rotation;
    Vec3 Position;
    Vec3 Velocity;
    Vec3 Spin;
    Vec3 Scale;
    // Fire only works when this is exactly 0.
    float WeaponCooldown = 0;
    // 0 fires the spread of FireSpread; 5 fires one shot and then falls back to 0.
    int32_t WeaponKind = 0;
    int32_t WeaponLevel = 0;
    // Active while above 0; Spawn sets it to -1.
    float BerzerkTime = 0;
    Vec3 SpawnPosition;
    Vec3 SpawnRotation;
    int32_t Hull = 0;
    int32_t Shield = 0;
    int32_t Lives = 0;
    int32_t Deaths = 0;
    bool Loaded = false;
    bool Thrusting = false;
    bool Overspeed = false;
    // Above 0 only while dead and waiting; Spawn sets -1 so Explode can run again.
    float RespawnTime = 0;
    bool Dead = false;
    bool Active = false;
    // Both timers show a glow while at or above 0 and are idle at -1.
    float ShieldFlashTime = 0;
    // While above 0, TakeDamage ignores every hit.
    float SpawnProtectTime = 0;
    int32_t Score = 0;
    int32_t SurvivalTime = 0;
    bool IsBot = false;
    TBotData Bot;
    TShipData Data;

private:
    TMainForm& form_;
};

}  // namespace dl2
