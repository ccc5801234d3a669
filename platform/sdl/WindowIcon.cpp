#include "platform/sdl/WindowIcon.h"

#include <cstdint>
#include <vector>

#include "platform/gl/PngFile.h"

namespace dl2 {

bool SetWindowIconFromPng(SDL_Window* window, const std::string& pngPath) {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // Window managers scale icons down; a huge picture is not meant as one.
    if (!window || pngPath.empty() || !ReadPngRgba(pngPath, width, height, rgba) || width <= 0 ||
        height <= 0 || width > 512 || height > 512 || rgba.size() < size_t(width) * height * 4)
        return false;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), width, height, 32, width * 4,
                                                           SDL_PIXELFORMAT_RGBA32);
    if (!icon) return false;
    SDL_SetWindowIcon(window, icon);  // SDL keeps its own copy
    SDL_FreeSurface(icon);
    return true;
}

}  // namespace dl2
