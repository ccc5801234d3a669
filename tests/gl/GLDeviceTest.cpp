// The OpenGL device draws what the Direct3D 7 device drew for the engine: checked on real pixels.
#include "tests/gl/GLTestSupport.h"

#include "platform/gl/GLDevice.h"

namespace dl2::gltest {
namespace {

class GLDeviceTest : public GLSceneTest {
protected:
    void Ambient(int r, int g, int b) { Device().SetRenderState(D3DRS_AMBIENT, Rgb24(r, g, b)); }
};

TEST_F(GLDeviceTest, CameraPlacesAndOrientsATexturedSquare) {
    // Quadrants: red top-left, green top-right, blue bottom-left, white bottom-right.
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    TextureHandle texture = Device().CreateTexture(2, 2, texels);
    ASSERT_NE(texture, 0u);
    BeginFrame();
    Device().SetTexture(0, texture);
    Draw(Square(0, 0, 60));
    // Untextured markers at world (0, 100, 0) and (0, 0, 100).
    Device().SetTexture(0, 0);
    Ambient(255, 255, 0);
    Draw(Square(0, 100, 8));
    Ambient(0, 255, 255);
    Draw(Square(-100, 0, 8));
    Frame f = Present("camera_square");

    const int cx = kWidth / 2, cy = kHeight / 2;
    EXPECT_EQ(f.At(cx - 20, cy - 20), (Rgb{255, 0, 0}));
    EXPECT_EQ(f.At(cx + 20, cy - 20), (Rgb{0, 255, 0}));
    EXPECT_EQ(f.At(cx - 20, cy + 20), (Rgb{0, 0, 255}));
    EXPECT_EQ(f.At(cx + 20, cy + 20), (Rgb{255, 255, 255}));
    // 60 units at distance 500 with a 90 degree view: 41 pixels across, 33 down.
    EXPECT_TRUE(f.Lit(cx - 39, cy)) << f.At(cx - 39, cy);
    EXPECT_FALSE(f.Lit(cx - 45, cy)) << f.At(cx - 45, cy);
    EXPECT_TRUE(f.Lit(cx, cy - 31));
    EXPECT_FALSE(f.Lit(cx, cy - 37));

    // World +y is down the picture, world +z to its left.
    EXPECT_EQ(f.At(cx, PixelY(100)), (Rgb{255, 255, 0}));
    EXPECT_FALSE(f.Lit(cx, PixelY(-100)));
    EXPECT_EQ(f.At(PixelX(-100), cy), (Rgb{0, 255, 255}));
    EXPECT_FALSE(f.Lit(PixelX(100), cy));
}

TEST_F(GLDeviceTest, AdditiveBlendingAddsAndSaturates) {
    BeginFrame();
    Device().SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    Device().SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    Device().SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    Ambient(192, 0, 0);
    Draw(Square(-30, 0, 50));
    Ambient(128, 128, 0);
    Draw(Square(30, 0, 50));  // same depth: passes the less-or-equal test
    Device().SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    Ambient(0, 0, 200);
    Draw(Square(0, 150, 30));
    Ambient(0, 100, 0);
    Draw(Square(30, 150, 30));  // opaque again: replaces
    Frame f = Present("additive");

    EXPECT_TRUE(Near(f.At(PixelX(-60), kHeight / 2), {192, 0, 0}));
    EXPECT_TRUE(Near(f.At(PixelX(0), kHeight / 2), {255, 128, 0})) << f.At(PixelX(0), kHeight / 2);
    EXPECT_TRUE(Near(f.At(PixelX(60), kHeight / 2), {128, 128, 0}));
    EXPECT_TRUE(Near(f.At(PixelX(-20), PixelY(150)), {0, 0, 200}));
    EXPECT_TRUE(Near(f.At(PixelX(15), PixelY(150)), {0, 100, 0}));
}

TEST_F(GLDeviceTest, DepthWritingDecidesWhetherFartherPolygonsShowThrough) {
    struct Case {
        const char* name;
        uint32_t zwrite;
        bool nearFirst;
        Rgb expected;
    };
    const Case cases[] = {
        {"near first, depth written", 1, true, {255, 0, 0}},
        {"near first, depth not written", 0, true, {0, 255, 0}},
        {"far first", 1, false, {255, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BeginFrame();
        Device().SetRenderState(D3DRS_ZWRITEENABLE, c.zwrite);
        for (int pass = 0; pass < 2; ++pass) {
            bool nearNow = (pass == 0) == c.nearFirst;
            Ambient(nearNow ? 255 : 0, nearNow ? 0 : 255, 0);
            Draw(Square(0, 0, 40, nearNow ? 100 : 0));
        }
        Frame f = Present();
        EXPECT_EQ(f.At(kWidth / 2, kHeight / 2), c.expected);
        Device().SetRenderState(D3DRS_ZWRITEENABLE, 1);
    }
}

TEST_F(GLDeviceTest, CullModesDropTheWindingTheyName) {
    // Screen-like corners (x right, y down); a probe inside each triangle drawn.
    struct Shape {
        const char* name;
        std::vector<std::pair<float, float>> corners;
        std::vector<std::pair<float, float>> probes;
        bool clockwise;
    };
    const Shape shapes[] = {
        {"clockwise triangle", {{-40, -40}, {40, -40}, {-40, 40}}, {{-20, -20}}, true},
        {"its mirror", {{-40, -40}, {-40, 40}, {40, -40}}, {{-20, -20}}, false},
        // A strip flips its winding every triangle; both halves must go or stay together.
        {"engine-order square", {{-40, 40}, {40, 40}, {-40, -40}, {40, -40}}, {{-25, 25}, {25, -25}}, false},
        {"mirrored square", {{40, 40}, {-40, 40}, {40, -40}, {-40, -40}}, {{25, 25}, {-25, -25}}, true},
    };
    for (uint32_t cull : {D3DCULL_NONE, D3DCULL_CW, D3DCULL_CCW}) {
        for (const Shape& s : shapes) {
            SCOPED_TRACE(testing::Message() << "cull " << cull << ", " << s.name);
            bool visible = cull == D3DCULL_NONE || (cull == D3DCULL_CCW) == s.clockwise;
            BeginFrame();
            Device().SetRenderState(D3DRS_CULLMODE, cull);
            std::vector<VertexWorld> strip;
            for (auto [x, y] : s.corners) strip.push_back(V(OnPlane(x, y)));
            Draw(strip);
            Frame f = Present();
            for (auto [x, y] : s.probes) EXPECT_EQ(f.Lit(PixelX(x), PixelY(y)), visible);
        }
    }
}

TEST_F(GLDeviceTest, WireframeDrawsOnlyTriangleEdges) {
    BeginFrame();
    Device().SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    Draw(Square(-150, 0, 100));
    Device().SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    Draw(Square(150, 0, 100));
    Frame f = Present("wireframe");

    const int y = kHeight / 2;
    // Left edge of the wire square at sx = -250, its diagonal runs corner to corner.
    EXPECT_GT(f.LitIn(PixelX(-250) - 1, y - 5, PixelX(-250) + 2, y + 5), 0);
    EXPECT_FALSE(f.Lit(PixelX(-200), PixelY(60)));
    int box = (PixelX(-50) - PixelX(-250)) * (PixelY(100) - PixelY(-100));
    EXPECT_LT(f.LitIn(PixelX(-250) - 1, PixelY(-100) - 1, PixelX(-50) + 1, PixelY(100) + 1), box / 5);
    EXPECT_TRUE(f.Lit(PixelX(100), PixelY(60)));
}

TEST_F(GLDeviceTest, LightingFollowsAmbientAndAttenuatedPointLights) {
    // A small square whose corners are all 20.6 units from a light at (15, 0, 0): attenuation
    // (1, 0, 1) leaves 1 / 426 of the light's 0..255 colour.
    struct Case {
        const char* name;
        uint32_t lighting;
        uint32_t ambient;
        bool lightOn;
        D3DColorValue color;
        float range, attenuation2;
        Rgb expected;
    };
    const int lit = int(32 + 255 * 255.0f / 426);
    const D3DColorValue white{255, 255, 255, 0};
    const Case cases[] = {
        {"ambient only; alpha byte ignored", 1, 0xFF202020, false, white, 5400, 1, {32, 32, 32}},
        {"white light in range", 1, 0x202020, true, white, 5400, 1, {lit, lit, lit}},
        {"blue light", 1, 0x202020, true, {0, 0, 255, 0}, 5400, 1, {32, 32, lit}},
        {"light out of range", 1, 0x202020, true, white, 10, 1, {32, 32, 32}},
        {"unattenuated colours saturate", 1, 0x202020, true, {255, 0, 0, 0}, 5400, 0, {255, 32, 32}},
        {"lighting off is white", 0, 0x202020, true, white, 5400, 1, {255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3DLight light;
        light.type = D3DLIGHT_POINT;
        light.diffuse = light.specular = c.color;
        light.position = {15, 0, 0};
        light.range = c.range;
        light.attenuation0 = 1;
        light.attenuation2 = c.attenuation2;
        BeginFrame();
        Device().SetRenderState(D3DRS_LIGHTING, c.lighting);
        Device().SetRenderState(D3DRS_AMBIENT, c.ambient);
        Device().SetLight(3, light);
        Device().LightEnable(3, c.lightOn);
        Draw(Square(0, 0, 10));
        Frame f = Present();
        EXPECT_TRUE(Near(f.At(kWidth / 2, kHeight / 2), c.expected, 2)) << f.At(kWidth / 2, kHeight / 2);
        Device().LightEnable(3, false);
    }
}

TEST_F(GLDeviceTest, ManyStripsBatchWithoutJoining) {
    auto& gl = static_cast<GLDevice&>(Device());
    BeginFrame();
    uint64_t callsBefore = gl.GLDrawCalls();
    // 100 x 100 separate little squares; joined strips would bridge the gaps between them.
    for (int i = 0; i < 100; ++i)
        for (int j = 0; j < 100; ++j) Draw(Square(-450 + 9.0f * float(i), -450 + 9.0f * float(j), 2.5f));
    Frame f = Present("many_strips");
    EXPECT_EQ(gl.GLDrawCalls() - callsBefore, 1u);
    int litCentres = 0, litGaps = 0;
    for (int i = 0; i < 99; i += 7)
        for (int j = 0; j < 99; j += 7) {
            float sx = -450 + 9.0f * float(i), sy = -450 + 9.0f * float(j);
            litCentres += f.Lit(PixelX(sx), PixelY(sy));
            litGaps += f.Lit(PixelX(sx + 4.5f), PixelY(sy + 4.5f));
        }
    EXPECT_EQ(litCentres, 15 * 15);
    EXPECT_EQ(litGaps, 0);
}

TEST_F(GLDeviceTest, ViewportAndClearCountRowsFromTheTop) {
    BeginFrame();
    Device().SetViewport(D3DViewport{0, 0, uint32_t(kWidth), uint32_t(kHeight / 2), 0, 1});
    Device().Clear(0, 0, kWidth, kHeight, D3DCLEAR_TARGET, Rgb24(0, 0, 255), 1.0f, 0);
    Ambient(255, 255, 255);
    Draw(Square(0, 0, 50));
    Frame f = Present();
    EXPECT_EQ(f.At(kWidth / 2, kHeight / 4), (Rgb{255, 255, 255}));
    EXPECT_EQ(f.At(10, 10), (Rgb{0, 0, 255}));
    EXPECT_EQ(f.At(10, kHeight - 10), (Rgb{0, 0, 0}));
    EXPECT_FALSE(f.Lit(kWidth / 2, kHeight * 3 / 4));
}

TEST_F(GLDeviceTest, RenderStatesReadBackAndReleasedTexturesDrawUntextured) {
    EXPECT_EQ(Device().GetRenderState(D3DRS_LIGHTING), 1u);
    EXPECT_EQ(Device().GetRenderState(D3DRS_ZWRITEENABLE), 1u);
    Device().SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    EXPECT_EQ(Device().GetRenderState(D3DRS_CULLMODE), uint32_t(D3DCULL_CW));
    Device().SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

    const uint8_t red[4] = {255, 0, 0, 255};
    TextureHandle t = Device().CreateTexture(1, 1, red);
    BeginFrame();
    Device().SetTexture(0, t);
    Draw(Square(-100, 0, 30));
    Device().ReleaseTexture(t);
    Draw(Square(100, 0, 30));
    Device().SetTexture(0, t);  // a handle that no longer exists
    Draw(Square(0, 100, 30));
    Frame f = Present();
    EXPECT_EQ(f.At(PixelX(-100), kHeight / 2), (Rgb{255, 0, 0}));
    EXPECT_EQ(f.At(PixelX(100), kHeight / 2), (Rgb{255, 255, 255}));
    EXPECT_EQ(f.At(kWidth / 2, PixelY(100)), (Rgb{255, 255, 255}));
}

TEST_F(GLDeviceTest, TrianglesOffScreenOrFacingAwayStayOutOfGLButVisibleOnesDraw) {
    auto& gl = static_cast<GLDevice&>(Device());
    BeginFrame();
    Device().SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    const uint64_t sent = gl.TrianglesSent(), dropped = gl.TrianglesDropped();
    Draw(Square(0, 0, 40));                          // in view: 2 triangles
    Draw(Square(1500, 0, 40));                       // right of the view
    Draw(Square(0, -1500, 40));                      // above it
    Draw(Square(0, 0, 40, 1000));                    // behind the camera
    std::vector<VertexWorld> back = Square(200, -150, 40);
    std::swap(back[0], back[1]);
    std::swap(back[2], back[3]);
    Draw(back);                                      // facing away: culled
    Draw(Square(-500, 150, 30));                     // half across the left edge: kept
    // One corner behind the camera, two in front: GL clips it, so it must reach GL.
    Device().SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    Draw({V({1000, 150, 50}), V({0, 150, -150}), V({0, 50, 50})});
    Frame f = Present("dropped_triangles");
    EXPECT_EQ(gl.TrianglesSent() - sent, 5u);
    EXPECT_EQ(gl.TrianglesDropped() - dropped, 8u);
    EXPECT_TRUE(f.Lit(kWidth / 2, kHeight / 2));
    EXPECT_TRUE(f.Lit(2, PixelY(150)));
    EXPECT_FALSE(f.Lit(PixelX(200), PixelY(-150)));
    EXPECT_TRUE(f.Lit(PixelX(50), PixelY(160)));
}

TEST_F(GLDeviceTest, ATextureDrawnSmallSamplesASmallerLevelAndDrawnLargeItsOwn) {
    // One-texel black and white stripes: drawn at an eighth of their size a single level would
    // alias into black and white columns; a smaller level averages them to grey.
    std::vector<uint8_t> stripes(64 * 64 * 4);
    for (int i = 0; i < 64 * 64; ++i) {
        const uint8_t v = (i % 2) ? 255 : 0;
        stripes[size_t(i) * 4 + 0] = stripes[size_t(i) * 4 + 1] = stripes[size_t(i) * 4 + 2] = v;
        stripes[size_t(i) * 4 + 3] = 255;
    }
    TextureHandle t = Device().CreateTexture(64, 64, stripes.data());
    ASSERT_NE(t, 0u);
    auto extremes = [](const Frame& f, int x0, int x1, int y) {
        int dark = 0, bright = 0;
        for (int x = x0; x < x1; ++x) {
            dark += f.At(x, y).r < 60;
            bright += f.At(x, y).r > 195;
        }
        return std::pair{dark, bright};
    };
    // Small, large, then small again: the level a batch picks does not stick to the texture.
    for (float half : {6.0f, 300.0f, 6.0f}) {
        SCOPED_TRACE(half);
        BeginFrame();
        Device().SetTexture(0, t);
        Draw(Square(0, 0, half));
        Frame f = Present();
        const int reach = std::max(1, int(half * 0.684f) - 2);
        auto [dark, bright] = extremes(f, kWidth / 2 - reach, kWidth / 2 + reach, kHeight / 2);
        if (half < 10) {
            EXPECT_EQ(dark + bright, 0) << f.At(kWidth / 2, kHeight / 2);
        } else {
            EXPECT_GT(dark, 50);
            EXPECT_GT(bright, 50);
        }
    }
    // A sliver with absurd texture coordinates makes the texels-per-pixel ratio infinite: the
    // level must still be a level (UndefinedBehaviorSanitizer watches the conversion).
    BeginFrame();
    Device().SetTexture(0, t);
    Draw({V(OnPlane(0, 0), 0, 0), V(OnPlane(0.001f, 0), 1e30f, 0), V(OnPlane(0, 0.001f), 0, 1e30f)});
    Present();

    // Direct3D's own mip filter takes the whole chain from the full-size level.
    Device().SetTextureStageState(0, 18, 2);
    BeginFrame();
    Device().SetTexture(0, t);
    Draw(Square(0, 0, 300));
    Frame f = Present();
    auto [dark, bright] = extremes(f, kWidth / 2 - 150, kWidth / 2 + 150, kHeight / 2);
    EXPECT_GT(dark, 50);
    EXPECT_GT(bright, 50);
}

}  // namespace
}  // namespace dl2::gltest
