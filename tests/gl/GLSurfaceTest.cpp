// The surface over a real window: its life cycle, presenting, screenshots, several at once.
#include "tests/gl/GLTestSupport.h"

namespace dl2::gltest {
namespace {

// One surface goes through its whole life here: Initialize, minimising, a frame with a canvas
// mark, a saved screenshot, and two Finalize calls. The two counters record how often each hook
// fires.
TEST(GLSurfaceTest, PresentsABlackFrameOfTheWindowsSizeAndSavesIt) {
    GLTestWindow window(kWidth, kHeight);
    // Without a display the test is skipped rather than failed, so machines with no graphics still
    // pass.
    if (!window.ok()) GTEST_SKIP() << "no OpenGL display: " << window.error();
    GLSurface surface(window.window());
    int initialized = 0, finalized = 0;
    surface.OnInitialize = [&] { ++initialized; };
    surface.OnFinalize = [&] { ++finalized; };

    EXPECT_FALSE(surface.CanDraw());
    surface.Initialize();
    EXPECT_EQ(initialized, 1);
    EXPECT_TRUE(surface.CanDraw());
    EXPECT_TRUE(surface.HasZBuffer());
    EXPECT_EQ(surface.Width(), kWidth);
    EXPECT_EQ(surface.Height(), kHeight);
    // Minimising alone withdraws CanDraw. Restoring it is needed before the frame below can be
    // presented.
    surface.SetMinimized(true);
    EXPECT_FALSE(surface.CanDraw());
    surface.SetMinimized(false);

    const std::string path = PicturePath("black_frame");
    // SaveScreenshot returns false while no Flip has happened yet.
    EXPECT_FALSE(surface.SaveScreenshot(path + ".none")) << "nothing was presented yet";
    IRenderDevice& d = surface.Device();
    // The target is cleared to black and the scene is left empty, so only the canvas mark below
    // can light pixels.
    d.Clear(0, 0, kWidth, kHeight, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    d.BeginScene();
    d.EndScene();
    // A mark in the top-left corner shows which way round the rows are written.
    surface.Canvas().SetBrushColor(CanvasRGB(255, 0, 0));
    surface.Canvas().SetPenColor(CanvasRGB(255, 0, 0));
    surface.Canvas().Rectangle(0, 0, 8, 8);
    surface.Canvas().Release();
    surface.Flip();

    ASSERT_TRUE(surface.SaveScreenshot(path));
    std::vector<uint8_t> png;
    int w = 0, h = 0;
    ASSERT_TRUE(ReadPngRgba(path, w, h, png));
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    Frame f{png, w, h};
    // Red at (2, 2) shows that row 0 of the saved PNG is the top of the window.
    EXPECT_EQ(f.At(2, 2), (Rgb{255, 0, 0}));
    // 64 lit pixels is 8 x 8, so the mark is the only thing lit in the picture.
    EXPECT_EQ(f.LitIn(0, 0, w, h), 64);

    surface.Finalize();
    EXPECT_EQ(finalized, 1);
    EXPECT_FALSE(surface.CanDraw());
    surface.Finalize();
    EXPECT_EQ(finalized, 1) << "finalising twice fires once";
}

// OnInitialize records the width at each call, so the first entry shows kWidth (684). A resize to
// 400 then gives finalize followed by a new initialize.
TEST(GLSurfaceTest, ResizeTakesTheNewSizeAndReinitialises) {
    GLTestWindow window(kWidth, kHeight);
    if (!window.ok()) GTEST_SKIP() << "no OpenGL display: " << window.error();
    GLSurface surface(window.window());
    std::vector<std::string> events;
    surface.OnInitialize = [&] { events.push_back("init " + std::to_string(surface.Width())); };
    surface.OnFinalize = [&] { events.push_back("final"); };
    surface.Initialize();
    surface.Flip();
    // The window is resized through SDL itself, and Resized() is what makes the surface pick up
    // the new size.
    SDL_SetWindowSize(window.window(), 400, 300);
    surface.Resized();
    EXPECT_EQ(surface.Width(), 400);
    EXPECT_EQ(surface.Height(), 300);
    EXPECT_EQ(events, (std::vector<std::string>{"init 684", "final", "init 400"}));
    surface.Resized();  // same size: nothing happens
    EXPECT_EQ(events.size(), 3u);

    // The clear covers the full new size. A green bottom-right pixel (399, 299) after read-back
    // shows that the viewport grew with the surface.
    surface.Device().Clear(0, 0, 400, 300, D3DCLEAR_TARGET, Rgb24(0, 255, 0), 1, 0);
    surface.Flip();
    Frame f;
    ASSERT_TRUE(surface.ReadLastFrame(f.rgba, f.width, f.height));
    EXPECT_EQ(f.width, 400);
    EXPECT_EQ(f.height, 300);
    EXPECT_EQ(f.At(399, 299), (Rgb{0, 255, 0})) << "the viewport follows the new size";
}

// Two windows of different sizes in one process. Each surface must draw with its own context, even
// though the second window's context is current when the first surface is used.
TEST(GLSurfaceTest, TwoSurfacesInOneProcessDrawIndependently) {
    GLTestWindow first(200, 100);
    if (!first.ok()) GTEST_SKIP() << "no OpenGL display: " << first.error();
    GLSurface a(first.window());
    GLTestWindow second(120, 80);
    ASSERT_TRUE(second.ok()) << second.error();
    GLSurface b(second.window());  // its context is current now
    a.Initialize();
    b.Initialize();

    // Each surface is cleared to its own colour, and the green rectangle is drawn only on a's
    // canvas.
    a.Device().Clear(0, 0, 200, 100, D3DCLEAR_TARGET, Rgb24(255, 0, 0), 1, 0);
    b.Device().Clear(0, 0, 120, 80, D3DCLEAR_TARGET, Rgb24(0, 0, 255), 1, 0);
    a.Canvas().SetBrushColor(CanvasRGB(0, 255, 0));
    a.Canvas().Rectangle(10, 10, 20, 20);
    // b is flipped first, so a is presented after another context was last used.
    b.Flip();
    a.Flip();

    Frame fa, fb;
    ASSERT_TRUE(a.ReadLastFrame(fa.rgba, fa.width, fa.height));
    ASSERT_TRUE(b.ReadLastFrame(fb.rgba, fb.width, fb.height));
    EXPECT_EQ(fa.width, 200);
    EXPECT_EQ(fb.width, 120);
    EXPECT_EQ(fa.At(100, 50), (Rgb{255, 0, 0}));
    EXPECT_EQ(fa.At(15, 15), (Rgb{0, 255, 0}));
    EXPECT_EQ(fb.At(60, 40), (Rgb{0, 0, 255}));
    // Blue at (15, 15) in b shows that a's canvas rectangle did not leak into the other surface.
    EXPECT_EQ(fb.At(15, 15), (Rgb{0, 0, 255}));
}

}  // namespace
}  // namespace dl2::gltest
