/*
 * Builds the game's particle effects on the particle engine that the main form owns, using the
 * form's shared Rng for every random value. EngineFlame, EffectParticle and Particle each set up
 * one new particle, with its start and target size and colour, its life, velocity and texture.
 * Flash is a Particle that is then given a rotation and a shrink target. Explosion combines an
 * optional glow, a Flare flash and clusters of Explosion and Fire flashes. The form's Detail value
 * controls how many particles Explosion and unforced EffectParticle calls add.
 */
#include "game/effects/GFX.h"

#include <cmath>

#include "engine/Particles.h"
#include "engine/V3DActors.h"
#include "game/shell/Main.h"

namespace dl2 {

namespace {
// With the default rounding mode, std::nearbyint rounds halves to the even neighbour, so 2.5 gives
// 2 and 3.5 gives 4.
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }
}  // namespace

// Each recipe fills a fresh particle; the particle engine moves, fades and removes it afterwards.

void TGFX::EngineFlame(const Vec3& p, const Vec3& a, int texture, int size, int offset) {
    auto& engine = *form_.Engine->Actors->ParticleEngine;
    Random& r = form_.Rng;
    const int i = engine.AddParticle();
    auto& q = engine.Particles[i];
    // The flame starts size+80+offset units along the angle a.y in the y-z plane. For example,
    // size 20 and offset 0 put it 100 units out, plus a small random nudge.
    const float l = static_cast<float>(size + 80 + offset);
    q.Pos = p;
    q.Pos.y += l * std::cos(a.y) + static_cast<float>(r.Next(2) - 1);
    q.Pos.z += l * std::sin(a.y) + static_cast<float>(r.Next(2) - 1);
    // The speed is size/10. Each component gets its own random angle spread, so flames fan out a
    // little.
    const float s10 = static_cast<float>(size) / 10.0f;
    const float spread1 = static_cast<float>(r.Next(50) - 25) / 200.0f;
    const float spread2 = static_cast<float>(r.Next(50) - 25) / 200.0f;
    q.Velocity = Vec3(0, s10 * std::cos(a.y + spread1), s10 * std::sin(a.y + spread2));
    q.Life = static_cast<float>(100 + r.Next(50));
    q.Rot = Vec3(0, 0, a.y);
    // With draws of 1 and 5, the height is (2+1)*(10+5) = 45. TargetSize equals Size, so the flame
    // keeps its shape while it fades.
    const float h = static_cast<float>((2 + r.Next(2)) * (10 + r.Next(size)));
    q.Size = Vec3(10, h, 10);
    q.TargetSize = q.Size;
    q.Color = Vec3(255, 255, 255);
    q.TargetColor = Vec3(0, 0, 0);
    q.TextureId = texture;
}

void TGFX::Explosion(const Vec3& p, int size, bool withFlash) {
    Random& r = form_.Rng;
    const Vec3 c(p.x + 50, p.y, p.z);
    // For size 20, s is 30 and s15 is 2. For size 2, s is 3 and s15 rounds to 0, which makes every
    // life scaled by s15 zero.
    const int s = RoundEven(1.5 * size);
    const int s15 = RoundEven(s / 15.0);
    auto& engine = *form_.Engine->Actors->ParticleEngine;
    const auto& img = form_.Images;
    if (withFlash) {
        const int i = engine.AddParticle();
        auto& q = engine.Particles[i];
        q.Pos = c;
        // For s = 30 the glow lasts 180 and grows from 6 to 120 units across.
        q.Life = static_cast<float>(6 * s);
        q.Size = Vec3(0.2f * s, 0.2f * s, 0);
        q.TargetSize = Vec3(4.0f * s, 4.0f * s, 0);
        q.Color = Vec3(255, 255, 255);
        q.TargetColor = Vec3(0, 0, 0);
        q.TextureId = img.EyeBlue;
    }
    const int detail = form_.Detail;
    if (detail == 2)
        Flash(c, Vec3(0, 0, 0), img.Flare, RoundEven(4.0 * s), (60 + r.Next(30)) * s15, 255,
              r.Next(50), 0, 0, 0, 0);
    // Detail 0, 1 and 2 give 1, 4 and 7 clusters. Each cluster adds one Explosion flash and one
    // Fire flash around a jittered point.
    for (int n = 0; n < 3 * detail + 1; ++n) {
        Vec3 q = c;
        q.x += static_cast<float>(r.Next(50) - 25);
        q.y += static_cast<float>(r.Next(50) - 25);
        q.z += static_cast<float>(r.Next(50) - 25);
        const float angle = static_cast<float>(r.Next(360)) / 1000.0f;
        // For a draw of 25 and s = 30, the size is (25+25)*30/100 = 15.
        const int size1 = RoundEven((25 + r.Next(50)) * s / 100.0);
        Flash(q, Vec3(0, angle, 0), img.Explosion, size1, (10 + r.Next(30)) * s15, 255, 255, 255,
              0, 0, 0);
        const int size2 = RoundEven((25 + r.Next(50)) * s / 100.0);
        Flash(q, Vec3(0, 0, 0), img.Fire, size2, (50 + r.Next(50)) * s15, 255, 255, 255, 0, 0, 0);
    }
    if (detail == 2)
        for (int n = 0; n < s / 4 + 1; ++n) EffectParticle(c, Vec3(0, 0, 0), img.Flare, 7, false);
}

void TGFX::EffectParticle(const Vec3& p, const Vec3& a, int texture, int kind, bool forced) {
    Random& r = form_.Rng;
    // A forced particle skips the detail filter. Without it, detail 0 drops the particle and
    // detail 1 drops it when Next(2) returns 0.
    if (!forced) {
        if (form_.Detail == 0) return;
        if (form_.Detail == 1 && r.Next(2) == 0) return;
    }
    auto& engine = *form_.Engine->Actors->ParticleEngine;
    const int i = engine.AddParticle();
    auto& q = engine.Particles[i];
    q.Pos = p;
    q.Color = Vec3(255, 255, 255);
    q.TargetColor = Vec3(0, 0, 0);
    q.TextureId = texture;
    // Kinds with no case keep these defaults: life 100, a 100-unit cube, and a fade from white to
    // black.
    q.Life = 100;
    q.Size = Vec3(100, 100, 100);
    // Both helpers change q in place through the captured reference. drift's divisor sets the
    // speed, so a divisor of 200 moves half as fast as 100 for the same draws.
    auto jitter = [&] {
        q.Pos.x += static_cast<float>(r.Next(50) - 25);
        q.Pos.y += static_cast<float>(r.Next(50) - 25);
        q.Pos.z += static_cast<float>(r.Next(50) - 25);
    };
    auto drift = [&](float div) {
        const float x = static_cast<float>(r.Next(100) - 50) / div;
        const float y = static_cast<float>(r.Next(100) - 50) / div;
        const float z = static_cast<float>(r.Next(100) - 50) / div;
        q.Velocity = Vec3(x, y, z);
    };
    switch (kind) {
        case 0:
        case 5: {
            jitter();
            q.Life = static_cast<float>(kind == 0 ? 100 + r.Next(100) : 200 + r.Next(300));
            const float s = static_cast<float>(25 + r.Next(50));
            q.Size = Vec3(s, s, s);
            break;
        }
        case 1: q.Size = Vec3(125, 125, 125); break;
        case 2:
            q.Life = 400;
            q.Color = Vec3(255, 0, 0);
            q.Size = Vec3(300, 300, 300);
            break;
        case 3: {
            // Only y and z are moved, to 60 units along the angle. x stays at p.x.
            q.Pos.y = p.y + 60 * std::cos(a.y);
            q.Pos.z = p.z + 60 * std::sin(a.y);
            q.Rot = Vec3(0, 0, a.y);
            // A life of 1 makes this a single short flash; kinds 100 and 101 use the same.
            q.Life = 1;
            q.TargetColor = Vec3(255, 255, 255);
            const float s = static_cast<float>(75 + r.Next(125));
            q.Size = Vec3(s, s, 100);
            break;
        }
        case 4: {
            q.Pos.y = p.y + 40 * std::cos(a.y);
            q.Pos.z = p.z + 40 * std::sin(a.y);
            const float s1 = static_cast<float>(r.Next(20) - 10) / 200.0f;
            const float s2 = static_cast<float>(r.Next(20) - 10) / 200.0f;
            q.Velocity = Vec3(0, std::cos(a.y + s1), std::sin(a.y + s2));
            q.Life = static_cast<float>(100 + r.Next(50));
            q.Rot = Vec3(0, 0, a.y);
            q.Size = Vec3(10, static_cast<float>(20 * (2 + r.Next(2))), 10);
            q.TargetSize = q.Size;
            break;
        }
        case 7:
            q.Life = static_cast<float>(500 + r.Next(1500));
            q.Color = Vec3(255, static_cast<float>(r.Next(150)), 0);
            q.Size = q.TargetSize = Vec3(10, 20, 0);
            drift(100.0f);
            break;
        case 8:
            q.Life = static_cast<float>(500 + r.Next(1000));
            q.Color = Vec3(0, static_cast<float>(r.Next(150)), 255);
            q.Size = Vec3(40, 40, 0);
            drift(200.0f);
            break;
        case 9: {
            q.Life = 5000;
            q.Color = Vec3(0, 0, 0);
            q.TargetColor = Vec3(256, 256, 256);
            const float s = static_cast<float>(10 + r.Next(25));
            q.Size = q.TargetSize = Vec3(s, s, 0);
            q.Velocity = Vec3(1, 0, 0);
            break;
        }
        case 100:
            q.Life = 1;
            q.Size = Vec3(8, 30, 0);
            q.Rot = Vec3(0, 0, a.y);
            break;
        case 101:
            q.Life = 1;
            q.Size = Vec3(4, 60, 0);
            q.Rot = Vec3(0, 0, a.y);
            break;
        case 102:
            q.Life = 200;
            q.Size = q.TargetSize = Vec3(8, 1024, 0);
            q.Rot = Vec3(0, 0, a.y);
            break;
        default: break;
    }
}

void TGFX::Flash(const Vec3& p, const Vec3& a, int texture, int size, int life, int r, int g, int b,
                 int tr, int tg, int tb) {
    // The flash does not move. Its velocity stays zero.
    Particle(p, Vec3(0, 0, 0), texture, size, life, r, g, b, tr, tg, tb);
    auto& q = form_.Engine->Actors->ParticleEngine->Particles.back();
    const float s = static_cast<float>(size);
    q.Rot = a;
    // Depth takes the full size, and all three target axes take half of it, so a size-40 flash
    // shrinks toward 20.
    q.Size.z = s;
    q.TargetSize = Vec3(s / 2, s / 2, s / 2);
}

void TGFX::Particle(const Vec3& p, const Vec3& velocity, int texture, int size, int life, int r,
                    int g, int b, int tr, int tg, int tb) {
    auto& engine = *form_.Engine->Actors->ParticleEngine;
    const int i = engine.AddParticle();
    auto& q = engine.Particles[i];
    q.Pos = p;
    q.Velocity = velocity;
    q.Color = Vec3(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
    q.TargetColor = Vec3(static_cast<float>(tr), static_cast<float>(tg), static_cast<float>(tb));
    q.Life = static_cast<float>(life);
    const float s = static_cast<float>(size);
    // The depth is 0, so the particle starts flat.
    q.Size = Vec3(s, s, 0);
    q.TextureId = texture;
}

}  // namespace dl2
