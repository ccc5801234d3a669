// The drawing follows the size the window system really gives the game window, also when a
// full-screen request is not granted (no window manager, as under a bare Xvfb).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/sdl/SdlPlatform.h"
#include "platform/sdl/WindowSize.h"

namespace dl2 {
namespace {

TEST(WindowSize, SurfaceFollowsTheRealWindowThroughFullScreenAndBack) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    std::unique_ptr<SdlPlatform> platform;
    try {
        platform = std::make_unique<SdlPlatform>();
    } catch (const std::exception& e) {
        GTEST_SKIP() << e.what();
    }
    auto settle = [&] {
        PlatformEvent e;
        for (int i = 0; i < 30; ++i) {
            while (platform->PollEvent(e)) {
            }
            SDL_Delay(10);
        }
    };
    auto expectReal = [&](const char* when) {
        int w = 0, h = 0;
        RealDrawableSize(platform->Window(), w, h);
        EXPECT_EQ(platform->Surface().Width(), w) << when;
        EXPECT_EQ(platform->Surface().Height(), h) << when;
    };
    platform->Surface().Initialize();
    settle();
    expectReal("windowed");
    for (bool full : {true, false, true}) {
        platform->Surface().Finalize();
        platform->SetFullscreen(full);
        platform->Surface().Initialize();
        settle();
        expectReal(full ? "full screen" : "windowed again");
        EXPECT_EQ(platform->IsFullscreen(), full);
    }
}

}  // namespace
}  // namespace dl2
