/*
 * TGFX keeps a reference to the main form and offers calls that spawn particle effects (engine
 * flames, single particles, explosions, flashes) from a position, a second vector, a texture
 * number and size, life and colour arguments. Two static helpers scale a cosine or sine.
 */
#pragma once
// Particle recipes: flames, trails, explosions, glows.
#include <cmath>

#include "platform/D3DTypes.h"

namespace dl2 {

class TMainForm;

class TGFX {
public:
    explicit TGFX(TMainForm& form) : form_(form) {}
    void EngineFlame(const Vec3& p, const Vec3& a, int texture, int size, int offset);
    void EffectParticle(const Vec3& p, const Vec3& a, int texture, int kind, bool forced);
    void Explosion(const Vec3& p, int size, bool withFlash);
    // One particle with its own motion (shield glows).
    void Particle(const Vec3& p, const Vec3& velocity, int texture, int size, int life, int r,
                  int g, int b, int tr, int tg, int tb);
    void Flash(const Vec3& p, const Vec3& a, int texture, int size, int life, int r, int g, int b,
               int tr, int tg, int tb);
    // std::cos and std::sin take radians, so CosScaled(0, 5) gives 5 and SinScaled(0, 5) gives 0.
    static float CosScaled(float angle, float length) { return length * std::cos(angle); }
    static float SinScaled(float angle, float length) { return length * std::sin(angle); }

private:
    TMainForm& form_;
};

}  // namespace dl2
