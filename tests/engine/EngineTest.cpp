/*
 * These tests drive the engine over a RecordingSurface. Each builds an EngineFixture: a temporary
 * data folder, a recording surface, a memory log and a seeded Random. They then inspect log lines,
 * recorded device calls and state, and the world, texture and actor objects after creation,
 * rendering, mode changes, level loading and unloading, and one full frame. Project and Multiply
 * apply the row-vector matrices so tests can check where points land on screen.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/Models.h"
#include "engine/Textures.h"
#include "engine/V3DActors.h"
#include "engine/World.h"
#include "platform/RecordingDevice.h"
#include "tests/engine/DrawLog.h"
#include "tests/engine/PictureFiles.h"
#include "tests/engine/TempFolder.h"

namespace dl2 {
namespace {

struct EngineFixture {
    explicit EngineFixture(bool verbose = true) {
        // Set before the engine exists, because creation itself logs fewer lines when verbose is
        // off.
        log.verbose = verbose;
        engine = std::make_unique<TVorak3D_ENGINE>(surface, folder.path, log, random);
    }
    test::TempFolder folder;
    RecordingSurface surface;
    MemoryLog log;
    Random random{3};
    // Declared last, so it is destroyed first, while the surface and log it was built with still
    // exist.
    std::unique_ptr<TVorak3D_ENGINE> engine;
    RecordingDevice& dev() { return surface.device; }
};

struct Clip {
    float x, y, w;
};
// Multiplies the point as a row vector by the matrix, keeping x, y and w; z is not needed for
// these sign and edge checks.
Clip Project(const D3DMatrix& m, const Vec3& p) {
    return {p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41,
            p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42,
            p.x * m._14 + p.y * m._24 + p.z * m._34 + m._44};
}
// A row-major product a × b. With row vectors, Multiply(view, proj) applies view first, then proj.
D3DMatrix Multiply(const D3DMatrix& a, const D3DMatrix& b) {
    D3DMatrix r;
    const float* x = a.data();
    const float* y = b.data();
    float* o = r.data();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += x[i * 4 + k] * y[k * 4 + j];
            o[i * 4 + j] = s;
        }
    return r;
}

TEST(Engine, CreationLogsAndHooksTheSurface) {
    EngineFixture f;
    EXPECT_EQ(f.log.lines, (std::vector<std::string>{"Engine object created MainForm.DXDraw",
                                                     "Initializing Vorak3D", "   Version : V 0.3 BETA",
                                                     "TDXImageList created"}));
    EngineFixture quiet(false);
    EXPECT_EQ(quiet.log.lines,
              (std::vector<std::string>{"Initializing Vorak3D", "   Version : V 0.3 BETA"}));
    EXPECT_EQ(f.engine->CameraPos, Vec3(0, 0, 10));
    EXPECT_EQ(f.engine->RenderMode, 0);
    EXPECT_EQ(f.engine->Textures->Current, -1);

    f.surface.Initialize();
    // Initialize records exactly three device calls and sets the viewport, material and ambient
    // state shown below.
    ASSERT_EQ(f.dev().calls.size(), 3u);
    const D3DViewport& vp = f.dev().viewport;
    EXPECT_EQ(vp.Width, 684u);
    EXPECT_EQ(vp.Height, 556u);
    EXPECT_EQ(vp.MinZ, 0.0f);
    EXPECT_EQ(vp.MaxZ, 1.0f);
    EXPECT_EQ(f.dev().material.diffuse.r, 1.0f);
    EXPECT_EQ(f.dev().material.ambient.a, 0.0f);
    EXPECT_EQ(f.dev().material.specular.g, 0.0f);
    EXPECT_EQ(f.dev().GetRenderState(D3DRS_AMBIENT), 0xFFFFFFFFu);

    // Once the engine is gone the surface no longer calls into it.
    f.engine.reset();
    f.surface.Initialize();
    // After the reset, Initialize adds no calls, so the count stays at 3.
    EXPECT_EQ(f.dev().calls.size(), 3u);
}

TEST(Engine, CameraLooksDownMinusXWithYDownAndZLeft) {
    EngineFixture f;
    f.engine->CameraPos = Vec3(500, 0, 0);
    f.dev().ClearRecord();
    f.engine->Render(16);
    // An empty frame sets both transforms, unbinds the last frame's texture and draws nothing.
    EXPECT_EQ(f.dev().Count(DeviceOp::SetTransform), 2u);
    EXPECT_EQ(f.dev().Count(DeviceOp::DrawPrimitive), 0u);
    EXPECT_EQ(f.dev().Count(DeviceOp::SetTexture), 1u);
    EXPECT_EQ(f.dev().textures[0], 0u);
    EXPECT_EQ(f.dev().Count(DeviceOp::SetLight), 0u);

    const D3DMatrix& view = f.dev().transforms[D3DTS_VIEW];
    const D3DMatrix& proj = f.dev().transforms[D3DTS_PROJECTION];
    EXPECT_EQ(proj._11, 2.0f);
    EXPECT_EQ(proj._22, 2.0f);
    EXPECT_EQ(proj._33, 2.0f);
    // _34 = 2 with _44 = 0 makes w equal twice the view depth, matching the x and y scale of 2, so
    // x/w works out to x/z.
    EXPECT_EQ(proj._34, 2.0f);
    EXPECT_NEAR(proj._43, -1.0001f, 1e-6);
    EXPECT_EQ(proj._44, 0.0f);
    const D3DMatrix vp = Multiply(view, proj);
    struct Case {
        Vec3 point;
        int xSign, ySign;  // of the normalised device position; +y is up the screen
    } cases[] = {
        {{490, 0, 0}, 0, 0},
        {{0, 0, 0}, 0, 0},
        {{0, 100, 0}, 0, -1},
        {{0, 0, 100}, -1, 0},
        {{0, -100, -100}, 1, 1},
    };
    for (const auto& c : cases) {
        Clip p = Project(vp, c.point);
        ASSERT_GT(p.w, 0);
        // Values within 1e-4 of zero count as 0, so points on an axis are not pushed to either
        // side by rounding.
        auto sign = [](float v) { return v > 1e-4f ? 1 : v < -1e-4f ? -1 : 0; };
        EXPECT_EQ(sign(p.x / p.w), c.xSign) << c.point.x << "," << c.point.y << "," << c.point.z;
        EXPECT_EQ(sign(p.y / p.w), c.ySign) << c.point.x << "," << c.point.y << "," << c.point.z;
    }
    // A 90 degree view: a point 500 away and 500 aside sits on the edge.
    Clip edge = Project(vp, Vec3(0, 0, -500));
    EXPECT_NEAR(edge.x / edge.w, 1.0f, 1e-4);
}

TEST(Engine, RenderModes) {
    EngineFixture f;
    struct Step {
        int mode;
        int stored;
        uint32_t fill;
    } steps[] = {{2, 2, D3DFILL_WIREFRAME}, {7, 0, D3DFILL_WIREFRAME}, {-1, 0, D3DFILL_WIREFRAME},
                 {1, 1, D3DFILL_SOLID},     {3, 3, D3DFILL_SOLID},     {0, 0, D3DFILL_SOLID}};
    // An out-of-range mode (7 or -1) stores 0 but leaves the fill mode as the last valid mode set
    // it.
    for (const auto& s : steps) {
        f.engine->SetRenderMode(s.mode);
        EXPECT_EQ(f.engine->RenderMode, s.stored) << s.mode;
        EXPECT_EQ(f.dev().GetRenderState(D3DRS_FILLMODE), s.fill) << s.mode;
    }
}

TEST(Engine, LoadLevelResolvesTexturesAndKeepsWhatWasThere) {
    EngineFixture f;
    f.folder.Write("Textures/Floor.jpg", test::SolidJpeg(2, 2, 9, 9, 9));
    f.folder.Write("Textures/Rock.jpg", test::SolidJpeg(2, 2, 9, 9, 9));
    f.folder.Write("Objects/Rock.mesh",
                   "{?OBJECT\nobject=Rock\nvector=(0,0,0);(100000,0,0);\n"
                   "polygon=texture=\\Textures\\Floor.jpg;V0(0,0);V1(0,0);\nEND}\n");
    const std::string map = f.folder.Write(
        "Maps/Level.map",
        "{?WORLD\nobject=Floor\nvector=(0,0,0);\npolygon=texture=\\Textures\\Floor.jpg;V0(0,0);\n"
        "polygon=texture=\\Textures\\Gone.jpg;V0(0,0);\n"
        "mesh=\\Objects\\Rock.mesh;texture=\\Textures\\Rock.jpg;Scale(100000,100000,100000);"
        "Rotation(0,0,0);Pos(0,0,0);\nEND}\n");
    f.log.lines.clear();
    // A full name with other letter case and backslashes still resolves, and the log reports the
    // name as given.
    const std::string name = f.folder.path + "\\MAPS\\level.map";
    f.engine->LoadLevel(name);
    auto& world = *f.engine->World;
    ASSERT_EQ(world.Count(), 2);
    EXPECT_EQ(world.Objects[0].Polygons[0].TextureId, f.engine->Textures->FindTexture("\\Textures\\Floor.jpg"));
    // A polygon whose texture file is missing gets the id -999.
    EXPECT_EQ(world.Objects[0].Polygons[1].TextureId, -999);
    const int rock = f.engine->Textures->FindTexture("\\Textures\\Rock.jpg");
    EXPECT_GE(rock, 0);
    EXPECT_EQ(world.Objects[1].Polygons[0].TextureId, rock);  // an instance wears its own texture
    EXPECT_EQ(f.log.lines.back(), "Level loaded: " + name);

    f.engine->LoadLevel(map);
    // Loading a second map adds its two objects to the two already there, rather than replacing
    // them.
    EXPECT_EQ(world.Count(), 4);

    f.log.lines.clear();
    f.engine->LoadLevel(f.folder.path + "\\Maps\\Nope.map");
    EXPECT_EQ(f.log.lines, (std::vector<std::string>{"Unable to find map: " + f.folder.path +
                                                     "\\Maps\\Nope.map"}));
    // A missing map logs one line and leaves the world's four objects as they were.
    EXPECT_EQ(world.Count(), 4);
}

TEST(Engine, UnloadLevelEmptiesEverything) {
    EngineFixture f;
    f.folder.Write("T.jpg", test::SolidJpeg(2, 2, 9, 9, 9));
    f.engine->World->AddObject();
    f.engine->Textures->LoadTexture(f.folder.path, "\\T.jpg");
    f.engine->Actors->ParticleEngine->AddParticle();
    auto& lights = *f.engine->Actors->Lights;
    // The lights are added before unloading so that the check below can see them disabled and
    // their slots freed.
    lights.AddLight(1, 255, 19000, 0, 0, Vec3(50, 0, 800), Vec3(), f.surface);
    lights.AddLight(1, 0, 19000, 255, 0, Vec3(50, 0, -800), Vec3(), f.surface);
    f.engine->UnloadLevel();
    EXPECT_EQ(f.engine->World->Count(), 0);
    EXPECT_EQ(f.engine->Textures->Count(), 0);
    EXPECT_TRUE(f.engine->Actors->ParticleEngine->Particles.empty());
    EXPECT_TRUE(f.dev().enabledLights.empty());
    for (const auto& s : lights.Slots) EXPECT_EQ(s.Id, -1);
    // After unloading, the next light gets slot 0 again.
    EXPECT_EQ(lights.AddLight(1, 1, 1, 1, 1, Vec3(), Vec3(), f.surface), 0);
}

TEST(Engine, FrameOrderWithParticles) {
    EngineFixture f;
    f.folder.Write("P.jpg", test::SolidJpeg(2, 2, 9, 9, 9));
    const int tex = f.engine->Textures->LoadTexture(f.folder.path, "\\P.jpg");
    auto& pe = *f.engine->Actors->ParticleEngine;
    // Two camera-facing particles share one texture and start with Life 100.
    for (int i = 0; i < 2; ++i) {
        int p = pe.AddParticle();
        pe.Particles[size_t(p)].TextureId = tex;
        pe.Particles[size_t(p)].Life = 100;
        pe.Particles[size_t(p)].FaceCamera = true;
    }
    f.engine->Actors->Lights->AddLight(1, 255, 100, 255, 255, Vec3(), Vec3(), f.surface);
    f.engine->CameraPos = Vec3(500, 0, 0);
    f.dev().ClearRecord();
    f.engine->ClearFrame();
    f.engine->BeginScene();
    f.engine->Render(10);
    f.engine->EndScene();
    f.engine->Flip();
    const auto& calls = f.dev().lastFrame;
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().op, DeviceOp::Clear);
    EXPECT_EQ(calls.front().e, uint32_t(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER));
    EXPECT_EQ(calls.front().c, 684u);
    EXPECT_EQ(calls.front().z, 1.0f);
    EXPECT_EQ(calls[1].op, DeviceOp::BeginScene);
    EXPECT_EQ(calls.back().op, DeviceOp::EndScene);
    // Flip moves the frame's calls into lastFrame and leaves calls empty.
    EXPECT_TRUE(f.dev().calls.empty());
    auto draws = test::Draws(calls);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].call->b, uint32_t(FVF_MODEL));
    EXPECT_EQ(draws[0].texture, f.engine->Textures->TextureList[size_t(tex)]);
    // The texture is bound once for both particles (after the frame's first unbinding), and the
    // light is off while they draw.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const DeviceCall& c) { return c.op == DeviceOp::SetTexture && c.b != 0; }),
              1);
    // The light is enabled again once the frame ends, yet it was switched off before each particle
    // draw.
    EXPECT_TRUE(f.dev().enabledLights.count(0));
    bool offDuringDraw = false;
    for (const auto& c : calls) {
        if (c.op == DeviceOp::LightEnable && c.b == 0) offDuringDraw = true;
        if (c.op == DeviceOp::DrawPrimitive) {
            EXPECT_TRUE(offDuringDraw);
        }
    }
    // Render(10) takes 10 off each particle's Life, so 100 becomes 90.
    EXPECT_FLOAT_EQ(pe.Particles[0].Life, 90);
}

}  // namespace
}  // namespace dl2
