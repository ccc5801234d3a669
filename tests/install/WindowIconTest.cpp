// The game window's icon, from the PNG the content generator makes.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "platform/sdl/WindowIcon.h"
#include "tests/install/InstallSupport.h"

namespace dl2::installtest {
namespace {

TEST(WindowIcon, SetFromTheGeneratedPngOnly) {
    // Skipped where no video driver can start.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no display: " << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("icon", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    Scratch s("icon");
    WriteFile(s / "not.png", "not a picture");
    // Only the PNG generated into the build folder is accepted; a missing file, bytes that are not
    // a picture and an empty path each return false.
    EXPECT_TRUE(SetWindowIconFromPng(window, std::string(DL2_BIN_DIR) +
                                                 "/Icons/hicolor/64x64/apps/driftlance2.png"));
    EXPECT_FALSE(SetWindowIconFromPng(window, (s / "missing.png").string()));
    EXPECT_FALSE(SetWindowIconFromPng(window, (s / "not.png").string()));
    EXPECT_FALSE(SetWindowIconFromPng(window, ""));
    // The window is destroyed before the video subsystem it belongs to is shut down.
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace dl2::installtest
