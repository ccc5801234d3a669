/*
 * Owns the GL device and canvas over one SDL window's context and presents their frames. Flip
 * flushes the canvas before the device, can queue a copy of the back buffer into a pixel pack
 * buffer without waiting, swaps, and marks frame boundaries for the optional GPU and CPU
 * statistics. Initialize and Finalize run the installed handlers, and a resize re-runs them so the
 * handlers set up the new size. Environment variables read in the constructor switch the
 * statistics on, and the destructor prints them before releasing the canvas, the device and the
 * capture buffer.
 */
#include "platform/gl/GLSurface.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <time.h>

#include "platform/gl/GLCanvas.h"
#include "platform/gl/GLDevice.h"
#include "platform/gl/PngFile.h"

namespace dl2 {

GLSurface::GLSurface(SDL_Window* window) : window_(window), context_(SDL_GL_GetCurrentContext()) {
    if (!window_ || !context_)
        throw std::runtime_error("GLSurface needs a window whose OpenGL context is current");
    SDL_GL_GetDrawableSize(window_, &width_, &height_);
    GLint depthBits = 0;
    // Asks the default framebuffer for its depth bits, so HasZBuffer reports what the context
    // actually got rather than what was requested.
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_DEPTH,
                                          GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depthBits);
    hasZBuffer_ = depthBits > 0;
    device_ = std::make_unique<GLDevice>(window_, context_, width_, height_);
    // The canvas is built on the device, which is why the destructor resets the canvas first.
    canvas_ = std::make_unique<GLCanvas>(*device_, width_, height_);
    const char* statsOn = std::getenv("DL2_GL_STATS");
    // Any non-empty value whose first character is not '0' turns statistics on: "1" does, "" and
    // "0" do not.
    if (statsOn && *statsOn && *statsOn != '0') {
        stats_.on = true;
        GLuint q[2] = {0, 0};
        glGenQueries(2, q);
        stats_.timeQuery = q[0];
        stats_.samplesQuery = q[1];
    }
    if (const char* warm = std::getenv("DL2_FRAME_CPU")) {
        cpu_.on = true;
        // A value that is not a number reads as 0 and a negative one is clamped to 0, so both mean
        // no warm-up frames.
        cpu_.warm = std::max(0L, std::strtol(warm, nullptr, 10));
    }
}

namespace {
double Seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}
}  // namespace

void GLSurface::CpuFrameBoundary() {
    // The count is tested before it is incremented: with warm 2 the baselines are taken at the
    // third flip, just after its swap.
    if (cpu_.flips++ == cpu_.warm) {
        cpu_.cpu0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
        cpu_.thread0 = Seconds(CLOCK_THREAD_CPUTIME_ID);
        cpu_.wall0 = Seconds(CLOCK_MONOTONIC);
    }
}

void GLSurface::StatsFrameBoundary() {
    // The first call only records the device counters as baselines; each later call closes the
    // queries of the frame that just ended and adds their results.
    if (stats_.running) {
        glEndQuery(GL_TIME_ELAPSED);
        glEndQuery(GL_SAMPLES_PASSED);
        GLuint64 ns = 0, samples = 0;
        // Waits for the frame: only for profiling.
        glGetQueryObjectui64v(stats_.timeQuery, GL_QUERY_RESULT, &ns);
        glGetQueryObjectui64v(stats_.samplesQuery, GL_QUERY_RESULT, &samples);
        stats_.gpuNs += ns;
        stats_.samples += samples;
        ++stats_.frames;
    } else {
        stats_.drawCalls0 = device_->GLDrawCalls();
        stats_.strips0 = device_->StripsDrawn();
        stats_.sent0 = device_->TrianglesSent();
        stats_.dropped0 = device_->TrianglesDropped();
    }
    glBeginQuery(GL_TIME_ELAPSED, stats_.timeQuery);
    glBeginQuery(GL_SAMPLES_PASSED, stats_.samplesQuery);
    stats_.running = true;
}

GLSurface::~GLSurface() {
    MakeCurrent();
    if (stats_.on) {
        if (stats_.running) {
            glEndQuery(GL_TIME_ELAPSED);
            glEndQuery(GL_SAMPLES_PASSED);
        }
        GLuint q[2] = {stats_.timeQuery, stats_.samplesQuery};
        glDeleteQueries(2, q);
        // With no completed frame this divides by 1, so the report holds no NaN.
        const double n = stats_.frames ? double(stats_.frames) : 1.0;
        const double pixels = double(std::max(1, width_ * height_));
        std::fprintf(stderr,
                     "gl stats: %llu frames, %.2f ms GPU/frame, %.2f fragments/pixel, "
                     "%.1f draw calls/frame, %.1f strips/frame, %.1f triangles/frame drawn, "
                     "%.1f dropped\n",
                     static_cast<unsigned long long>(stats_.frames), double(stats_.gpuNs) / n / 1e6,
                     double(stats_.samples) / n / pixels,
                     double(device_->GLDrawCalls() - stats_.drawCalls0) / n,
                     double(device_->StripsDrawn() - stats_.strips0) / n,
                     double(device_->TrianglesSent() - stats_.sent0) / n,
                     double(device_->TrianglesDropped() - stats_.dropped0) / n);
    }
    // The baseline was taken at flip number warm (counting from 0), so flips - warm - 1 frames
    // follow it: warm 2 and 10 flips measure 7 frames.
    if (cpu_.on && cpu_.flips > cpu_.warm + 1) {
        // Process CPU time of every thread (the rasteriser's too) between the warm-up and the end.
        const double frames = double(cpu_.flips - cpu_.warm - 1);
        const double cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu_.cpu0;
        const double wall = Seconds(CLOCK_MONOTONIC) - cpu_.wall0;
        // The game's own thread apart: what it spends besides the rasteriser's threads.
        const double own = Seconds(CLOCK_THREAD_CPUTIME_ID) - cpu_.thread0;
        std::fprintf(stderr, "frame cpu: %.0f frames, %.3f ms CPU/frame, %.1f frames/s, %.3f ms main thread\n",
                     frames, cpu * 1000.0 / frames, wall > 0 ? frames / wall : 0.0, own * 1000.0 / frames);
    }
    // Canvas before device, both while the context is still current, since their GL objects live
    // in it.
    canvas_.reset();
    device_.reset();
    if (captureBuffer_) {
        GLuint name = captureBuffer_;
        glDeleteBuffers(1, &name);
    }
}

void GLSurface::MakeCurrent() {
    if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
}

void GLSurface::SetMinimized(bool minimized) {
    minimized_ = minimized;
}

void GLSurface::Resized() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    Resized(w, h);
}

void GLSurface::Resized(int w, int h) {
    // An unchanged size does nothing at all: no flush and no handler re-run.
    if (w == width_ && h == height_) return;
    MakeCurrent();
    // Pending canvas work is drawn at the old size before the device and canvas take the new one.
    canvas_->Flush();
    width_ = w;
    height_ = h;
    device_->SetSurfaceSize(w, h);
    canvas_->SetSize(w, h);
    // The original surface was re-created at the new size, which its handlers answered by
    // setting the viewport and states again.
    if (initialized_) {
        Finalize();
        Initialize();
    }
}

bool GLSurface::CanDraw() const {
    return initialized_ && !minimized_ && width_ > 0 && height_ > 0;
}

void GLSurface::Initialize() {
    MakeCurrent();
    initialized_ = true;
    if (OnInitialize) OnInitialize();
}

void GLSurface::Finalize() {
    if (!initialized_) return;
    if (OnFinalize) OnFinalize();
    initialized_ = false;
}

IRenderDevice& GLSurface::Device() {
    return *device_;
}

ICanvas& GLSurface::Canvas() {
    return *canvas_;
}

void GLSurface::Flip() {
    MakeCurrent();
    canvas_->Flush();
    device_->Flush();
    if (keepFrames_ && width_ > 0 && height_ > 0) {
        // Copied into a pixel buffer without waiting; only SaveScreenshot waits for it.
        if (!captureBuffer_) {
            GLuint name = 0;
            glGenBuffers(1, &name);
            captureBuffer_ = name;
        }
        glBindBuffer(GL_PIXEL_PACK_BUFFER, captureBuffer_);
        // Storage is reallocated only when the size differs from the last capture; the first
        // capture always allocates, since the capture size starts at 0 by 0.
        if (captureWidth_ != width_ || captureHeight_ != height_)
            glBufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(size_t(width_) * size_t(height_) * 4),
                         nullptr, GL_STREAM_READ);
        captureWidth_ = width_;
        captureHeight_ = height_;
        // RGBA bytes with alignment 4 leave no row padding, so each row is exactly width*4 bytes,
        // as ReadLastFrame assumes.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadBuffer(GL_BACK);
        // With a pack buffer bound the null pointer is offset 0 in that buffer, so the read is
        // queued on the GPU instead of copied out here.
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        captured_ = true;
    }
    // The statistics boundary comes before the swap and the CPU one after it, so the swap falls
    // into the next frame's GPU queries.
    if (stats_.on) StatsFrameBoundary();
    SDL_GL_SwapWindow(window_);
    if (cpu_.on) CpuFrameBoundary();
    canvas_->EndFrame();
}

void GLSurface::KeepFrames(bool keep) {
    keepFrames_ = keep;
    // Turning capture off forgets the last frame, so ReadLastFrame returns false; the buffer
    // itself stays for later captures.
    if (!keep) captured_ = false;
}

bool GLSurface::ReadLastFrame(std::vector<uint8_t>& rgba, int& width, int& height) {
    if (!captured_) return false;
    MakeCurrent();
    const size_t row = size_t(captureWidth_) * 4;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, captureBuffer_);
    const auto* data = static_cast<const uint8_t*>(
        glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(row * size_t(captureHeight_)), GL_MAP_READ_BIT));
    bool ok = data != nullptr;
    if (ok) {
        // OpenGL's rows run bottom to top.
        rgba.resize(row * size_t(captureHeight_));
        for (int y = 0; y < captureHeight_; ++y)
            std::memcpy(rgba.data() + size_t(y) * row, data + size_t(captureHeight_ - 1 - y) * row, row);
        glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
        width = captureWidth_;
        height = captureHeight_;
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    return ok;
}

bool GLSurface::SaveScreenshot(const std::string& pngPath) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    // Nothing is written when no frame was captured or the read failed.
    return ReadLastFrame(rgba, w, h) && WritePngRgb(pngPath, w, h, rgba);
}

void GLSurface::RequestContextAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
}

GLTestWindow::GLTestWindow(int width, int height) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error_ = SDL_GetError();
        return;
    }
    sdlInit_ = true;
    GLSurface::RequestContextAttributes();
    window_ = SDL_CreateWindow("Driftlance 2 test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               width, height, SDL_WINDOW_OPENGL);
    if (!window_) {
        error_ = SDL_GetError();
        return;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        error_ = SDL_GetError();
        return;
    }
    SDL_GL_MakeCurrent(window_, context_);
    // libepoxy reports the version as major*10+minor, so 33 is 3.3; the window stays and the
    // destructor removes it.
    if (epoxy_gl_version() < 33) {
        error_ = "OpenGL 3.3 is not available";
        SDL_GL_DeleteContext(context_);
        context_ = nullptr;
        return;
    }
    // Swaps do not wait for the display, so tests and benchmarks run at full speed.
    SDL_GL_SetSwapInterval(0);
}

// Released in the reverse order of creation, each only if it was made.
GLTestWindow::~GLTestWindow() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdlInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace dl2
