// The OpenGL surface under the engine's load: a 10 000-polygon world, a particle burst, a page of
// menu text. Skipped without a display (run under xvfb-run for Mesa's software renderer).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "platform/gl/GLDevice.h"
#include "platform/gl/GLSurface.h"

namespace dl2 {
namespace {

// The window size is also the rectangle each frame clears.
constexpr int kW = 684, kH = 556;

// The window, its surface and eight textures that both benchmarks draw with.
struct Scene {
    GLTestWindow window{kW, kH};
    std::unique_ptr<GLSurface> surface;
    std::vector<TextureHandle> textures;

    bool Open(benchmark::State& state) {
        // With no window the benchmark is marked skipped, and callers return at once on false.
        if (!window.ok()) {
            state.SkipWithError("no OpenGL display");
            return false;
        }
        surface = std::make_unique<GLSurface>(window.window());
        // Initialize comes before any use of Device().
        surface->Initialize();
        IRenderDevice& d = surface->Device();
        D3DMaterial m;
        m.diffuse = m.ambient = {1, 1, 1, 0};
        d.SetMaterial(m);
        // Looks from x = 500 toward x = 490, along −x, with up (0, −1, 0), the same up vector the
        // engine's camera uses.
        d.SetTransform(D3DTS_VIEW, D3DXMatrixLookAtLH({500, 0, 0}, {490, 0, 0}, {0, -1, 0}));
        D3DMatrix p = D3DXMatrixPerspectiveFovLH(3.1415927f / 2, 1, 1, 10000);
        // The same projection override the engine's SetupCamera applies.
        p._11 = p._22 = p._33 = p._34 = 2;
        d.SetTransform(D3DTS_PROJECTION, p);
        d.SetTextureStageState(0, D3DTSS_MINFILTER, 3);
        d.SetTextureStageState(0, D3DTSS_MAGFILTER, 3);
        // 64 × 64 texels of four bytes each.
        std::vector<uint8_t> texels(64 * 64 * 4);
        for (int t = 0; t < 8; ++t) {
            // Each byte wraps to 8 bits so the eight textures differ: for t = 0 and i = 100, 300
            // becomes 44.
            for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint8_t(i * (t + 3));
            textures.push_back(d.CreateTexture(64, 64, texels.data()));
        }
        return true;
    }
};

void BM_GLWorldFrame(benchmark::State& state) {
    Scene s;
    if (!s.Open(state)) return;
    IRenderDevice& d = s.surface->Device();
    // 250 objects of 40 polygons, each polygon a strip of 4 to 6 corners, as the world draws them.
    std::vector<std::vector<VertexWorld>> polys;
    // A 100 × 100 grid: i % 100 picks the y column and i / 100 the z row, 10 apart from −500 to
    // 490, with x varying from 0 to 18.
    for (int i = 0; i < 10000; ++i) {
        float cy = float(i % 100) * 10 - 500, cz = float(i / 100) * 10 - 500, x = float(i % 7) * 3;
        std::vector<VertexWorld> v;
        // Corner counts cycle through 4, 5 and 6.
        int n = 4 + i % 3;
        // Corners alternate between y and y + 8 and step z by 4 every two corners, a zig-zag that
        // a triangle strip fills.
        for (int k = 0; k < n; ++k)
            v.push_back({x, cy + float(k % 2) * 8, cz + float(k / 2) * 4, 0, 0, 0, float(k % 2),
                         float(k / 2), 0, 0, 0, 0});
        polys.push_back(std::move(v));
    }
    // Short point lights over the field, as shots in flight carry them.
    const int lights = int(state.range(0));
    // Positions are spread by multiplying by 37 and 61 modulo 100: light 1 sits at y = −130, z =
    // 110.
    for (int i = 0; i < lights; ++i) {
        D3DLight l;
        l.type = D3DLIGHT_POINT;
        l.diffuse = {1, 0.5f, 0.2f, 0};
        l.position = {10, float((i * 37) % 100) * 10 - 500, float((i * 61) % 100) * 10 - 500};
        l.range = 60;
        l.attenuation0 = 1;
        l.attenuation1 = 0.01f;
        d.SetLight(uint32_t(i), l);
        d.LightEnable(uint32_t(i), true);
    }
    // Lighting stays on for the whole loop, so the argument alone sets the light count.
    d.SetRenderState(D3DRS_LIGHTING, 1);
    for (auto _ : state) {
        d.Clear(0, 0, kW, kH, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1, 0);
        d.BeginScene();
        d.SetRenderState(D3DRS_ZWRITEENABLE, 1);
        for (int o = 0; o < 250; ++o) {
            // State is set again for every object and polygon even when unchanged, so redundant
            // state calls are part of the cost.
            d.SetRenderState(D3DRS_AMBIENT, 0x969696);
            for (int p = 0; p < 40; ++p) {
                const auto& v = polys[size_t(o * 40 + p)];
                d.SetTexture(0, s.textures[size_t(o % 8)]);
                d.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
                // Every tenth object, 25 in all, blends additively (ONE, ONE).
                bool alpha = o % 10 == 0;
                d.SetRenderState(D3DRS_ALPHABLENDENABLE, alpha);
                if (alpha) {
                    d.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
                    d.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
                }
                d.DrawPrimitive(D3DPT_TRIANGLESTRIP, FVF_WORLD, v.data(), uint32_t(v.size()), 0);
            }
        }
        d.EndScene();
        s.surface->Flip();
    }
    // 10 000 per iteration divided by elapsed time, reported as polygons per second.
    state.counters["polygons"] = benchmark::Counter(10000, benchmark::Counter::kIsIterationInvariantRate);
}
// The argument: point lights in the scene.
BENCHMARK(BM_GLWorldFrame)->Arg(0)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GLParticlesAndText(benchmark::State& state) {
    Scene s;
    if (!s.Open(state)) return;
    IRenderDevice& d = s.surface->Device();
    ICanvas& c = s.surface->Canvas();
    c.RegisterFont("Arial", "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", false);
    int frame = 0;
    for (auto _ : state) {
        d.Clear(0, 0, kW, kH, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1, 0);
        d.BeginScene();
        // 2 000 camera-facing particles with their own colours: one texture, additive.
        d.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        d.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        d.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        d.SetRenderState(D3DRS_ZWRITEENABLE, 0);
        d.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // Positions from sin and cos spread the quads over y in ±400 and z in ±500, each 12 units
        // across at x = 0.
        for (int i = 0; i < 2000; ++i) {
            float y = std::sin(float(i)) * 400, z = std::cos(float(i) * 1.3f) * 500, h = 6;
            VertexModel q[4] = {{0, y - h, z - h, 0, 0, 0, 0, 0}, {0, y + h, z - h, 0, 0, 0, 1, 0},
                                {0, y - h, z + h, 0, 0, 0, 0, 1}, {0, y + h, z + h, 0, 0, 0, 1, 1}};
            d.SetTexture(0, s.textures[0]);
            // The product wraps in unsigned 32-bit arithmetic; its low 24 bits become each
            // particle's colour, with the top byte set.
            d.SetRenderState(D3DRS_AMBIENT, 0xFF000000u | uint32_t(i * 2654435761u & 0xFFFFFF));
            d.DrawPrimitive(D3DPT_TRIANGLESTRIP, FVF_MODEL, q, 4, 0);
        }
        // Blending goes off and depth writes back on before the scene ends and the text is drawn.
        d.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        d.SetRenderState(D3DRS_ZWRITEENABLE, 1);
        d.EndScene();
        // A menu page: 30 lines, one of them changing every frame.
        c.SetBrushStyle(BrushStyle::Clear);
        c.SetFontName("Arial");
        c.SetFontColor(CanvasRGB(0, 255, 0));
        for (int line = 0; line < 30; ++line) {
            c.SetFontSize(10 + line % 5);
            std::string text = line == 0 ? "FPS: " + std::to_string(frame) : "Menu line " + std::to_string(line);
            // Centred on the window: a width of 100 gives x = 342 − 50 = 292.
            c.TextOut(kW / 2 - c.TextWidth(text) / 2, 10 + line * 18, text);
        }
        c.Release();
        s.surface->Flip();
        ++frame;
    }
}
BENCHMARK(BM_GLParticlesAndText)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace dl2
