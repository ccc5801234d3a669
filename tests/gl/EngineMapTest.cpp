// A small map read by the world reader and drawn by the engine through OpenGL, checked on pixels.
#include "tests/gl/GLTestSupport.h"

#include <fstream>

#include "engine/Engine.h"
#include "engine/World.h"

namespace dl2::gltest {
namespace {

// A 2 x 2 24-bit bitmap; colours given top row first as {r, g, b}.
std::string Bitmap2x2(const int (&c)[4][3]) {
    std::string b = "BM";
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b += char((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [&](uint16_t v) {
        b += char(v & 0xFF);
        b += char(v >> 8);
    };
    u32(54 + 16), u32(0), u32(54), u32(40), u32(2), u32(2), u16(1), u16(24);
    u32(0), u32(16), u32(2835), u32(2835), u32(0), u32(0);
    for (int row : {1, 0}) {  // bottom-up
        for (int col = 0; col < 2; ++col) {
            const int* px = c[row * 2 + col];
            b += char(px[2]), b += char(px[1]), b += char(px[0]);
        }
        b += std::string(2, '\0');
    }
    return b;
}

std::string Fixed(float v) { return std::to_string(static_cast<long long>(std::lround(v * 100000))); }

// Corner at screen-like (sx right, sy down) on the plane x = 0: world (0, sy, -sx).
std::string Point(float sx, float sy) { return "(0," + Fixed(sy) + "," + Fixed(-sx) + ");"; }

// An object with a square (strip order bottom-left, bottom-right, top-left, top-right).
std::string Square(const std::string& name, float sx, float sy, float half, const std::string& extra) {
    return "object=" + name + "\nvector=(0,0,0);" + Point(sx - half, sy + half) +
           Point(sx + half, sy + half) + Point(sx - half, sy - half) + Point(sx + half, sy - half) +
           "\npolygon=" + extra + "V1(0,100000);V2(100000,100000);V3(0,0);V4(100000,0);\n";
}

TEST(EngineThroughOpenGL, SmallMapDrawsWhereAndHowItShould) {
    GLTestWindow window(kWidth, kHeight);
    if (!window.ok()) GTEST_SKIP() << "no OpenGL display: " << window.error();
    const auto dir = std::filesystem::temp_directory_path() / ("dl2_glmap_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const int quads[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    const int red[4][3] = {{200, 0, 0}, {200, 0, 0}, {200, 0, 0}, {200, 0, 0}};
    const int blue[4][3] = {{0, 0, 200}, {0, 0, 200}, {0, 0, 200}, {0, 0, 200}};
    std::ofstream(dir / "Quad.dib", std::ios::binary) << Bitmap2x2(quads);
    std::ofstream(dir / "Red.dib", std::ios::binary) << Bitmap2x2(red);
    std::ofstream(dir / "Blue.dib", std::ios::binary) << Bitmap2x2(blue);
    std::string map = "{?WORLD\n";
    map += Square("Quad", 0, 0, 60, "texture=\\Quad.dib;cull=1;");
    map += Square("Below", 0, 100, 6, "cull=1;");   // world (0, 100, 0)
    map += Square("Left", -100, 0, 6, "cull=1;");   // world (0, 0, 100)
    map += Square("AddRed", -200, 150, 50, "texture=\\Red.dib;alpha=true;cull=1;");
    map += Square("AddBlue", -150, 150, 50, "texture=\\Blue.dib;alpha=true;cull=1;");
    // Two triangles under the default culling: clockwise on screen stays, its mirror goes.
    map += "object=Kept\nvector=(0,0,0);" + Point(150, -200) + Point(210, -200) + Point(150, -140) +
           "\npolygon=V1(0,0);V2(0,0);V3(0,0);\n";
    map += "object=Culled\nvector=(0,0,0);" + Point(-210, -200) + Point(-210, -140) + Point(-150, -200) +
           "\npolygon=V1(0,0);V2(0,0);V3(0,0);\n";
    map += "END}\n";
    std::ofstream(dir / "Test.map", std::ios::binary) << map;

    MemoryLog log;
    Random random(1);
    {
        GLSurface surface(window.window());
        TVorak3D_ENGINE engine(surface, dir.string(), log, random);
        surface.Initialize();
        engine.SetAmbientColor(255, 255, 255);
        surface.Device().SetRenderState(D3DRS_LIGHTING, 1);
        engine.CameraPos = Vec3(500, 0, 0);
        engine.LoadLevel(dir.string() + "\\Test.map");
        ASSERT_EQ(engine.World->Objects.size(), 7u) << (log.lines.empty() ? "" : log.lines.back());
        engine.ClearFrame();
        engine.BeginScene();
        engine.Render(16);
        engine.EndScene();
        engine.Flip();
        Frame f;
        ASSERT_TRUE(surface.ReadLastFrame(f.rgba, f.width, f.height));
        EXPECT_TRUE(surface.SaveScreenshot(PicturePath("engine_map")));

        const int cx = kWidth / 2, cy = kHeight / 2;
        // The texture's top-left quadrant at the top-left of the square.
        EXPECT_EQ(f.At(cx - 20, cy - 20), (Rgb{255, 0, 0}));
        EXPECT_EQ(f.At(cx + 20, cy - 20), (Rgb{0, 255, 0}));
        EXPECT_EQ(f.At(cx - 20, cy + 20), (Rgb{0, 0, 255}));
        EXPECT_EQ(f.At(cx + 20, cy + 20), (Rgb{255, 255, 255}));
        // (0, 100, 0) below the centre, (0, 0, 100) left of it.
        EXPECT_TRUE(f.Lit(cx, PixelY(100)));
        EXPECT_FALSE(f.Lit(cx, PixelY(-100)));
        EXPECT_TRUE(f.Lit(PixelX(-100), cy));
        EXPECT_FALSE(f.Lit(PixelX(100), cy));
        // Additive: where the two overlap, red and blue add up.
        EXPECT_TRUE(Near(f.At(PixelX(-240), PixelY(150)), Rgb{200, 0, 0}, 4));
        EXPECT_TRUE(Near(f.At(PixelX(-175), PixelY(150)), Rgb{200, 0, 200}, 4));
        EXPECT_TRUE(Near(f.At(PixelX(-110), PixelY(150)), Rgb{0, 0, 200}, 4));
        // Back-face culling.
        EXPECT_TRUE(f.Lit(PixelX(165), PixelY(-185)));
        EXPECT_FALSE(f.Lit(PixelX(-165), PixelY(-185)));
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace dl2::gltest
