#pragma once
// Shows movie pictures on the game window's OpenGL surface, stretched over all of it, and
// presents them with the surface's own flip (so screenshots see them too).
#include <SDL2/SDL.h>

#include <cstdint>

#include "platform/movie/MoviePlayer.h"

namespace dl2 {

class GLSurface;

class GLMovieScreen : public IMovieScreen {
public:
    // The window's context must be the one the surface draws with.
    GLMovieScreen(GLSurface& surface, SDL_Window* window, SDL_GLContext context);
    ~GLMovieScreen() override;
    GLMovieScreen(const GLMovieScreen&) = delete;
    GLMovieScreen& operator=(const GLMovieScreen&) = delete;

    void Present(const uint8_t* rgba, int width, int height) override;
    void SurfaceSize(int& width, int& height) const override;

private:
    bool Prepare();

    GLSurface& surface_;
    SDL_Window* window_;
    SDL_GLContext context_;
    uint32_t program_ = 0, vao_ = 0, texture_ = 0;
    int textureWidth_ = 0, textureHeight_ = 0;
    bool failed_ = false;
};

}  // namespace dl2
