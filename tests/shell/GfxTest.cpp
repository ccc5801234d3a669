// Particle recipes: how many particles each adds and how they end.
#include <gtest/gtest.h>

#include "engine/Particles.h"
#include "engine/V3DActors.h"
#include "game/effects/GFX.h"
#include "tests/shell/ShellFixture.h"

namespace dl2::shelltest {
namespace {

TEST(Gfx, ParticleCountsByDetail) {
    TempFolder dir;
    ShellGame game(dir.Path());
    auto& particles = game.form.Engine->Actors->ParticleEngine->Particles;
    // Clearing first makes each count cover only the particles that one recipe added, at the
    // detail level set before it runs.
    auto count = [&](int detail, auto recipe) {
        particles.clear();
        game.form.Detail = detail;
        recipe();
        return particles.size();
    };
    TGFX& gfx = *game.form.GFX;
    EXPECT_EQ(count(0, [&] { gfx.Explosion(Vec3(), 60, false); }), 2u);
    EXPECT_EQ(count(2, [&] { gfx.Explosion(Vec3(), 60, true); }), 39u);
    // At detail 0 EffectParticle adds a particle only when its last flag is set; at detail 2 it
    // adds one without it.
    EXPECT_EQ(count(0, [&] { gfx.EffectParticle(Vec3(), Vec3(), 1, 6, false); }), 0u);
    EXPECT_EQ(count(0, [&] { gfx.EffectParticle(Vec3(), Vec3(), 1, 6, true); }), 1u);
    EXPECT_EQ(count(2, [&] { gfx.EffectParticle(Vec3(), Vec3(), 1, 6, false); }), 1u);
    const auto& plain = particles.back();
    EXPECT_EQ(plain.Size, Vec3(100, 100, 100));
    EXPECT_FLOAT_EQ(plain.Life, 100);

    particles.clear();
    gfx.Flash(Vec3(1, 2, 3), Vec3(0, 1, 0), 4, 30, 10, 255, 255, 255, 0, 0, 0);
    ASSERT_EQ(particles.size(), 1u);
    // One 5 ms update shrinks the flash but leaves its rotation and position as given.
    game.form.Engine->Actors->ParticleEngine->Update(5);
    EXPECT_FLOAT_EQ(particles[0].Size.x, 22.5f);  // half way to half size
    EXPECT_EQ(particles[0].Rot, Vec3(0, 1, 0));
    EXPECT_EQ(particles[0].Pos, Vec3(1, 2, 3));
}

}  // namespace
}  // namespace dl2::shelltest
