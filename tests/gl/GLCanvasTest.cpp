// Canvas text and rectangles over the 3D frame, as the menus and text boxes use them.
#include "tests/gl/GLTestSupport.h"

namespace dl2::gltest {
namespace {

// Tests skip when the regular Liberation Sans file is missing from this folder.
const std::string kFonts = "/usr/share/fonts/truetype/liberation/";

class GLCanvasTest : public GLSceneTest {
protected:
    // Registers regular and bold Arial and Courier New from Liberation files, then sets 20-point
    // white Arial with a clear brush, the state each test starts from.
    void SetUp() override {
        GLSceneTest::SetUp();
        // The base SetUp skips when there is no OpenGL display; returning here means no fonts are
        // registered for a test that will not run.
        if (IsSkipped()) return;
        if (!std::filesystem::exists(kFonts + "LiberationSans-Regular.ttf"))
            GTEST_SKIP() << "fonts-liberation is not installed";
        ICanvas& c = Canvas();
        c.RegisterFont("Arial", kFonts + "LiberationSans-Regular.ttf", false);
        c.RegisterFont("Arial", kFonts + "LiberationSans-Bold.ttf", true);
        c.RegisterFont("Courier New", kFonts + "LiberationMono-Regular.ttf", false);
        c.SetFontName("Arial");
        c.SetFontSize(20);
        c.SetFontColor(CanvasRGB(255, 255, 255));
        c.SetBrushStyle(BrushStyle::Clear);
    }
    ICanvas& Canvas() { return surface_->Canvas(); }
    Frame PresentCanvas(const std::string& picture = "") {
        // Canvas drawing is released before the frame is presented and read back.
        Canvas().Release();
        return Present(picture);
    }
};

TEST_F(GLCanvasTest, TextAppearsInItsCellOverTheScene) {
    BeginFrame();
    Device().SetRenderState(D3DRS_AMBIENT, Rgb24(0, 0, 120));
    Draw(Square(0, 0, 520));  // the 3D frame the text goes over, edge to edge
    Device().EndScene();
    ICanvas& c = Canvas();
    const int x = 40, y = 30;
    const std::string text = "Driftlance 2 HELLO";
    int w = c.TextWidth(text), h = c.TextHeight(text);
    c.TextOut(x, y, text);
    c.SetFontColor(CanvasRGB(0, 255, 0));
    // The face name matches regardless of case, so "courier new" finds the registered Courier New
    // and lights pixels near (40, 300).
    c.SetFontName("courier new");
    c.TextOut(40, 300, "Courier in lime");
    Frame f = PresentCanvas("canvas_text");

    ASSERT_GT(w, 100);
    ASSERT_GT(h, 10);
    // With a clear brush over a pure blue scene, a pixel with red above 40 in the top 120 rows is
    // text, and it must lie in the TextWidth × TextHeight cell at (40, 30).
    int white = 0, outside = 0;
    for (int py = 0; py < 120; ++py)
        for (int px = 0; px < kWidth; ++px) {
            Rgb p = f.At(px, py);
            bool text = p.r > 40;  // the scene below is pure blue
            bool inCell = px >= x && px < x + w && py >= y && py < y + h;
            if (text && !inCell) ++outside;
            if (inCell && p.r > 240 && p.g > 240) ++white;
        }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(white, 100);
    EXPECT_TRUE(Near(f.At(x + w + 20, y + h / 2), {0, 0, 120})) << "the scene stays beside the text";
    EXPECT_GT(f.LitIn(40, 300, 200, 330), 50);
    // The pixel just above the lime line still shows the scene.
    EXPECT_EQ(f.At(45, 295), (Rgb{0, 0, 120}));
}

TEST_F(GLCanvasTest, SolidBrushFillsTheTextCell) {
    BeginFrame();
    Device().EndScene();
    ICanvas& c = Canvas();
    // A solid brush fills the whole w × h cell behind the text: its corners come out blue, and the
    // pixels just past each edge stay unlit.
    c.SetBrushStyle(BrushStyle::Solid);
    c.SetBrushColor(CanvasRGB(0, 0, 255));
    c.SetFontColor(CanvasRGB(255, 255, 0));
    int w = Canvas().TextWidth("Opaque"), h = Canvas().TextHeight("Opaque");
    c.TextOut(100, 100, "Opaque");
    Frame f = PresentCanvas();
    EXPECT_EQ(f.At(100, 100), (Rgb{0, 0, 255}));
    EXPECT_EQ(f.At(100 + w - 1, 100 + h - 1), (Rgb{0, 0, 255}));
    EXPECT_FALSE(f.Lit(100 + w, 100));
    EXPECT_FALSE(f.Lit(100, 100 + h));
    EXPECT_FALSE(f.Lit(99, 100));
}

TEST_F(GLCanvasTest, TextRectClipsAndRectangleFillsAndFrames) {
    BeginFrame();
    Device().EndScene();
    ICanvas& c = Canvas();
    // The text box's way: pen 4 in the border colour, solid fill, then clipped lines.
    c.SetPenColor(CanvasRGB(255, 0, 0));
    c.SetPenWidth(4);
    c.SetBrushStyle(BrushStyle::Solid);
    c.SetBrushColor(CanvasRGB(0, 0, 128));
    c.Rectangle(200, 200, 400, 300);
    c.SetPenWidth(1);
    c.SetBrushStyle(BrushStyle::Clear);
    c.SetFontSize(30);
    // Clipped to (200,200)-(400,300), with the text starting at (150, 280), left of the box and
    // low enough for 30-point text to run off its bottom edge.
    c.TextRect(200, 200, 400, 300, 150, 280, "A line far too wide for the box");
    Frame f = PresentCanvas("canvas_box");

    EXPECT_EQ(f.At(210, 230), (Rgb{0, 0, 128}));
    // The 4-pixel red border covers x 200 and 399 and y 200, while 196 above and 404 to the right
    // stay dark.
    EXPECT_EQ(f.At(200, 250), (Rgb{255, 0, 0}));
    EXPECT_EQ(f.At(399, 250), (Rgb{255, 0, 0}));
    EXPECT_EQ(f.At(300, 200), (Rgb{255, 0, 0}));
    EXPECT_FALSE(f.Lit(300, 196));
    EXPECT_FALSE(f.Lit(404, 250));
    // Text clipped at the box: some inside, none left of it or below it.
    EXPECT_GT(f.LitIn(200, 280, 400, 300) - f.LitIn(200, 296, 400, 300), 0);
    EXPECT_EQ(f.LitIn(100, 270, 198, 330), 0);
    EXPECT_EQ(f.LitIn(150, 302, 500, 340), 0);
}

TEST_F(GLCanvasTest, FontsAreFoundByFaceAtNinetySixDpi) {
    ICanvas& c = Canvas();
    c.SetFontSize(12);
    // Arial 12 is 16 pixels to the em on Windows; its cell is 18 pixels high.
    int h12 = c.TextHeight("X");
    EXPECT_GE(h12, 17);
    EXPECT_LE(h12, 19);
    int regular = c.TextWidth("Bold or not");
    c.SetFontBold(true);
    EXPECT_GT(c.TextWidth("Bold or not"), regular);
    c.SetFontBold(false);
    c.SetFontSize(24);
    // Doubling the point size roughly doubles the width, within 3 pixels.
    EXPECT_NEAR(c.TextWidth("Bold or not"), 2 * regular, 3);
    c.SetFontName("No Such Face");
    EXPECT_GT(c.TextWidth("fallback"), 0) << "an unknown face falls back to a registered font";
    // The unknown name is kept as set even though a registered font does the drawing.
    EXPECT_EQ(c.FontName(), "No Such Face");
}

TEST_F(GLCanvasTest, WithoutUsableFontsTextDrawsNothing) {
    GLTestWindow window(100, 60);
    ASSERT_TRUE(window.ok());
    GLSurface surface(window.window());
    ICanvas& c = surface.Canvas();
    surface.Initialize();
    // With no fonts registered, or only one whose file does not exist, text measures 0 and draws
    // no pixel.
    EXPECT_EQ(c.TextWidth("nothing"), 0);
    c.RegisterFont("Radio space", "/nonexistent/RADIO.TTF", false);
    c.SetFontName("Radio space");
    EXPECT_EQ(c.TextWidth("nothing"), 0);
    EXPECT_EQ(c.TextHeight("nothing"), 0);
    c.SetFontColor(CanvasRGB(255, 255, 255));
    c.SetBrushStyle(BrushStyle::Clear);
    c.TextOut(5, 5, "nothing");
    c.Release();
    surface.Flip();
    Frame f;
    ASSERT_TRUE(surface.ReadLastFrame(f.rgba, f.width, f.height));
    EXPECT_EQ(f.LitIn(0, 0, 100, 60), 0);
}

}  // namespace
}  // namespace dl2::gltest
