/*
 * Loads a ship's values from its ship file, gives it a mesh and engine textures, and each frame
 * moves it, wraps it at the playfield edges, counts down its timers and draws its flame and shield
 * glow. LoadFromFile must run before the ship flies, since Update, Thrust and the drawing code
 * read Data and the texture indexes it fills. Update is the frame step: a dead ship only counts
 * down to Spawn, a live one runs BotThink, moves, and ends with the hit and pick-up checks whose
 * code sits with the weapons. Clear deletes the mesh and marks the ship unloaded and inactive.
 */
#include "game/objects/PlayerShip.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/Textures.h"
#include "engine/World.h"
#include "game/effects/GFX.h"
#include "game/shell/Main.h"
#include "game/sound/Sounds.h"
#include "platform/DataPath.h"
#include "platform/IniFile.h"

namespace dl2 {

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
// Half-width of the square playfield in y and z; Move teleports a ship that passes one edge to the
// opposite edge.
constexpr float kPlayfield = 580.0f;

// Nearest whole number, halves to the even neighbour (the processor's default).
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

// Ship files come from anywhere: every number is kept within what play can use, so no sum or
// product made from it overflows.
int ReadShipInt(TIniFile& ini, const char* key, int fallback, int lo, int hi) {
    return std::clamp(ini.ReadInteger("Ship", key, fallback), lo, hi);
}
constexpr int kMaxOffset = 10000;     // muzzle and engine offsets, far beyond any ship
constexpr int kMaxStrength = 1000000;  // hull and shield points, reload time in ms
}  // namespace

TPlayerShip::TPlayerShip(TMainForm& form) : form_(form) {
    ObjectName.clear();
    Loaded = false;
    Thrusting = false;
    IsRemote = false;
}

// A missing file returns at once and leaves every field, Loaded included, as it was.
void TPlayerShip::LoadFromFile(const std::string& fileName) {
    if (!form_.DataFileExists(fileName)) return;
    TIniFile ini(ResolveDataPath(form_.DataDir, fileName));
    Data.ShipFile = fileName;
    Data.Name = ini.ReadString("Ship", "Name", "Unnamed");
    Data.File = ini.ReadString("Ship", "File", "");
    const std::string skin = ini.ReadString("Ship", "Skin", "");
    // WeaponPower scales each weapon's reload factor into a cooldown: with the default 250, the
    // minigun's 0.5 gives 125.
    Data.WeaponPower = static_cast<float>(ReadShipInt(ini, "WeaponPower", 250, 0, kMaxStrength));
    Data.HasDualWeapon = ini.ReadBool("Ship", "HasDualWeapon", false);
    Data.DualShot = ini.ReadBool("Ship", "DualShot", false);
    Data.WeaponPos.X = static_cast<float>(ReadShipInt(ini, "WeaponPos.X", 0, -kMaxOffset, kMaxOffset));
    Data.WeaponPos.Y = static_cast<float>(ReadShipInt(ini, "WeaponPos.Y", 0, -kMaxOffset, kMaxOffset));
    Data.AlternateMuzzle = false;
    // The file holds whole numbers scaled up: the default 600 becomes a rate of 0.006 and
    // AccelerationSpeed's default 400 becomes 0.0004 per unit of dt.
    Data.RotationRate = static_cast<float>(ReadShipInt(ini, "RotationRate", 600, -100000, 100000) / 100000.0);
    Data.AccelerationSpeed =
        static_cast<float>(ReadShipInt(ini, "AccelerationSpeed", 400, -1000000, 1000000) / 1000000.0);
    Data.AfterburnerFlameSize = ReadShipInt(ini, "AfterburnerFlameSize", 50, 0, kMaxOffset);
    Data.HasDualEngine = ini.ReadBool("Ship", "HasDualEngine", false);
    Data.EnginePos.X = static_cast<float>(ReadShipInt(ini, "EnginePos.X", 0, -kMaxOffset, kMaxOffset));
    Data.EnginePos.Y = static_cast<float>(ReadShipInt(ini, "EnginePos.Y", 0, -kMaxOffset, kMaxOffset));
    Data.EngineTexture = ini.ReadString("Ship", "EngineTexture", "\\Textures\\Particle\\Fire.dib");
    Data.EngineFlareTexture =
        ini.ReadString("Ship", "EngineFlareTexture", "\\Textures\\Particle\\Flare.dib");
    Data.StrAccel = ini.ReadString("Ship", "StrAccel", "Unknown");
    Data.StrTurn = ini.ReadString("Ship", "StrTurn", "Unknown");
    Data.StrWeap = ini.ReadString("Ship", "StrWeap", "Unknown");
    Data.StrStrengt = ini.ReadString("Ship", "StrStrengt", "Unknown");
    Data.HullStrength = ReadShipInt(ini, "HullStrength", 100, 0, kMaxStrength);
    Data.SchieldStrength = ReadShipInt(ini, "SchieldStrength", 100, 0, kMaxStrength);

    Rotation = Vec3(0, 0, 0);
    Position = Vec3(10000, 10000, 10000);  // out of sight until it spawns
    Velocity = Vec3(0, 0, 0);
    Scale = Vec3(2, 2, 2);

    form_.LoadNamedMesh(Data.File, skin, "PlayerShip", ObjectName);

    auto& textures = *form_.Engine->Textures;
    Data.EngineTextureIndex = textures.LoadTexture(form_.DataDir, Data.EngineTexture);
    Data.FlareTextureIndex = textures.LoadTexture(form_.DataDir, Data.EngineFlareTexture);

    Score = 0;
    Deaths = 0;
    Active = true;
    Loaded = true;
    // Run after both LoadTexture calls.
    form_.Engine->ResolveTextures();
}

void TPlayerShip::Clear() {
    // FindObject runs even with an empty name, but the delete needs a non-empty name and a found
    // index.
    const int index = form_.FindObject(ObjectName);
    if (!ObjectName.empty() && index >= 0) form_.Engine->World->DeleteObject(index);
    Loaded = false;
    ObjectName.clear();
    Data.File.clear();
    Data.Name.clear();
    ShieldFlashTime = -1;
    Thrusting = false;
    Active = false;
}

// The push goes against cos and sin of the heading: at heading 0 with acceleration 0.0004 and dt
// 16, Velocity.y drops by 0.0064.
void TPlayerShip::Thrust(float dt) {
    Thrusting = true;
    const float h = Rotation.y;
    Velocity.y -= std::cos(h) * Data.AccelerationSpeed * dt;
    Velocity.z -= std::sin(h) * Data.AccelerationSpeed * dt;
}

// Only y and z move; a coordinate at 590 after the step jumps to -580.
void TPlayerShip::Move(float dt) {
    Position.y += Velocity.y * dt;
    Position.z += Velocity.z * dt;
    for (float* v : {&Position.y, &Position.z}) {
        if (*v > kPlayfield) *v = -kPlayfield;
        if (*v < -kPlayfield) *v = kPlayfield;
    }
}

float TPlayerShip::Speed() const { return std::sqrt(Velocity.y * Velocity.y + Velocity.z * Velocity.z); }

// Heading of the velocity itself, found from the origin to the velocity's y and z.
float TPlayerShip::MovingAngle() const {
    return TMainForm::HeadingBetween(0, 0, Velocity.y, Velocity.z);
}

void TPlayerShip::Update(float dt) {
    if (Dead) {
        RespawnTime -= dt;
        if (RespawnTime < 0) Spawn();
        return;
    }
    BotThink(dt);
    // Saved before Move so that CheckHits can put the ship back where it was when it rams an
    // enemy.
    PrevPosition = Position;
    Move(dt);
    Rotation.x += Spin.x * dt;
    Rotation.y += Spin.y * dt;
    Rotation.z += Spin.z * dt;
    // A cooldown that has gone to or below zero is set to exactly 0 one call later, which is the
    // only value Fire accepts.
    if (WeaponCooldown > 0)
        WeaponCooldown -= dt;
    else
        WeaponCooldown = 0;
    // May run below zero; the weapons only treat a value above 0 as berzerk.
    if (BerzerkTime > 0) BerzerkTime -= dt;
    form_.PositionObject(ObjectName, Position, Vec3(Rotation.x - kPi / 2, Rotation.z, Rotation.y),
                         Scale);
    if (Thrusting) DrawEngineFlame(dt);
    // Spawn protection's red glow has priority; the plain shield glow shows only once that timer
    // is below 0.
    if (SpawnProtectTime >= 0) {
        SpawnProtectTime -= dt;
        DrawShieldGlow("\\Textures\\Particle\\Shield_Red.jpg", SpawnProtectTime);
    } else if (ShieldFlashTime >= 0) {
        ShieldFlashTime -= dt;
        DrawShieldGlow("\\Textures\\Particle\\Shield.jpg", ShieldFlashTime);
    }
    // Speed above 3 only raises a flag; above 4 the ship blows up before any hit is checked.
    Overspeed = Speed() > 3;
    if (Speed() > 4) Explode();
    CheckHits();
    CheckPowerups();
}

// Flame particles rise with the frame time: dt 16 gives RoundEven(5.33) + 1 = 6 per engine, dt 0
// still gives 1. The second nozzle mirrors the first across the heading by EnginePos.Y.
void TPlayerShip::DrawEngineFlame(float dt) {
    const float h = Rotation.y;
    const float ey = Data.EnginePos.Y;
    const Vec3 a(Position.x, Position.y + ey * std::cos(h + kPi / 2),
                 Position.z + ey * std::sin(h + kPi / 2));
    const Vec3 b(Position.x, Position.y - ey * std::cos(h + kPi / 2),
                 Position.z - ey * std::sin(h + kPi / 2));
    const int count = RoundEven(dt / 3.0) + 1;
    const int offset = RoundEven(Data.EnginePos.X);
    for (int i = 0; i < count; ++i) {
        form_.GFX->EngineFlame(a, Rotation, Data.EngineTextureIndex, Data.AfterburnerFlameSize,
                               offset);
        if (Data.HasDualEngine)
            form_.GFX->EngineFlame(b, Rotation, Data.EngineTextureIndex,
                                   Data.AfterburnerFlameSize, offset);
    }
    form_.GFX->EffectParticle(a, Rotation, Data.FlareTextureIndex, 3, false);
    if (Data.HasDualEngine) form_.GFX->EffectParticle(b, Rotation, Data.FlareTextureIndex, 3, false);
}

// The glow fades with the time left: at 1000, n is 250 and the size 110 - 25 = 85; at 2, n rounds
// to 0 and nothing is drawn. The two particles get opposite z rotations.
void TPlayerShip::DrawShieldGlow(const std::string& texture, float remaining) {
    const int n = RoundEven(remaining / 4.0);
    if (n < 1) return;
    const int id = form_.Engine->Textures->LoadTexture(form_.DataDir, texture);
    const int size = 110 - n / 10;
    form_.GFX->Particle(Position, Vec3(0, 0, remaining / 250), id, size, 1, n, n, n, 0, 0, 0);
    form_.GFX->Particle(Position, Vec3(0, 0, -remaining / 250), id, size, 1, n, n, n, 0, 0, 0);
}

}  // namespace dl2
