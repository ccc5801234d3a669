/*
 * Keeps the power-ups in play: Add gives each one a random spin and drift and a cloned mesh, Drop
 * first picks a random kind, and Update moves them, wraps them at the playfield edges, ages them
 * and deletes the expired ones. TryPickUp hands the kind of a touched power-up to the ship and
 * deletes it at once, while RemoveById only marks matching ones expired for the next Update. In a
 * network game the server assigns ids and announces new power-ups, clients add them through
 * AddRemote or AddSynced with those ids, and each pick-up is announced by id.
 */
#include "game/objects/Powerups.h"

#include <cmath>

#include "engine/World.h"
#include "game/effects/GFX.h"
#include "engine/V3DMath.h"
#include "game/network/NetMessage.h"
#include "game/objects/UnusedId.h"
#include "game/shell/Main.h"

namespace dl2 {

namespace {
constexpr float kPlayfield = 580;
constexpr float kPickUpRadius = 40;
// Starting Life; Update deletes a power-up once Life goes below 0.
constexpr float kLifetime = 30000;
}  // namespace

int TPowerups::NewId() { return UnusedId(form_.Rng, Items); }

bool TPowerups::Allowed(int kind) const {
    const TRules& r = form_.Rules;
    if (!r.PowerupsAllowed) return false;
    if (kind == kHealth && !r.HealthPowerupsAllowed) return false;
    if (kind == kShield && !r.ShieldPowerupsAllowed) return false;
    if (kind == kLife && !r.LifePowerupsAllowed) return false;
    // Kinds below 6 are the weapons, so this check never affects health, shield, life or berzerk.
    if (kind < 6 && !r.WeaponPowerupsAllowed) return false;
    return true;
}

std::string TPowerups::TextureOf(int kind) const {
    const auto& img = form_.Images;
    switch (kind) {
        case kHealth: return img.PowerupHealth;
        case kShield: return img.PowerupShield;
        case kLife: return img.PowerupLife;
        case kBerzerk: return img.PowerupBerzerk;
        default: return img.PowerupWeapon;
    }
}

// Returns the new index, or -1 when the rules forbid the kind.
int TPowerups::Add(const Vec3& position, const Vec3& rotation, int id, int kind) {
    if (!Allowed(kind)) return -1;
    Random& r = form_.Rng;
    TPowerup p;
    p.Id = id;
    p.Kind = kind;
    p.Position = position;
    p.Rotation = rotation;
    p.Life = kLifetime;
    // Spin per axis is the random draw less 250, over 100000: a draw of 0 gives -0.0025.
    p.Spin.X = float(r.Next(500) - 250) / 100000.0f;
    p.Spin.Y = float(r.Next(500) - 250) / 100000.0f;
    // Drift: a component too close to standing still is redrawn as a slow but visible one.
    float v[2];
    v[0] = float(r.Next(300) - 150);
    v[1] = float(r.Next(300) - 150);
    for (float& c : v)
        if (c > -4 && c < 4) c = float(r.Next(10) + 20);
    p.Velocity = Vec3(0, v[0] / 500.0f, v[1] / 500.0f);
    p.Scale = Vec3(3, 3, 3);
    form_.CloneObject(form_.Meshes.PowerupWeapon.Index, TextureOf(kind), "Powerup", p.ObjectName);
    // A network server announces the power-ups it creates; the clients add them with its id.
    if (id == -1 && form_.IsServer && form_.SessionOpen()) {
        p.Id = NewId();
        form_.SendToAll(MsgPowerupAdd, std::to_string(kind) + ";" + FormatVector3(p.Position) + ";" +
                                           FormatVector3(p.Velocity) + ";" + std::to_string(p.Id) +
                                           ";");
    }
    Items.push_back(std::move(p));
    return Count() - 1;
}

// A draw of 1 to 4 gives health, 5 to 8 shield, 9 or 10 life, 11 or 12 berzerk, and any other
// value a weapon from Next(6).
int TPowerups::Drop(const Vec3& position, const Vec3& rotation) {
    const int r = form_.Rng.Next(18);
    int kind;
    if (r >= 1 && r <= 4)
        kind = kHealth;
    else if (r >= 5 && r <= 8)
        kind = kShield;
    else if (r == 9 || r == 10)
        kind = kLife;
    else if (r == 11 || r == 12)
        kind = kBerzerk;
    else
        kind = form_.Rng.Next(6);
    return Add(position, rotation, -1, kind);
}

// Keeps the sender's velocity instead of the random drift that Add drew.
int TPowerups::AddRemote(const Vec3& position, const Vec3& velocity, int id, int kind) {
    const int index = Add(position, Vec3(0, 0, 0), id, kind);
    if (index >= 0) Items[size_t(index)].Velocity = velocity;
    return index;
}

int TPowerups::AddSynced(const Vec3& position, const Vec3& velocity, float life, int id,
                         int kind) {
    const int index = AddRemote(position, velocity, id, kind);
    if (index >= 0) Items[size_t(index)].Life = life;
    return index;
}

void TPowerups::Glitter(const Vec3& at) {
    // Only at detail level 2 and with effects available.
    if (form_.Detail != 2 || !form_.GFX) return;
    for (int i = 0; i < 26; ++i)
        form_.GFX->EffectParticle(at, Vec3(0, 0, 0), form_.Images.Flare, 8, false);
}

int TPowerups::TryPickUp(int index, const Vec3& point) {
    if (index < 0 || index >= Count()) return -1;
    const TPowerup& p = Items[size_t(index)];
    if (p.Life < 1) return -1;
    const float dy = p.Position.y - point.y, dz = p.Position.z - point.z;
    const float s = dy * dy + dz * dz;
    // Near enough means a distance under 40: offsets of 30 and 30 give 42.4 and no pick-up. A
    // squared distance of 1 or less is refused too.
    if (s <= 1 || std::sqrt(s) >= kPickUpRadius) return -1;
    form_.SendToAll(MsgPowerupTaken, std::to_string(p.Id));
    // Copied before Delete erases the entry that p refers to.
    const int kind = p.Kind;
    Delete(index);
    Glitter(point);
    return kind;
}

void TPowerups::RemoveById(int id) {
    for (int i = Count() - 1; i >= 0; --i) {
        TPowerup& p = Items[size_t(i)];
        if (p.Id != id) continue;
        Glitter(p.Position);
        // Marked rather than deleted; TryPickUp already refuses it, since its Life is below 1, and
        // the next Update deletes it.
        p.Life = -1;
    }
}

void TPowerups::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    const std::string& name = Items[size_t(index)].ObjectName;
    const int object = name.empty() ? -1 : form_.FindObject(name);
    // The mesh goes first, while the name is still valid; the erase then ends the name reference.
    if (object >= 0) form_.Engine->World->DeleteObject(object);
    Items.erase(Items.begin() + index);
}

void TPowerups::Clear() {
    while (!Items.empty()) Delete(Count() - 1);
}

void TPowerups::Update(float dt) {
    for (auto& p : Items) {
        p.Life -= dt;
        p.Rotation.x += dt * p.Spin.X;
        p.Rotation.y += dt * p.Spin.Y;
        p.Position.y += dt * p.Velocity.y;
        p.Position.z += dt * p.Velocity.z;
        for (float* v : {&p.Position.y, &p.Position.z}) {
            if (*v > kPlayfield) *v = -kPlayfield;
            if (*v < -kPlayfield) *v = kPlayfield;
        }
        if (!p.ObjectName.empty()) form_.PositionObject(p.ObjectName, p.Position, p.Rotation, p.Scale);
    }
    // Backwards so that erasing an item leaves the indexes still to visit unchanged.
    for (int i = Count() - 1; i >= 0; --i)
        if (Items[size_t(i)].Life < 0) Delete(i);
}

}  // namespace dl2
