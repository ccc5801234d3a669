#pragma once
// The size the window system really gave the window's drawable. SDL reports the size it asked
// for; without a window manager a full-screen request is never granted, and the two differ.
#include <SDL2/SDL.h>

namespace dl2 {

void RealDrawableSize(SDL_Window* window, int& width, int& height);

}  // namespace dl2
