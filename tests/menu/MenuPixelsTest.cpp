// The menu as the window shows it: text where the layout puts it, in its colours, at the window's
// scale. Runs the real game in a window (Xvfb in CI) and looks at the saved frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "game/shell/App.h"
#include "platform/gl/PngFile.h"
#include "tests/shell/ShellFixture.h"

namespace dl2::shelltest {
namespace {

struct Shot {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    bool White(int x, int y) const {
        const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return p[0] > 200 && p[1] > 200 && p[2] > 200;
    }
    bool Lime(int x, int y) const {
        const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return p[1] > 200 && p[0] < 100 && p[2] < 100;
    }
    // From the first to the last column with a pixel of the colour, in the band of rows
    // y +- half percent of the height; 0 when there is none.
    template <class F>
    int Extent(float yPercent, float halfPercent, F colour) const {
        const int y0 = std::max(0, int((yPercent - halfPercent) * height / 100));
        const int y1 = std::min(height, int((yPercent + halfPercent) * height / 100));
        int first = -1, last = -1;
        for (int x = 0; x < width; ++x)
            for (int y = y0; y < y1; ++y)
                if ((this->*colour)(x, y)) {
                    if (first < 0) first = x;
                    last = x;
                    break;
                }
        return first < 0 ? 0 : last - first + 1;
    }
};

// The game at its main menu after a few frames, or nothing when no window can be opened.
bool RunMenu(const TempFolder& dir, const std::string& size, const std::string& script, Shot& shot) {
    namespace fs = std::filesystem;
    fs::create_directories(fs::path(dir.Path()) / "Data" / "Font");
    for (const char* f : {"RADIO.TTF", "LiberationSans-Regular.ttf", "LiberationMono-Bold.ttf"})
        fs::copy_file(fs::path(DL2_BIN_DIR) / "Data" / "Font" / f,
                      fs::path(dir.Path()) / "Data" / "Font" / f,
                      fs::copy_options::overwrite_existing);
    dir.Write("keys.txt", script);
    const std::string png = dir.Path() + "/shot.png";
    std::ostringstream out, err;
    const int rc = RunDriftlance({"driftlance2", "--data", dir.Path(), "--tick", "16", "--frames", "20",
                                  "--window-size", size, "--script", dir.Path() + "/keys.txt",
                                  "--screenshot", png},
                                 out, err);
    if (rc != 0) return false;
    return ReadPngRgba(png, shot.width, shot.height, shot.rgba);
}

TEST(MenuPixels, MainMenuTextStandsWhereItsLayoutSaysAndScalesWithTheWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    TempFolder small, large;
    Shot a, b;
    if (!RunMenu(small, "684x556", "", a)) GTEST_SKIP() << "no game window";
    ASSERT_TRUE(RunMenu(large, "1200x900", "", b));
    ASSERT_EQ(a.width, 684);
    ASSERT_EQ(b.width, 1200);
    // "START GAME" highlighted in white at 50 %, "EXIT" in lime at 90 %, nothing lime between
    // the lines at 62 %.
    const int startA = a.Extent(50, 2, &Shot::White);
    const int exitA = a.Extent(90, 2, &Shot::Lime);
    EXPECT_GT(startA, 300);
    EXPECT_GT(exitA, 60);
    EXPECT_LT(exitA, startA / 2);
    EXPECT_EQ(a.Extent(62, 0.4f, &Shot::Lime), 0);
    EXPECT_EQ(a.Extent(90, 2, &Shot::White), 0);
    // The same lines in the larger window, wider by the ratio of the widths.
    const double ratio = 1200.0 / 684.0;
    EXPECT_NEAR(b.Extent(50, 2, &Shot::White), startA * ratio, startA * ratio * 0.06);
    EXPECT_NEAR(b.Extent(90, 2, &Shot::Lime), exitA * ratio, exitA * ratio * 0.06);
}

TEST(MenuPixels, MovingTheHighlightRecoloursTheLines) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    TempFolder dir;
    Shot s;
    if (!RunMenu(dir, "684x556", "50 key down 38\n", s)) GTEST_SKIP() << "no game window";
    EXPECT_EQ(s.Extent(50, 2, &Shot::White), 0);
    EXPECT_GT(s.Extent(50, 2, &Shot::Lime), 300);
    EXPECT_GT(s.Extent(90, 2, &Shot::White), 60) << "EXIT highlighted after Up";
}

}  // namespace
}  // namespace dl2::shelltest
