/*
 * Unit tests for the particle engine and the light slots, driven through a recording surface whose
 * device keeps every render state, light and draw call for inspection. The particle tests step the
 * engine with Update and check life countdown, colour and size moving toward their targets,
 * motion, and removal of expired particles. The drawing test brackets draws with BeginDraw and
 * EndDraw to check which device state each particle sets and which is put back afterwards. The
 * light tests cover slot reuse, the device light that AddLight builds, and that ids held by no
 * slot cause no device calls.
 */
#include <gtest/gtest.h>

#include "engine/Lights.h"
#include "engine/Particles.h"
#include "platform/RecordingDevice.h"
#include "tests/engine/DrawLog.h"

namespace dl2 {
namespace {

constexpr float kPi = 3.1415927f;

TEST(Particles, LifeColourAndSizeArriveTogether) {
    TVorak3D_ParticleEngine pe;
    int i = pe.AddParticle();
    // A fresh particle starts with blend mode 0.
    EXPECT_EQ(pe.Particles[size_t(i)].Blend, 0);
    auto& p = pe.Particles[size_t(i)];
    p.Life = 10;
    p.Color = Vec3(100, 0, 0);
    p.TargetColor = Vec3(200, 0, 0);
    p.Size = Vec3(10, 10, 5);
    p.TargetSize = Vec3(0, 20, 99);
    p.Velocity = Vec3(1, 0, 0);
    p.Accel = Vec3(1, 0, 0);
    // Worked numbers: Life 10 over a step of 4 is 40 %, so Color.x 100→200 gives 140, Size.x 10→0
    // gives 6 and Size.y 10→20 gives 14. Size.z is expected to stay 5 even though its target is
    // 99.
    pe.Update(4);  // f = 2.5: 40 % of the way
    ASSERT_EQ(pe.Particles.size(), 1u);
    EXPECT_FLOAT_EQ(pe.Particles[0].Color.x, 140);
    EXPECT_FLOAT_EQ(pe.Particles[0].Size.x, 6);
    EXPECT_FLOAT_EQ(pe.Particles[0].Size.y, 14);
    EXPECT_FLOAT_EQ(pe.Particles[0].Size.z, 5);
    EXPECT_FLOAT_EQ(pe.Particles[0].Life, 6);
    EXPECT_FLOAT_EQ(pe.Particles[0].Pos.x, 4);       // with the velocity before this update
    // Velocity grows by Accel times the step only after the position has moved: 1 + 1*4 = 5.
    EXPECT_FLOAT_EQ(pe.Particles[0].Velocity.x, 5);
    pe.Update(4);
    EXPECT_FLOAT_EQ(pe.Particles[0].Life, 2);
    // Life 2 minus 4 drops below zero, so this update removes the particle.
    pe.Update(4);
    EXPECT_TRUE(pe.Particles.empty());
}

TEST(Particles, ZeroTimesChangeNothingAndAZeroLifeStaysFinite) {
    TVorak3D_ParticleEngine pe;
    pe.AddParticle();
    auto& p = pe.Particles[0];
    p.Color = Vec3(1, 2, 3);
    p.TargetColor = Vec3(9, 9, 9);
    p.Velocity = Vec3(1, 1, 1);
    p.RotSpeed = Vec3(1, 1, 1);
    // A zero step leaves colour and position as they were, even with velocity and spin set.
    pe.Update(0);
    ASSERT_EQ(pe.Particles.size(), 1u);
    EXPECT_EQ(pe.Particles[0].Color, Vec3(1, 2, 3));
    EXPECT_EQ(pe.Particles[0].Pos, Vec3(0, 0, 0));
    pe.Update(5);  // Life 0 goes below zero: removed, without dividing by zero on the way
    EXPECT_TRUE(pe.Particles.empty());
}

TEST(Particles, DeleteKeepsOrder) {
    TVorak3D_ParticleEngine pe;
    for (int i = 0; i < 3; ++i) pe.Particles[size_t(pe.AddParticle())].TextureId = i;
    // Deleting index 1 shifts the later particle down rather than swapping it in from the end;
    // index 9 is out of range and deletes nothing.
    pe.DeleteParticle(1);
    pe.DeleteParticle(9);
    ASSERT_EQ(pe.Particles.size(), 2u);
    EXPECT_EQ(pe.Particles[1].TextureId, 2);
    pe.ClearParticles();
    EXPECT_TRUE(pe.Particles.empty());
}

TEST(Particles, DrawingStatesColoursAndSquares) {
    RecordingSurface s;
    TVorak3D_Lights lights;
    TVorak3D_ParticleEngine pe;
    // One light is enabled so the test can see BeginDraw turn it off and EndDraw turn it back on.
    lights.AddLight(1, 255, 100, 255, 255, Vec3(), Vec3(), s);
    for (int i = 0; i < 4; ++i) pe.AddParticle();
    // Particle 0 is reset to defaults so only the fields set below affect its draw.
    pe.Particles[0] = {};
    pe.Particles[0].Color = Vec3(300, 255, 0.5f);
    pe.Particles[0].Size = Vec3(2, 3, 0);
    pe.Particles[0].Pos = Vec3(10, 20, 30);
    pe.Particles[0].FaceCamera = true;
    pe.Particles[1].Blend = 1;
    pe.Particles[1].Rot = Vec3(kPi / 2, 0, 0);
    pe.Particles[1].Size = Vec3(2, 3, 0);
    pe.Particles[2].Blend = 2;
    pe.Particles[3].Color = Vec3(-20, 600, 1000);
    // Cull mode is set to clockwise before the record is cleared, so the test can check that
    // EndDraw brings back this value after the draws change it.
    s.device.SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    s.device.ClearRecord();

    pe.BeginDraw(s, lights);
    EXPECT_TRUE(s.device.enabledLights.empty());
    for (int i = 0; i < 4; ++i) pe.DrawParticle(s, i, Vec3(500, 0, 0), 0, 0);
    pe.EndDraw(s, lights);
    EXPECT_TRUE(s.device.enabledLights.count(0));
    EXPECT_EQ(s.device.GetRenderState(D3DRS_CULLMODE), uint32_t(D3DCULL_CW));
    EXPECT_EQ(s.device.GetRenderState(D3DRS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(s.device.GetRenderState(D3DRS_ZWRITEENABLE), 1u);

    auto draws = test::Draws(s.device.calls);
    ASSERT_EQ(draws.size(), 4u);
    // 300 shows as 212; 0.5 rounds to even
    EXPECT_EQ(draws[0].State(D3DRS_AMBIENT), 0xFFD4FF00u);
    // Blend 0 draws additively: blending on, source factor ONE, no depth writes and no culling.
    EXPECT_EQ(draws[0].State(D3DRS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(draws[0].State(D3DRS_ZWRITEENABLE), 0u);
    EXPECT_EQ(draws[0].State(D3DRS_CULLMODE), uint32_t(D3DCULL_NONE));
    EXPECT_EQ(draws[0].State(D3DRS_SRCBLEND), uint32_t(D3DBLEND_ONE));
    // Blend 1 draws opaque, with blending off and depth writes on.
    EXPECT_EQ(draws[1].State(D3DRS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(draws[1].State(D3DRS_ZWRITEENABLE), 1u);
    EXPECT_EQ(draws[2].State(D3DRS_ALPHABLENDENABLE), 0u);  // Blend 2 keeps what was there
    EXPECT_EQ(draws[2].State(D3DRS_ZWRITEENABLE), 1u);
    // channels still outside 0..255 after folding are clamped, never spilling into the next
    EXPECT_EQ(draws[3].State(D3DRS_AMBIENT), 0xFF000000u);

    // Facing the camera at yaw 0 the square lies in the y-z plane: w spans z, h spans y.
    const auto& facing = draws[0].call->modelVertices;
    ASSERT_EQ(facing.size(), 4u);
    EXPECT_EQ(draws[0].call->b, uint32_t(FVF_MODEL));
    for (const auto& v : facing) {
        EXPECT_NEAR(v.x, 10, 1e-4);
        // The corners sit the full Size away from the centre, not half of it: Size (2, 3) gives
        // corners at z 30±2 and y 20±3, a 4 by 6 square.
        EXPECT_NEAR(std::abs(v.y - 20), 3, 1e-4);
        EXPECT_NEAR(std::abs(v.z - 30), 2, 1e-4);
        EXPECT_EQ(v.nx, 10);
    }
    // Corner 1 carries the u = 1 texture coordinate and corner 2 the v = 1 coordinate.
    EXPECT_EQ(facing[1].tu, 1);
    EXPECT_EQ(facing[2].tv, 1);
    // Rot (pi/2, 0, 0) without facing the camera: the x-y plane.
    for (const auto& v : draws[1].call->modelVertices) EXPECT_NEAR(v.z, 0, 1e-4);
}

TEST(Lights, SlotsIdsAndTypes) {
    RecordingSurface s;
    TVorak3D_Lights l;
    // The first argument 1 makes a point light and 2 a directional one; the returned value is the
    // slot used, here 0 and then 1.
    EXPECT_EQ(l.AddLight(1, 255, 19000, 128, 0, Vec3(50, 0, 800), Vec3(), s), 0);
    EXPECT_EQ(l.AddLight(2, 0, 5400, 0, 255, Vec3(1, 2, 3), Vec3(0, 0, 1), s), 1);
    const D3DLight& first = s.device.lights.at(0);
    EXPECT_EQ(first.type, uint32_t(D3DLIGHT_POINT));
    EXPECT_EQ(first.diffuse.r, 255.0f);
    EXPECT_EQ(first.specular.g, 128.0f);
    EXPECT_EQ(first.range, 19000.0f);
    // Falloff is half the range: 19000 gives 9500.
    EXPECT_EQ(first.falloff, 9500.0f);
    EXPECT_EQ(first.attenuation0, 1.0f);
    EXPECT_EQ(first.attenuation2, 1.0f);
    EXPECT_EQ(first.position, Vec3(50, 0, 800));
    EXPECT_EQ(s.device.lights.at(1).type, uint32_t(D3DLIGHT_DIRECTIONAL));
    EXPECT_TRUE(s.device.enabledLights.count(1));

    l.RemoveLight(0, s);
    EXPECT_FALSE(s.device.enabledLights.count(0));
    // The slot freed by RemoveLight is the first one handed out again, before the untouched slots
    // 2 onward.
    EXPECT_EQ(l.AddLight(1, 1, 1, 1, 1, Vec3(), Vec3(), s), 0);
    for (int i = 2; i < TVorak3D_Lights::kSlots; ++i)
        EXPECT_EQ(l.AddLight(1, 1, 1, 1, 1, Vec3(), Vec3(), s), i);
    // With every slot taken, AddLight returns -1.
    EXPECT_EQ(l.AddLight(1, 1, 1, 1, 1, Vec3(), Vec3(), s), -1);
}

TEST(Lights, IdsThatNoSlotHoldsTouchNothing) {
    RecordingSurface s;
    TVorak3D_Lights l;
    l.AddLight(1, 255, 100, 0, 0, Vec3(1, 1, 1), Vec3(), s);
    s.device.ClearRecord();
    // Negative ids and ids no slot holds are ignored by every call: the device sees no call, and
    // slot 0 keeps its id and position.
    for (int id : {-1, 5, 101, -999}) {
        EXPECT_EQ(l.FindSlot(id), -1);
        l.SetLightPosition(id, Vec3(9, 9, 9), s);
        l.ApplyLight(id, false, s);
        l.RemoveLight(id, s);
    }
    EXPECT_TRUE(s.device.calls.empty());
    EXPECT_EQ(l.Slots[0].Id, 0);
    EXPECT_EQ(l.Slots[0].Light.position, Vec3(1, 1, 1));
    l.RemoveLight(0, s);
    // Moving a light after it was removed must not enable it again.
    l.SetLightPosition(0, Vec3(9, 9, 9), s);  // already removed
    EXPECT_TRUE(s.device.enabledLights.empty());
}

TEST(Lights, RemoveAllDisablesEveryDeviceLight) {
    RecordingSurface s;
    TVorak3D_Lights l;
    l.RemoveAll(s);
    // RemoveAll sends one LightEnable call for each of 101 device light indices, whether or not
    // any light was added.
    EXPECT_EQ(s.device.Count(DeviceOp::LightEnable), 101u);
    l.AddLight(1, 1, 1, 1, 1, Vec3(), Vec3(), s);
    l.AddLight(1, 1, 1, 1, 1, Vec3(), Vec3(), s);
    l.RemoveAll(s);
    EXPECT_TRUE(s.device.enabledLights.empty());
    // After RemoveAll every slot is marked unused and holds id -1.
    for (const auto& slot : l.Slots) {
        EXPECT_EQ(slot.Id, -1);
        EXPECT_FALSE(slot.InUse);
    }
}

}  // namespace
}  // namespace dl2
