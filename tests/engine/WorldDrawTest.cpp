/*
 * Checks what TVorak3D_World::Draw sends to a recording device: one triangle-strip call per
 * drawable polygon, with its render states, bound texture and vertices. DrawFixture builds a world
 * with one loaded texture and a grey ambient of 150 per channel. It adds objects whose vertex k
 * lies at (k, 0, 0) and polygons whose corner c gets texture coordinates (c/10, c/20). Its Draw
 * clears the device record, draws in the given mode and returns the recorded primitives. Each test
 * builds objects and polygons first, may set waves or call Update, then draws in modes 0 to 3 and
 * compares states per draw call.
 */
#include <gtest/gtest.h>

#include "engine/Textures.h"
#include "engine/World.h"
#include "platform/RecordingDevice.h"
#include "tests/engine/DrawLog.h"
#include "tests/engine/PictureFiles.h"
#include "tests/engine/TempFolder.h"

namespace dl2 {
namespace {

using test::Draws;

struct DrawFixture {
    DrawFixture() {
        folder.Write("T.jpg", test::SolidJpeg(2, 2, 1, 2, 3));
        // The name is looked up under folder.path, and the returned id is stored on every polygon
        // the fixture makes, so the textured modes can expect this texture's handle.
        textureId = textures.LoadTexture(folder.path, "\\T.jpg");
        // An ambient of 150 per channel is what tests read back as 0x969696 on polygons that are
        // not full-bright.
        world.Ambient = Vec3(150, 150, 150);
    }
    // An object with n vertices at (k, 0, 0).
    int Object(int vertices) {
        int o = world.AddObject();
        for (int k = 0; k < vertices; ++k) {
            int v = world.AddVertex(o);
            // The x coordinate equals k, so a test can tell which corner was drawn from the x of a
            // drawn vertex.
            world.Objects[size_t(o)].Vertices[size_t(v)] = Vec3(float(k), 0, 0);
        }
        return o;
    }
    TVorak3D_Polygon& Polygon(int o, std::vector<int> corners) {
        int p = world.AddPolygon(o);
        auto& poly = world.Objects[size_t(o)].Polygons[size_t(p)];
        // Corner c gets tu = c/10 and tv = c/20, so corner 10 reads (1.0, 0.5), as the first test
        // checks.
        for (int c : corners) TVorak3D_World::AddVertexRef(poly, c, float(c) / 10, float(c) / 20);
        poly.TextureId = textureId;
        return poly;
    }
    std::vector<test::DrawnPrimitive> Draw(int mode) {
        // Clearing first keeps calls from an earlier Draw out of this result.
        surface.device.ClearRecord();
        world.Draw(surface, textures, mode);
        return Draws(surface.device.calls);
    }

    test::TempFolder folder;
    RecordingSurface surface;
    MemoryLog log;
    Random random{7};
    // Declared after folder, surface and log because members are built in declaration order, and
    // world and textures are constructed from them.
    TVorak3D_World world{log, random, folder.path};
    TVorak3D_Textures textures{surface, log};
    // Stays -1 until the constructor has loaded the texture.
    int textureId = -1;
};

TEST(WorldDraw, OneStripPerPolygonOfAtMostElevenCorners) {
    DrawFixture f;
    // Twenty vertices, so every corner from 0 to 13 names a vertex; vertex 0 moves to (7, 8, 9) so
    // its values can be recognised as normals.
    int o = f.Object(20);
    f.world.Objects[size_t(o)].Vertices[0] = Vec3(7, 8, 9);
    // Fourteen corners, but the call below carries only 11: corners 0 to 10 are drawn and 11 to 13
    // are dropped.
    f.Polygon(o, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    f.Polygon(o, {});              // draws nothing
    f.Polygon(o, {1, 99, -1, 2});  // corners naming no vertex are left out
    f.Polygon(o, {3, 4, 5});
    auto draws = f.Draw(0);
    // The empty polygon gives no call, so draws[1] is {1, 99, -1, 2} cut down to corners 1 and 2,
    // and draws[2] is {3, 4, 5}.
    ASSERT_EQ(draws.size(), 3u);
    const DeviceCall& first = *draws[0].call;
    EXPECT_EQ(first.a, uint32_t(D3DPT_TRIANGLESTRIP));
    EXPECT_EQ(first.b, uint32_t(FVF_WORLD));
    EXPECT_EQ(first.c, 11u);
    EXPECT_EQ(first.d, 0u);
    ASSERT_EQ(first.worldVertices.size(), 11u);
    const VertexWorld& v = first.worldVertices[10];
    EXPECT_EQ(v.x, 10);
    EXPECT_EQ(v.nx, 7);  // every corner's normal is vertex 0
    EXPECT_EQ(v.nz, 9);
    // Corner 10 gives tu = 10/10 = 1.0 and tv = 10/20 = 0.5, and the second texture stage repeats
    // the first.
    EXPECT_FLOAT_EQ(v.tu1, 1.0f);
    EXPECT_FLOAT_EQ(v.tv1, 0.5f);
    EXPECT_EQ(v.tu2, v.tu1);
    EXPECT_EQ(v.tv2, v.tv1);
    EXPECT_EQ(draws[1].call->c, 2u);
    EXPECT_EQ(draws[1].call->worldVertices[1].x, 2);
    EXPECT_EQ(draws[2].call->c, 3u);
}

TEST(WorldDraw, ObjectsWithoutVerticesOrInvisibleDrawNothing) {
    DrawFixture f;
    int a = f.Object(0);
    f.Polygon(a, {0, 1, 2});
    // Object a has no vertices; even with a wave set and Update run, it gives no draw call in any
    // mode.
    f.world.SetWave(a, 3, 1);
    int b = f.Object(3);
    f.Polygon(b, {0, 1, 2});
    // Object b has vertices and a polygon but is invisible, so it draws nothing either.
    f.world.Objects[size_t(b)].Visible = false;
    f.world.Update(10);
    for (int mode = 0; mode < 4; ++mode) EXPECT_TRUE(f.Draw(mode).empty());
}

TEST(WorldDraw, RenderModesAmbientAndTextures) {
    DrawFixture f;
    int o = f.Object(3);
    f.Polygon(o, {0, 1, 2});
    // The second polygon is full-bright, which shows as white ambient in modes 0 and 3.
    f.Polygon(o, {0, 1, 2}).FullBright = true;
    f.Polygon(o, {0, 1, 2});
    // The polygon of this second object is draws[3].
    int p = f.Object(3);
    f.Polygon(p, {0, 1, 2});
    const TextureHandle tex = f.textures.TextureList[size_t(f.textureId)];
    const uint32_t grey = 0x969696, white = 0xFFFFFF;
    // Each case lists the expected ambient for the four draws in order and the bound texture. Mode
    // 1 makes every polygon white; mode 3 keeps the grey and white split but binds texture 0.
    struct Case {
        int mode;
        uint32_t ambient[4];
        TextureHandle texture;
    } cases[] = {
        {0, {grey, white, white, grey}, tex},
        {1, {white, white, white, white}, tex},
        {3, {grey, white, white, grey}, 0},
    };
    for (const auto& c : cases) {
        // Reset before each case so texture state left over from the previous mode does not carry
        // into this one.
        f.textures.Current = -1;
        auto draws = f.Draw(c.mode);
        ASSERT_EQ(draws.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(draws[i].State(D3DRS_AMBIENT), c.ambient[i]) << c.mode << " " << i;
            EXPECT_EQ(draws[i].texture, c.texture) << c.mode;
            // In every mode these polygons write depth, cull counter-clockwise and do not blend.
            EXPECT_EQ(draws[i].State(D3DRS_ZWRITEENABLE), 1u);
            EXPECT_EQ(draws[i].State(D3DRS_CULLMODE), uint32_t(D3DCULL_CCW));
            EXPECT_EQ(draws[i].State(D3DRS_ALPHABLENDENABLE), 0u);
        }
    }
}

TEST(WorldDraw, CullAlphaAndTheDebugView) {
    DrawFixture f;
    int plain = f.Object(3);
    // The plain object gives draws[0] with no culling and draws[1] with Alpha; the waving object
    // gives draws[2]; the instance gives draws[3] and draws[4].
    f.Polygon(plain, {0, 1, 2}).Cull = D3DCULL_NONE;
    f.Polygon(plain, {0, 1, 2}).Alpha = true;
    int wave = f.Object(3);
    f.Polygon(wave, {0, 1, 2});
    f.world.SetWave(wave, 5, 10);
    int instance = f.Object(3);
    f.world.Objects[size_t(instance)].IsInstance = true;
    f.Polygon(instance, {0, 1, 2}).Cull = D3DCULL_CW;
    f.Polygon(instance, {0, 1, 2}).Alpha = true;

    auto draws = f.Draw(0);
    ASSERT_EQ(draws.size(), 5u);
    EXPECT_EQ(draws[0].State(D3DRS_CULLMODE), uint32_t(D3DCULL_NONE));
    // Alpha polygons blend additively, with source and destination factors both ONE.
    EXPECT_EQ(draws[1].State(D3DRS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(draws[1].State(D3DRS_SRCBLEND), uint32_t(D3DBLEND_ONE));
    EXPECT_EQ(draws[1].State(D3DRS_DESTBLEND), uint32_t(D3DBLEND_ONE));
    EXPECT_EQ(draws[1].State(D3DRS_ZWRITEENABLE), 1u);  // additive polygons still write depth
    // The waving object's polygon is not blended.
    EXPECT_EQ(draws[2].State(D3DRS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(draws[3].State(D3DRS_CULLMODE), uint32_t(D3DCULL_CW));

    // Mode 2 ignores each polygon's cull setting and texture and paints it a flat ambient colour
    // instead; both Alpha polygons, on the plain object and on the instance, get 0x00FF00.
    draws = f.Draw(2);
    ASSERT_EQ(draws.size(), 5u);
    const uint32_t expected[] = {0x6464FF, 0x00FF00, 0xFF6464, 0x640064, 0x00FF00};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(draws[i].State(D3DRS_AMBIENT), expected[i]) << i;
        EXPECT_EQ(draws[i].State(D3DRS_CULLMODE), uint32_t(D3DCULL_NONE)) << i;
        EXPECT_EQ(draws[i].texture, 0u);
    }
}

TEST(WorldDraw, SwayingObjectsDrawTheirDisplacedVertices) {
    DrawFixture f;
    int o = f.Object(3);
    f.Polygon(o, {0, 1, 2});
    f.world.SetWave(o, 5, 10);
    f.world.Update(123);
    const auto& obj = f.world.Objects[size_t(o)];
    auto draws = f.Draw(0);
    ASSERT_EQ(draws.size(), 1u);
    // Mode 0 draws ModelVertices, the swayed positions computed by Update, rather than Vertices.
    EXPECT_EQ(draws[0].call->worldVertices[0].x, obj.ModelVertices[0].x);  // the zero pivot
    EXPECT_EQ(draws[0].call->worldVertices[2].y, obj.ModelVertices[2].y);
    draws = f.Draw(2);  // the debug view shows the resting vertices
    // Vertex 2 rests at (2, 0, 0), where the fixture put it.
    EXPECT_EQ(draws[0].call->worldVertices[2].x, 2);
    EXPECT_EQ(draws[0].call->worldVertices[2].y, 0);
}

}  // namespace
}  // namespace dl2
