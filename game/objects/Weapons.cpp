/*
 * Creates, moves, draws and retires every projectile in the game, keeping them in one list, Items,
 * that is matched with network peers by id. Fire picks a fresh id, tells every other machine and
 * then builds the shot through Add, which sets speed, damage, life and a coloured light by kind.
 * Each frame Update calls Move, which integrates y and z and drops spent entries, then places
 * meshes and trail effects. Hit plays the impact and only marks an entry spent (Life -1), so loops
 * over Items keep valid indices; the next Move erases it through Delete, which also frees its
 * light and mesh.
 */
#include "game/objects/Weapons.h"

#include <cmath>
#include <numbers>

#include "engine/Lights.h"
#include "engine/V3DActors.h"
#include "engine/World.h"
#include "game/effects/GFX.h"
#include "game/objects/Enemeys.h"
#include "game/objects/PlayerShip.h"
#include "engine/V3DMath.h"
#include "game/network/NetMessage.h"
#include "game/objects/UnusedId.h"
#include "game/shell/Main.h"
#include "game/sound/Sounds.h"

namespace dl2 {

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kLightRange = 5400;
constexpr float kBeamLength = 1024;
constexpr float kNukeSpeed = 0.1f;
constexpr float kNukeDetonation = 20;

// Unit vector along a heading: the way a ship's nose points.
Vec3 Dir(float heading) { return Vec3(0, -std::cos(heading), -std::sin(heading)); }
Vec3 Times(const Vec3& v, float s) { return Vec3(v.x * s, v.y * s, v.z * s); }
}  // namespace

// Unique only among this machine's Items.
int TProjectiles::NewId() { return UnusedId(form_.Rng, Items); }

void TProjectiles::PlaySound(const char* file) {
    // Plays nothing when no sound system exists; the file is looked up under DataDir.
    if (form_.Sounds) form_.Sounds->PlayByName(form_.DataDir + file);
}

// The light sits at x = 0 on the shot's y and z, the same plane Move keeps it in.
void TProjectiles::AddLight(TProjectile& p, int r, int g, int b) {
    // A full table gives -1; moving and releasing -1 then touch no other light.
    p.Light = form_.Engine->Actors->Lights->AddLight(1, r, kLightRange, g, b,
                                                     Vec3(0, p.Position.y, p.Position.z),
                                                     Vec3(0, 0, 0), form_.Surface());
}

void TProjectiles::Fire(const Vec3& position, const Vec3& rotation, const std::string& owner,
                        int kind) {
    // Every peer receives this id, so a later MsgShotRemove names the same shot on every machine;
    // the message goes out before the local Add.
    const int id = NewId();
    form_.SendToAll(MsgShotAdd, FormatVector3(position) + ";" + FormatVector3(rotation) + ";" +
                                    std::to_string(kind) + ";" + std::to_string(id) + ";");
    Add(position, rotation, owner, id, kind);
}

void TProjectiles::Add(const Vec3& position, const Vec3& rotation, const std::string& owner, int id,
                       int kind) {
    const float h = rotation.y;
    const Vec3 dir = Dir(h);
    TProjectile n;
    n.Id = id;
    n.Velocity = dir;
    n.Life = 600;
    n.HasMesh = false;
    n.Damage = 1;
    n.Position = position;
    n.Rotation = rotation;
    n.Acceleration = Vec3(0, 0, 0);
    n.Owner = owner;
    n.Scale = Vec3(2, 2, 2);
    n.Kind = kind;
    n.Light = -1;
    Items.push_back(std::move(n));
    const size_t index = Items.size() - 1;
    auto at = [&]() -> TProjectile& { return Items[index]; };  // Items may grow below

    // Without a case below, a kind keeps the defaults set above: unit speed along the heading,
    // damage 1, life 600 and no light.
    switch (kind) {
        case 0: AddLight(at(), 255, 255, 255); break;
        case 1:
            at().Velocity = Times(dir, 4);
            if (form_.GFX)
                form_.GFX->EffectParticle(position, Vec3(rotation.x, rotation.y + kPi, rotation.z),
                                          form_.Images.Fire, 4, true);
            AddLight(at(), 255, 255, 255);
            break;
        case 2:
            at().Damage = 4;
            at().Velocity = Times(dir, 2);
            AddLight(at(), 0, 0, 255);
            break;
        // Move adds Acceleration*dt to Velocity before moving, so after 100 time units the
        // rocket's speed along its heading has grown from 0.2 to 0.3.
        case 3: {
            at().Life = 2000;
            at().Damage = 12;
            std::string name;
            form_.CloneObject(form_.Meshes.Rocket.Index, form_.Images.Rocket, "Weapon", name);
            at().ObjectName = name;
            at().HasMesh = !name.empty();
            at().Velocity = Times(dir, 0.2f);
            at().Acceleration = Times(dir, 0.001f);
            AddLight(at(), 255, 0, 0);
            break;
        }
        // The entry itself is a damage-free marker placed kBeamLength ahead along Dir(h), with
        // life 1. The recursive Add then pushes kBeamSegments stationary segments that share its
        // id, segment i being 15*i along y and 16*i along z in the heading's direction. Because
        // they share the id, DeleteById hits the whole beam at once.
        case 4: {
            at().Damage = 0;
            at().Position = Vec3(0, position.y - kBeamLength * std::cos(h),
                                 position.z - kBeamLength * std::sin(h));
            at().Velocity = Vec3(0, 0, 0);
            at().Life = 1;
            for (int i = 0; i < kBeamSegments; ++i) {
                const Vec3 segment(0, position.y - 15.0f * i * std::cos(h),
                                   position.z - 16.0f * i * std::sin(h));
                Add(segment, rotation, owner, id, kBeamSegment);
            }
            AddLight(at(), 0, 255, 255);
            break;
        }
        case 5: {
            at().Life = 100000;
            at().Damage = 0;
            std::string name;
            form_.CloneObject(form_.Meshes.Nuke.Index, form_.Images.Nuke, "Nuke", name);
            at().ObjectName = name;
            at().HasMesh = !name.empty();
            // Straight at the centre of the playfield.
            const float phi = TMainForm::HeadingBetween(position.y, position.z, 0, 0);
            // Setting Rotation.y to u + pi gives Dir(Rotation.y) = (0, cos u, sin u), the
            // direction of Velocity, so the nose points where the nuke flies.
            const float u = 3 * kPi / 2 - phi;
            at().Velocity = Vec3(0, kNukeSpeed * std::cos(u), kNukeSpeed * std::sin(u));
            at().Acceleration = Vec3(0, 0, 0);
            at().Rotation.y = u + kPi;
            AddLight(at(), 100, 200, 255);
            break;
        }
        case kBeamSegment:
            at().Damage = 2;
            at().Velocity = Vec3(0, 0, 0);
            at().Life = 5;
            AddLight(at(), 0, 255, 0);
            break;
        case kEnemyShot:
            at().Damage = 10;
            at().Life = 800;
            AddLight(at(), 0, 255, 0);
            break;
        default: break;
    }
}

// Indices out of range are ignored. Erasing shifts every later entry down by one.
void TProjectiles::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    TProjectile& p = Items[size_t(index)];
    form_.Engine->Actors->Lights->RemoveLight(p.Light, form_.Surface());
    if (p.HasMesh && !p.ObjectName.empty()) {
        const int object = form_.FindObject(p.ObjectName);
        if (object >= 0) form_.Engine->World->DeleteObject(object);
    }
    Items.erase(Items.begin() + index);
}

void TProjectiles::Clear() {
    while (!Items.empty()) Delete(0);
}

// Walks from the back and hits every entry carrying the id, so an ion beam's marker and all its
// segments go together. Hit only marks them; Move removes them.
void TProjectiles::DeleteById(int id) {
    for (int i = Count() - 1; i >= 0; --i)
        if (Items[size_t(i)].Id == id) Hit(i);
}

void TProjectiles::Hit(int index) {
    if (index < 0 || index >= Count()) return;
    // A nuke that has already gone off must not blast (and score) a second time.
    if (Items[size_t(index)].Kind == 5 && Items[size_t(index)].Life < 0) return;
    // A kind 5 entry is never broadcast, because each machine detonates its own copy at the centre
    // in Update.
    const TProjectile p = Items[size_t(index)];  // a copy: the blast changes the game around it
    // The others remove their copies; a beam segment or a nuke ends on every machine by itself.
    if (p.Kind != kBeamSegment && p.Kind != 5) form_.SendToAll(MsgShotRemove, std::to_string(p.Id));
    TGFX* gfx = form_.GFX.get();
    const auto& img = form_.Images;
    switch (p.Kind) {
        case 1:
            if (gfx) gfx->EffectParticle(p.Position, p.Rotation, img.Fire, 0, true);
            PlaySound("\\Sounds\\Hit.wav");
            break;
        case 2:
            if (gfx)
                for (int i = 0; i < 11; ++i)
                    gfx->EffectParticle(p.Position, p.Rotation, img.Flare, 8, false);
            PlaySound("\\Sounds\\Weapons\\PlasmaHit.wav");
            break;
        case 3:
            if (gfx) gfx->Explosion(p.Position, 25, true);
            PlaySound("\\Sounds\\Weapons\\RocketExplosion.wav");
            break;
        case 5:
            // Life is set before NukeBlast, so any Hit on this nuke reached while the blast runs
            // returns at the guard above.
            Items[size_t(index)].Life = -1;
            PlaySound("\\Sounds\\Weapons\\NukeExplosion.wav");
            NukeBlast(p.Owner);
            if (gfx) {
                gfx->Explosion(p.Position, 500, true);
                gfx->Flash(p.Position, Vec3(0, 0, 0), img.Flare, 1000, 8000, 255, 255, 255, 0, 0,
                           0);
            }
            break;
        case kBeamSegment:
            if (gfx) gfx->EffectParticle(p.Position, p.Rotation, img.Fire, 0, true);
            break;
        default:
            if (gfx) gfx->EffectParticle(p.Position, p.Rotation, img.Flare, 1, true);
            PlaySound("\\Sounds\\Hit.wav");
            break;
    }
    // The bound is checked again because the blast has called into the rest of the game before
    // this line.
    if (index < Count()) Items[size_t(index)].Life = -1;
}

// Names only the six player weapons; beam segments and enemy shots give UNKNOWN.
std::string TProjectiles::WeaponName(int kind) {
    switch (kind) {
        case 0: return "LASER";
        case 1: return "MINIGUN";
        case 2: return "PLASMA";
        case 3: return "ROCKETS";
        case 4: return "ION BETA";
        case 5: return "-- NUKE --";
        default: return "UNKNOWN";
    }
}

// Runs from the back so that Delete(i) shifts only entries already visited. An entry whose Life
// first drops below 0 here is still drawn by this frame's Update and is erased on the next Move.
// For example, a laser with life 600 at dt 10 reaches 0 after 60 frames and is erased two frames
// later.
void TProjectiles::Move(float dt) {
    auto& lights = *form_.Engine->Actors->Lights;
    for (int i = Count() - 1; i >= 0; --i) {
        TProjectile& p = Items[size_t(i)];
        if (p.Life < 0) {
            Delete(i);
            continue;
        }
        p.Life -= dt;
        p.Velocity.y += p.Acceleration.y * dt;
        p.Velocity.z += p.Acceleration.z * dt;
        p.Position.y += p.Velocity.y * dt;
        p.Position.z += p.Velocity.z * dt;
        lights.SetLightPosition(p.Light, Vec3(0, p.Position.y, p.Position.z), form_.Surface());
    }
}

void TProjectiles::Update(float dt) {
    Move(dt);
    TGFX* gfx = form_.GFX.get();
    const auto& img = form_.Images;
    // Hit(i) from the nuke test only marks the entry, so i and Count() stay valid while the loop
    // goes on.
    for (int i = 0; i < Count(); ++i) {
        const TProjectile& p = Items[size_t(i)];
        if (p.HasMesh) form_.PositionObject(p.ObjectName, p.Position, p.Rotation, p.Scale);
        if (!gfx) continue;
        switch (p.Kind) {
            case 0: gfx->EffectParticle(p.Position, p.Rotation, img.Laser, 100, true); break;
            case 1: gfx->EffectParticle(p.Position, p.Rotation, img.Flare, 100, true); break;
            case 2: gfx->EffectParticle(p.Position, p.Rotation, img.Plasma, 101, true); break;
            case 4: gfx->EffectParticle(p.Position, p.Rotation, img.IonBeam, 102, true); break;
            case kEnemyShot:
                gfx->EffectParticle(p.Position, p.Rotation, img.UfoLaser, 100, true);
                break;
            case 3: gfx->EngineFlame(p.Position, p.Rotation, img.Fire, 10, -20); break;
            case 5:
                gfx->EngineFlame(p.Position, p.Rotation, img.Fire, 10, -20);
                // A nuke started 100 units from the centre at kNukeSpeed 0.1 comes within 20 after
                // about 800 time units.
                if (TMainForm::Distance2D(p.Position.y, p.Position.z, 0, 0) < kNukeDetonation)
                    Hit(i);
                break;
            default: break;
        }
    }
}

// The owner is matched against each ship's ObjectName. Example: with the owner's ship, two other
// live ships, one kind 1 enemy and two kind 3 enemies, the owner gains 1 + 1 + 3100 + 100 + 100 =
// 3302.
void TProjectiles::NukeBlast(const std::string& owner) {
    int points = 0;
    TPlayerShip* winner = nullptr;
    for (auto& ship : form_.Players) {
        if (!ship) continue;
        if (ship->ObjectName == owner) {
            winner = ship.get();
        } else if (form_.Rules.PlayersHurtPlayers && ship->Active && !ship->Dead) {
            // Only a ship in play is blasted, and only a blasted ship counts.
            ship->Explode();
            points += 1;
        }
    }
    // Removal runs from the back so that RemoveEnemy(i) skips no enemy. Every enemy is removed,
    // but only kinds 1 to 3 add points.
    for (int i = static_cast<int>(form_.Enemies.size()) - 1; i >= 0; --i) {
        switch (form_.Enemies[size_t(i)]->Kind) {
            case 1: points += 3100; break;
            case 2: points += 700; break;
            case 3: points += 100; break;
            default: break;
        }
        form_.RemoveEnemy(i);
    }
    // A nuke from another machine has no local winner: its points belong to nobody here.
    if (winner) winner->Score += points;
}

}  // namespace dl2
