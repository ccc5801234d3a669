/*
 * Drives rocks, mines, a UFO and background rocks: their placement, motion, hit tests and
 * destruction. Init sets stats and calls Place, which picks a start corner and drift for the kind.
 * Update then moves the object each frame and writes its pose to the engine object named
 * ObjectName. Explode plays effects, and Break spawns smaller rocks at its position through the
 * form. Every object except a background rock wraps around a square field.
 */
#include "game/objects/Enemeys.h"

#include <algorithm>
#include <cmath>

#include "engine/World.h"
#include "game/effects/GFX.h"
#include "game/objects/PlayerShip.h"
#include "game/objects/Powerups.h"
#include "game/objects/Weapons.h"
#include "game/shell/Main.h"
#include "game/sound/Sounds.h"

namespace dl2 {

namespace {
// Half the width of the play square in y and z; objects that leave it appear on the opposite edge.
constexpr float kEnemyField = 625;
// The x that a background rock must pass before it is marked finished.
constexpr float kCameraX = 500;
// A mine is pulled only by ships closer than this, measured in the y–z plane.
constexpr float kMinePull = 400;
}  // namespace

// Collision radius in world units; other kinds give 0, and HitTest and Touches then report no
// contact.
float TEnemy::Radius(int kind) {
    switch (kind) {
        case kLargeRock: return 125;
        case kMediumRock: return 75;
        case kSmallRock: return 25;
        case kMine: return 50;
        case kUfo: return 75;
        default: return 0;
    }
}

int TEnemy::Points(int kind) {
    switch (kind) {
        case kLargeRock: return 1000;
        case kMediumRock: return 500;
        case kSmallRock: return 100;
        case kMine: return 2000;
        case kUfo: return 3000;
        default: return 0;
    }
}

// Hit points grow with difficulty d. For example, d = 2 gives a large rock 6, a mine 7 and a UFO
// 16. A small rock has 0 below d = 2.
float TEnemy::StartHitPoints(int kind, int d) {
    switch (kind) {
        case kLargeRock: return float(d + 4);
        case kMediumRock: return float(d + 1);
        case kSmallRock: return d < 2 ? 0.0f : float(d - 1);
        case kMine: return float(d + 5);
        case kUfo: return float(2 * d + 12);
        default: return 1;
    }
}

void TEnemy::PlaySound(const char* file) {
    if (form_.Sounds) form_.Sounds->PlayByName(form_.DataDir + file);
}

// Kind must be set before Place, because Place chooses the start by Kind. The stats use the kind
// argument instead.
void TEnemy::Init(const std::string& texture, int templateRow, int kind) {
    Rotation = Position = Velocity = Vec3(0, 0, 0);
    Texture = texture;
    form_.CloneObject(templateRow, texture, "Enemy", ObjectName);
    HitPoints = StartHitPoints(kind, form_.Difficulty);
    Scale = Vec3(2, 2, 2);
    Kind = kind;
    Place();
}

// The rock starts in one of the four corners at ±600, with spin drawn from Next(500) minus 250
// over 100000 on each axis.
void TEnemy::PlaceSpinAndCorner() {
    Random& r = form_.Rng;
    Spin.x = float(r.Next(500) - 250) / 100000.0f;
    Spin.y = float(r.Next(500) - 250) / 100000.0f;
    Position.y = r.Next(2) == 1 ? 600.0f : -600.0f;
    Position.z = r.Next(2) == 1 ? 600.0f : -600.0f;
}

void TEnemy::Place() {
    Random& r = form_.Rng;
    Destroyed = false;
    // Drift: a random component per axis, too slow ones redrawn, then scaled to units/ms.
    auto drift = [&](int range, int slow, int redraw, int base) {
        float v[2];
        for (float& c : v) c = float(r.Next(range) - range / 2);
        for (float& c : v)
            if (c > -slow && c < slow) c = float(r.Next(redraw) + base);
        Velocity.y = v[0] / 500.0f;
        Velocity.z = v[1] / 500.0f;
    };
    switch (Kind) {
        case kLargeRock:
        case kMediumRock:
        case kSmallRock: {
            PlaceSpinAndCorner();
            // Smaller rocks draw from a wider range, so they can drift faster.
            const int range = Kind == kLargeRock ? 100 : Kind == kMediumRock ? 200 : 300;
            drift(range, 20, 80, 20);
            break;
        }
        case kMine:
            PlaceSpinAndCorner();
            drift(300, 50, 50, 50);
            break;
        case kUfo:
            Position.z = r.Next(2) == 1 ? 700.0f : -700.0f;
            Position.y = r.Next(2) == 1 ? 300.0f : -300.0f;
            Spin.x = 0.002f;
            break;
        // Starts far behind on x at -12000 and moves 1 unit per ms toward the camera, so it
        // reaches x 500 after about 12500 ms.
        case kBackgroundRock:
            Spin.x = float(r.Next(500) - 250) / 100000.0f;
            Spin.y = float(r.Next(500) - 250) / 100000.0f;
            Position.x = -12000;
            Position.y = float(r.Next(6000) - 3000);
            Position.z = float(r.Next(6000) - 3000);
            Velocity.x = 1;
            break;
        default: break;
    }
}

void TEnemy::Update(float dt) {
    auto rotate = [&] {
        Rotation.x += Spin.x * dt;
        Rotation.y += Spin.y * dt;
    };
    auto move = [&] {
        Position.y += Velocity.y * dt;
        Position.z += Velocity.z * dt;
    };
    switch (Kind) {
        // Each pull adds e² / 8000000 toward the ship once per frame, without scaling by dt. For
        // example, a gap of 400 on one axis adds 0.02 to that velocity.
        case kMine:
            // Pulled once per frame towards every living local ship close enough.
            for (const auto& ship : form_.Players) {
                if (!ship || !ship->Active || ship->Dead) continue;
                if (TMainForm::Distance2D(ship->Position.y, ship->Position.z, Position.y,
                                          Position.z) >= kMinePull)
                    continue;
                auto pull = [](float& v, float target, float own) {
                    const float e = target - own;
                    const float a = e * e / 8000000.0f;
                    v += target > own ? a : -a;
                };
                pull(Velocity.y, ship->Position.y, Position.y);
                pull(Velocity.z, ship->Position.z, Position.z);
            }
            rotate();
            move();
            break;
        // z turns back at ±600 at a fixed 0.1. In y, DriftSpeed accelerates toward the middle by
        // 0.0001 per ms and is held to ±0.2, so the UFO swings back and forth across y = 0.
        case kUfo: {
            rotate();
            if (Position.z < -600) Velocity.z = 0.1f;
            if (Position.z > 600) Velocity.z = -0.1f;
            const float d = dt * 0.0001f;
            if (Position.y < 0) DriftSpeed += d;
            if (Position.y > 0) DriftSpeed -= d;
            DriftSpeed = std::clamp(DriftSpeed, -0.2f, 0.2f);
            Velocity.y = DriftSpeed;
            Position.y += DriftSpeed * dt;
            Position.z += Velocity.z * dt;
            if (ShootTimer > 0) {
                ShootTimer -= dt;
            } else {
                // The time between shots falls with difficulty: 1000 ms at 0 or below, 500 at 1,
                // and 250 above.
                ShootTimer = form_.Difficulty <= 0 ? 1000.0f : form_.Difficulty == 1 ? 500.0f : 250.0f;
                PlaySound("\\Sounds\\Weapons\\Shoot.wav");
                // The shot's heading is the UFO's y read as an angle: a spray that sweeps as it moves.
                if (form_.Projectiles)
                    form_.Projectiles->Fire(Position, Position, ObjectName, TProjectiles::kEnemyShot);
            }
            break;
        }
        case kBackgroundRock:
            rotate();
            move();
            Position.x += Velocity.x * dt;
            // HitPoints -1 marks the background rock as done once it passes the camera; it is
            // never wrapped.
            if (Position.x > kCameraX) HitPoints = -1;
            break;
        default:
            rotate();
            move();
            break;
    }
    // The wrap sets the far edge, not the overshoot. For example, y = 630 becomes -625.
    if (Kind != kBackgroundRock) {
        for (float* v : {&Position.y, &Position.z}) {
            if (*v > kEnemyField) *v = -kEnemyField;
            if (*v < -kEnemyField) *v = kEnemyField;
        }
    }
    if (!ObjectName.empty()) form_.PositionObject(ObjectName, Position, Rotation, Scale);
}

bool TEnemy::HitTest(const Vec3& point) const {
    const float radius = Radius(Kind);
    if (radius <= 0) return false;
    const float dy = Position.y - point.y, dz = Position.z - point.z;
    const float s = dy * dy + dz * dz;
    if (s == 0) return false;
    return std::sqrt(s) < radius;
}

// Like HitTest, but the radius is widened by margin. Centres within 1 unit of the point give no
// contact.
bool TEnemy::Touches(const Vec3& point, float margin) const {
    const float radius = Radius(Kind);
    if (radius <= 0) return false;
    const float dy = Position.y - point.y, dz = Position.z - point.z;
    const float s = dy * dy + dz * dz;
    if (s <= 1) return false;
    return margin + radius > std::sqrt(s);
}

// Each piece is moved off the parent's centre by Next(spread) minus spread / 2 on y and z. For
// example, spread 100 gives offsets from -50 upward.
void TEnemy::Break(int kind, int pieces, int spread) {
    // The pieces take the texture of this rock's mesh object.
    std::string texture = Texture;
    const int object = form_.FindObject(ObjectName);
    // When the engine object is found, its current texture name is used instead of the stored
    // Texture.
    if (!ObjectName.empty() && object >= 0) texture = form_.Engine->World->Objects[size_t(object)].TextureName;
    const int mesh = kind == kMediumRock ? form_.Meshes.RockMed.Index : form_.Meshes.RockSmall.Index;
    const Vec3 origin = Position;
    for (int i = 0; i < pieces; ++i) {
        // Only kMediumRock selects the medium mesh; any other kind is given the small rock mesh.
        const int index = form_.SpawnEnemy(texture, mesh, kind);
        Random& r = form_.Rng;
        const float a = float(r.Next(spread) - spread / 2);
        const float b = float(r.Next(spread) - spread / 2);
        form_.Enemies[size_t(index)]->Position = Vec3(origin.x, origin.y + a, origin.z + b);
    }
}

// Destroyed is set first, and the effects for the kind follow. A large rock breaks into three
// medium rocks and a medium rock into two small ones. A small rock may drop a power-up.
void TEnemy::Explode() {
    Destroyed = true;
    TGFX* gfx = form_.GFX.get();
    switch (Kind) {
        case kLargeRock:
            PlaySound("\\Sounds\\Explosion.wav");
            if (gfx) gfx->Explosion(Position, 200, false);
            Break(kMediumRock, 3, 100);
            break;
        case kMediumRock:
            PlaySound("\\Sounds\\Explosion.wav");
            if (gfx) gfx->Explosion(Position, 100, false);
            Break(kSmallRock, 2, 50);
            break;
        case kSmallRock: {
            if (gfx) gfx->Explosion(Position, 60, false);
            PlaySound("\\Sounds\\Explosion.wav");
            // A power-up drops when Next(odds) returns 0. The odds grow with the wave, for example
            // 20 at wave 3, and std::max keeps the argument at least 1.
            const int odds = 2 * form_.WaveNumber + 14;
            if (form_.Powerups && form_.Rng.Next(std::max(odds, 1)) == 0)
                form_.Powerups->Drop(Position, Rotation);
            break;
        }
        case kMine:
            PlaySound("\\Sounds\\MineExplosion.wav");
            if (gfx) gfx->Explosion(Position, 100, true);
            break;
        case kUfo:
            PlaySound("\\Sounds\\UfoExplosion.wav");
            if (gfx) gfx->Explosion(Position, 175, true);
            break;
        default: break;
    }
}

}  // namespace dl2
