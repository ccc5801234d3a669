#pragma once
// The icon a window manager shows for the game's window (title bar, task bar, window switcher).
#include <SDL2/SDL.h>

#include <string>

namespace dl2 {

// Sets the window's icon from an RGBA PNG file; false (and nothing changed) when the file is
// missing or not a PNG.
bool SetWindowIconFromPng(SDL_Window* window, const std::string& pngPath);

}  // namespace dl2
