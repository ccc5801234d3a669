// Every enabled light lights, and a polygon without a texture never inherits the last frame's.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/Particles.h"
#include "engine/Textures.h"
#include "engine/V3DActors.h"
#include "engine/World.h"
#include "platform/RecordingDevice.h"
#include "tests/engine/PictureFiles.h"
#include "tests/engine/TempFolder.h"
#include "tests/gl/GLTestSupport.h"

namespace dl2 {
namespace {

using namespace gltest;

// One particle with the texture, one untextured world triangle in front of the camera.
void BuildScene(TVorak3D_ENGINE& engine, const std::string& folder) {
    const int tex = engine.Textures->LoadTexture(folder, "\\Red.jpg");
    auto& pe = *engine.Actors->ParticleEngine;
    const int p = pe.AddParticle();
    pe.Particles[size_t(p)].TextureId = tex;
    pe.Particles[size_t(p)].Life = 1e9f;
    pe.Particles[size_t(p)].Pos = Vec3(0, 400, 400);
    pe.Particles[size_t(p)].Size = Vec3(20, 20, 20);
    TVorak3D_World& world = *engine.World;
    const int o = world.AddObject();
    for (const Vec3& v : {Vec3(0, 0, 0), OnPlane(-100, 100), OnPlane(100, 100), OnPlane(-100, -100),
                          OnPlane(100, -100)}) {
        const int k = world.AddVertex(o);
        world.Objects[size_t(o)].Vertices[size_t(k)] = v;
    }
    const int poly = world.AddPolygon(o);
    for (int k = 1; k <= 4; ++k)
        TVorak3D_World::AddVertexRef(world.Objects[size_t(o)].Polygons[size_t(poly)], k, 0, 0);
    world.Objects[size_t(o)].Polygons[size_t(poly)].Cull = D3DCULL_NONE;
    world.Objects[size_t(o)].Polygons[size_t(poly)].TextureId = TEXTURE_MISSING;
    engine.SetAmbientColor(255, 255, 255);
    engine.CameraPos = Vec3(500, 0, 0);
}

void RenderFrame(TVorak3D_ENGINE& engine) {
    engine.ClearFrame();
    engine.BeginScene();
    engine.Render(1);
    engine.EndScene();
    engine.Flip();
}

TEST(TextureState, AFrameStartsWithNoTextureBound) {
    test::TempFolder folder;
    folder.Write("Red.jpg", test::SolidJpeg(4, 4, 255, 0, 0));
    RecordingSurface surface;
    MemoryLog log;
    Random random{1};
    TVorak3D_ENGINE engine(surface, folder.path, log, random);
    BuildScene(engine, folder.path);
    RenderFrame(engine);  // ends with the particle's texture bound
    ASSERT_NE(surface.device.textures[0], 0u);
    surface.device.keepHistory = true;
    surface.device.ClearRecord();
    RenderFrame(engine);
    // Replay the frame from the binding the last one left.
    TextureHandle bound = engine.Textures->TextureList[0];
    bool sawWorld = false;
    for (const DeviceCall& c : surface.device.calls) {
        if (c.op == DeviceOp::SetTexture && c.a == 0) bound = c.b;
        if (c.op == DeviceOp::DrawPrimitive && c.b == uint32_t(FVF_WORLD)) {
            EXPECT_EQ(bound, 0u) << "the untextured polygon is drawn with the particle's texture";
            sawWorld = true;
        }
    }
    EXPECT_TRUE(sawWorld);
}

class GLHardnessTest : public GLSceneTest {};

TEST_F(GLHardnessTest, UntexturedPolygonDoesNotTakeTheLastFramesTexture) {
    test::TempFolder folder;
    folder.Write("Red.jpg", test::SolidJpeg(4, 4, 255, 0, 0));
    MemoryLog log;
    Random random{1};
    TVorak3D_ENGINE engine(*surface_, folder.path, log, random);
    surface_->Initialize();
    BuildScene(engine, folder.path);
    Device().SetRenderState(D3DRS_LIGHTING, 0);  // white where nothing modulates it
    RenderFrame(engine);
    RenderFrame(engine);
    Frame f;
    ASSERT_TRUE(surface_->ReadLastFrame(f.rgba, f.width, f.height));
    EXPECT_TRUE(Near(f.At(kWidth / 2, kHeight / 2), Rgb{255, 255, 255}, 3))
        << f.At(kWidth / 2, kHeight / 2);
    surface_->SaveScreenshot(PicturePath("untextured_after_particle"));
}

TEST_F(GLHardnessTest, EveryEnabledLightLights) {
    // A row of squares, each lit only by its own light of short range; ambient black. The lights
    // sit in slots spread over all 101, as the game's projectile lights do.
    const int kLights = 16;
    const uint32_t slots[kLights] = {1, 2, 3, 4, 10, 20, 30, 40, 50, 60, 70, 80, 90, 98, 99, 100};
    BeginFrame();
    Device().SetRenderState(D3DRS_LIGHTING, 1);
    Device().SetRenderState(D3DRS_AMBIENT, 0);
    for (int i = 0; i < kLights; ++i) {
        const float sx = -450 + 60.0f * float(i);
        D3DLight light;
        light.type = D3DLIGHT_POINT;
        light.diffuse = {1, 1, 1, 0};
        light.position = OnPlane(sx, 0, 5);
        light.range = 30;
        light.attenuation0 = 1;
        Device().SetLight(slots[i], light);
        Device().LightEnable(slots[i], true);
        Draw(Square(sx, 0, 10));
    }
    Frame f = Present("all_lights");
    for (int i = 0; i < kLights; ++i) {
        const float sx = -450 + 60.0f * float(i);
        EXPECT_TRUE(Near(f.At(PixelX(sx), PixelY(0)), Rgb{255, 255, 255}, 3))
            << "light in slot " << slots[i] << ": " << f.At(PixelX(sx), PixelY(0));
    }
    // Nothing between the squares, and a light switched off stops lighting.
    EXPECT_FALSE(f.Lit(PixelX(-420), PixelY(0)));
    for (uint32_t s : slots) Device().LightEnable(s, false);
    BeginFrame();
    Draw(Square(-450, 0, 10));
    Frame dark = Present();
    EXPECT_FALSE(dark.Lit(PixelX(-450), PixelY(0)));
}

TEST_F(GLHardnessTest, ALightReachingOnlyACornerOfAMovedObjectLightsThatCorner) {
    // A square modelled at the origin and moved by its world matrix; a short light just beyond
    // its top-right corner. Another square elsewhere has a light of its own. Each light reaches
    // one object, and each object is lit by its light alone.
    BeginFrame();
    Device().SetRenderState(D3DRS_LIGHTING, 1);
    Device().SetRenderState(D3DRS_AMBIENT, 0);
    D3DLight corner;
    corner.type = D3DLIGHT_POINT;
    corner.diffuse = {1, 1, 1, 0};
    corner.position = OnPlane(250, -50);
    corner.range = 20;  // 14 from the corner, 80 and more from the others
    corner.attenuation0 = 1;
    D3DLight other = corner;
    other.position = OnPlane(-200, 0, 5);
    other.range = 60;
    Device().SetLight(7, corner);
    Device().LightEnable(7, true);
    Device().SetLight(64, other);
    Device().LightEnable(64, true);
    D3DMatrix moved = D3DMatrix::Identity();
    const Vec3 to = OnPlane(200, 0);
    moved._41 = to.x, moved._42 = to.y, moved._43 = to.z;
    Device().SetTransform(D3DTS_WORLD, moved);
    Draw(Square(0, 0, 40));
    Device().SetTransform(D3DTS_WORLD, D3DMatrix::Identity());
    Draw(Square(-200, 0, 40));
    Frame f = Present("corner_light");
    auto brightness = [&](float sx, float sy) {
        const Rgb c = f.At(PixelX(sx), PixelY(sy));
        return c.r + c.g + c.b;
    };
    EXPECT_GT(brightness(236, -36), 3 * 150) << "the corner the light reaches";
    EXPECT_LT(brightness(164, 36), 3 * 20) << "the corner it does not";
    EXPECT_GT(brightness(-200, 0), 3 * 200) << "the other square, lit by its own light";
    for (uint32_t slot : {7u, 64u}) Device().LightEnable(slot, false);
}

}  // namespace
}  // namespace dl2
