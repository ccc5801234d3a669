#pragma once
// The drawing surface over an SDL window with an OpenGL 3.3 core context: owns the device and the
// canvas that draw into the window's back buffer.
#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/RenderDevice.h"

namespace dl2 {

class GLDevice;
class GLCanvas;

class GLSurface : public ISurface {
public:
    // The window's OpenGL 3.3 core context must exist and be current; the surface keeps using that
    // context (it makes it current again when another surface's context is). Destroy the surface
    // before the context. The surface starts uninitialised: call Initialize() once the handlers
    // are installed, as the window's drawing surface did when the form was shown.
    explicit GLSurface(SDL_Window* window);
    ~GLSurface() override;
    GLSurface(const GLSurface&) = delete;
    GLSurface& operator=(const GLSurface&) = delete;

    // From the window layer: minimised windows cannot be drawn on.
    void SetMinimized(bool minimized);
    // The drawable size changed: takes the new size and, when initialised, re-runs
    // Finalize/Initialize so the handlers set up the viewport for it.
    void Resized();
    // The same with the size the window system reports.
    void Resized(int width, int height);

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    bool CanDraw() const override;
    bool HasZBuffer() const override { return hasZBuffer_; }
    // Draws pending canvas work, keeps a copy of the back buffer for SaveScreenshot, swaps.
    void Flip() override;
    void Initialize() override;
    void Finalize() override;
    IRenderDevice& Device() override;
    ICanvas& Canvas() override;
    // Top row first, RGB.
    bool SaveScreenshot(const std::string& pngPath) override;
    void KeepFrames(bool keep) override;

    // The last presented frame as RGBA rows, top row first; false when nothing was presented yet.
    bool ReadLastFrame(std::vector<uint8_t>& rgba, int& width, int& height);

    bool Initialized() const { return initialized_; }
    SDL_Window* Window() const { return window_; }

    // What the surface needs from the context; call before creating the window and its context:
    // OpenGL 3.3 core, double buffer, 24-bit depth buffer, 8 bits per colour.
    static void RequestContextAttributes();

private:
    void MakeCurrent();

    SDL_Window* window_;
    SDL_GLContext context_;
    int width_ = 0, height_ = 0;
    bool hasZBuffer_ = false;
    bool minimized_ = false;
    bool initialized_ = false;
    std::unique_ptr<GLDevice> device_;
    std::unique_ptr<GLCanvas> canvas_;
    // The last presented frame stays in a pixel buffer until someone asks for it.
    uint32_t captureBuffer_ = 0;
    int captureWidth_ = 0, captureHeight_ = 0;
    bool captured_ = false;
    bool keepFrames_ = true;

    // DL2_GL_STATS=1: per-frame GPU time (timer query), fragments written (overdraw) and draw
    // calls, printed on standard error when the surface goes.
    struct FrameStats {
        bool on = false;
        uint32_t timeQuery = 0, samplesQuery = 0;
        bool running = false;
        uint64_t frames = 0, gpuNs = 0, samples = 0, drawCalls0 = 0, strips0 = 0, sent0 = 0,
                 dropped0 = 0;
    } stats_;
    void StatsFrameBoundary();
    // DL2_FRAME_CPU=W: process CPU time per frame after W warm-up frames, printed on standard
    // error when the surface goes (the frame-cost benchmark reads it).
    struct CpuStats {
        bool on = false;
        long warm = 0, flips = 0;
        double cpu0 = 0, wall0 = 0, thread0 = 0;
    } cpu_;
    void CpuFrameBoundary();
};

// A window with a current OpenGL 3.3 core context and a depth buffer, for tests, benchmarks and
// tools that draw for real without the game's window layer. Check ok() before use: without a
// display there is none.
class GLTestWindow {
public:
    GLTestWindow(int width, int height);
    ~GLTestWindow();
    GLTestWindow(const GLTestWindow&) = delete;
    GLTestWindow& operator=(const GLTestWindow&) = delete;

    bool ok() const { return context_ != nullptr; }
    SDL_Window* window() const { return window_; }
    const std::string& error() const { return error_; }

private:
    bool sdlInit_ = false;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::string error_;
};

}  // namespace dl2
