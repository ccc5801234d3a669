/*
 * Runs the game on SDL2. The constructor starts video, events and, if possible, the joystick, then
 * opens a resizable window with an OpenGL 3.3 core context wrapped in a GLSurface. The destructor
 * tears these down in reverse. PollEvent drains SDL's queue through Dispatch, which gives events
 * addressed to a log window to that window and turns the game window's events into PlatformEvents
 * in pending_, returned one per call. Log windows, message boxes and view creation may leave
 * another context current, so each of those paths makes the game's context current again.
 */
#include "platform/sdl/SdlPlatform.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "platform/gl/GLSurface.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/sdl/KeyMap.h"
#include "platform/sdl/LogWindow.h"
#include "platform/movie/GLMovieScreen.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/WindowSize.h"

namespace dl2 {

namespace {
// The game's client area in pixels, used when the caller passes no size.
constexpr int kClientWidth = 684;
constexpr int kClientHeight = 556;
}  // namespace

SdlPlatform::SdlPlatform(const std::string& logFontPath, int width, int height)
    : logFontPath_(logFontPath) {
    // Nothing has been started yet, so a failure here throws with nothing to undo.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw std::runtime_error(std::string("SDL video: ") + SDL_GetError());
    videoStarted_ = true;
    // The joystick was read whether or not the game had the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // A missing joystick subsystem is no error; ReadJoystick then simply returns false.
    joystickStarted_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;

    try {
        // Back to SDL's defaults, so only the attributes set below shape the context.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        // Opened at the size asked for: a window resized right after opening can keep a drawable
        // of the first size for a while under some X servers.
        if (width <= 0 || height <= 0) width = kClientWidth, height = kClientHeight;
        window_ = SDL_CreateWindow("Driftlance 2", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
        if (!window_) throw std::runtime_error(std::string("game window: ") + SDL_GetError());
        windowId_ = SDL_GetWindowID(window_);
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) throw std::runtime_error(std::string("OpenGL 3.3 core context: ") + SDL_GetError());
        SDL_GL_MakeCurrent(window_, context_);
        SDL_GL_SetSwapInterval(1);  // vsync where offered; without it frames just run free
        surface_ = std::make_unique<GLSurface>(window_);
    } catch (...) {
        // A constructor that throws gets no destructor call, so this block is the only cleanup. It
        // releases in reverse order of creation and rethrows.
        surface_.reset();
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        if (joystickStarted_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw;
    }
    // Makes SDL deliver SDL_TEXTINPUT, which Dispatch turns into character events.
    SDL_StartTextInput();
}

SdlPlatform::~SdlPlatform() {
    // The surface is released while its context still exists, and the context before its window.
    audio_.reset();
    CloseJoystick();
    logViews_.clear();
    surface_.reset();
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (joystickStarted_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

GLSurface& SdlPlatform::GL() { return *surface_; }

std::unique_ptr<IMoviePlayer> SdlPlatform::CreateMoviePlayer() {
    // The movie screen draws through the game's surface, window and context. Calling Audio() here
    // creates the SdlAudio object if needed, but does not open it.
    return std::make_unique<MoviePlayer>(std::make_unique<GLMovieScreen>(*surface_, window_, context_),
                                         Audio());
}

IAudio* SdlPlatform::Audio() {
    // Made on first request and left closed; the caller must Open it.
    if (!audio_) audio_ = std::make_unique<SdlAudio>();
    return audio_.get();
}
ISurface& SdlPlatform::Surface() { return *surface_; }

int SdlPlatform::RefreshRate() {
    SDL_DisplayMode mode;
    if (window_ && SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    // 0 means unknown: no window, a failed query, or a display that reports no rate.
    return 0;
}

bool SdlPlatform::SwapWaitsForDisplay() {
    // 0 also when the driver refused vsync (Xvfb does).
    return SDL_GL_GetSwapInterval() != 0;
}

uint64_t SdlPlatform::TicksMs() { return SDL_GetTicks64(); }
void SdlPlatform::SleepMs(uint32_t ms) { SDL_Delay(ms); }

bool SdlPlatform::PollEvent(PlatformEvent& event) {
    // Queued PlatformEvents come first. Each SDL event is dispatched and the loop returns as soon
    // as something is queued, so one SDL event can yield several events over several calls. Idle
    // work runs only once both queues are empty.
    for (;;) {
        if (!pending_.empty()) {
            event = pending_.front();
            pending_.pop_front();
            return true;
        }
        SDL_Event e;
        if (!SDL_PollEvent(&e)) break;
        Dispatch(e);
    }
    // A size the window manager grants late may come without an event of its own.
    if (SDL_GetTicks64() - lastSizeCheck_ >= 250) FollowRealSize();
    // The queue is empty: a good moment for the log window to catch up.
    bool drew = false;
    // drew notes whether any log window was visible, since only then can its renderer have changed
    // the current context. RedrawIfNeeded is still called for every view.
    for (auto& view : logViews_) {
        drew = drew || view->IsVisible();
        view->RedrawIfNeeded();
    }
    if (drew) SDL_GL_MakeCurrent(window_, context_);
    return false;
}

SdlLogView* SdlPlatform::ViewFor(uint32_t windowId) {
    for (auto& view : logViews_)
        if (view->WindowId() == windowId) return view.get();
    return nullptr;
}

void SdlPlatform::Dispatch(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            // Closing the game window already asked; SDL may add its own quit after it.
            if (!quitSent_) pending_.push_back(PlatformEvent{EventType::Quit});
            // Set in both paths, so a later SDL_QUIT adds no second Quit.
            quitSent_ = true;
            break;
        case SDL_WINDOWEVENT:
            // Window events of a log window go to it; those of any other unknown window are
            // dropped.
            if (SdlLogView* view = ViewFor(e.window.windowID)) view->HandleEvent(e);
            else if (e.window.windowID == windowId_) OnWindowEvent(e.window);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (SdlLogView* view = ViewFor(e.key.windowID)) view->HandleEvent(e);
            else AppendKeyEvents(e.key, pending_);
            break;
        case SDL_TEXTINPUT:
            // Text typed into a log window is dropped; the view works from keys alone.
            if (!ViewFor(e.text.windowID)) AppendTextEvents(e.text.text, pending_);
            break;
        // Wheel and mouse events reach only log windows; the game window's mouse is not read here.
        case SDL_MOUSEWHEEL:
            if (SdlLogView* view = ViewFor(e.wheel.windowID)) view->HandleEvent(e);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (SdlLogView* view = ViewFor(e.button.windowID)) view->HandleEvent(e);
            break;
        case SDL_MOUSEMOTION:
            if (SdlLogView* view = ViewFor(e.motion.windowID)) view->HandleEvent(e);
            break;
        case SDL_JOYDEVICEREMOVED:
            // Only removing the device in use closes it; ReadJoystick opens the next device on its
            // next call.
            if (joystick_ && SDL_JoystickInstanceID(joystick_) == e.jdevice.which) CloseJoystick();
            break;
        default: break;
    }
}

void SdlPlatform::OnWindowEvent(const SDL_WindowEvent& w) {
    switch (w.event) {
        case SDL_WINDOWEVENT_CLOSE:
            pending_.push_back(PlatformEvent{EventType::Quit});
            quitSent_ = true;
            break;
        // The real drawable size is applied before Resized is queued, so the surface already has
        // it when the game reacts.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            FollowRealSize();
            pending_.push_back(PlatformEvent{EventType::Resized});
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            // Minimize and restore are reported once per change; RESTORED, MAXIMIZED or SHOWN
            // without an earlier minimize are ignored.
            if (!minimized_) {
                minimized_ = true;
                surface_->SetMinimized(true);
                pending_.push_back(PlatformEvent{EventType::Minimized});
            }
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
            if (minimized_) {
                minimized_ = false;
                surface_->SetMinimized(false);
                pending_.push_back(PlatformEvent{EventType::Restored});
            }
            break;
        default: break;
    }
}

void SdlPlatform::ShowMessage(const std::string& caption, const std::string& text) {
    if (unattended_) {
        std::fprintf(stderr, "%s\n", MessageLine(caption, text).c_str());
        return;
    }
    // SDL expects UTF-8, so the Latin-1 text is converted. If the box cannot be shown, the message
    // still reaches standard error.
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, Latin1ToUtf8(caption).c_str(),
                                 Latin1ToUtf8(text).c_str(), window_) != 0)
        std::fprintf(stderr, "%s\n", MessageLine(caption, text).c_str());
    // Some message box back ends draw with a context of their own.
    SDL_GL_MakeCurrent(window_, context_);
}

ILogView* SdlPlatform::CreateLogView(const std::vector<std::string>& lines) {
    // make_unique throws before push_back, so a failed window leaves the list unchanged, is
    // reported on standard error and yields nullptr.
    try {
        logViews_.push_back(std::make_unique<SdlLogView>(lines, logFontPath_));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return nullptr;
    }
    // Creating the view's renderer may have switched the current context.
    SDL_GL_MakeCurrent(window_, context_);
    return logViews_.back().get();
}

void SdlPlatform::FollowRealSize() {
    // Also restarts the 250 ms timer that PollEvent checks.
    lastSizeCheck_ = SDL_GetTicks64();
    int w = 0, h = 0;
    RealDrawableSize(window_, w, h);
    surface_->Resized(w, h);
}

bool SdlPlatform::IsFullscreen() const {
    // Borderless counts as full screen because SetFullscreen falls back to a borderless maximized
    // window.
    return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_BORDERLESS)) != 0;
}

void SdlPlatform::SetFullscreen(bool fullscreen) {
    if (fullscreen == IsFullscreen()) return;
    if (fullscreen) {
        // Saves the windowed bounds before leaving. If the window started in full screen, the
        // preset 684x556 at 0,0 is used when it returns.
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
        // If desktop full screen is refused, a borderless maximized window stands in for it.
        if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            SDL_SetWindowBordered(window_, SDL_FALSE);
            SDL_MaximizeWindow(window_);
        }
    } else {
        SDL_SetWindowFullscreen(window_, 0);
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_RestoreWindow(window_);
        // Without a window manager nobody gives the old bounds back.
        SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    }
    // Granted or not, the drawing follows what the window really is now.
    FollowRealSize();
}

void SdlPlatform::CloseJoystick() {
    if (joystick_) SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
}

bool SdlPlatform::ReadJoystick(JoystickReading& reading) {
    if (!joystickStarted_) return false;
    // A device unplugged since the last read is closed, so the next line can open whatever is
    // attached now.
    if (joystick_ && !SDL_JoystickGetAttached(joystick_)) CloseJoystick();
    // Opened on first use and again after a re-plug: "joystick 1" is whatever device comes first.
    if (!joystick_ && SDL_NumJoysticks() > 0) joystick_ = SDL_JoystickOpen(0);
    if (!joystick_) return false;
    SDL_JoystickUpdate();
    // An axis the device lacks reads 32767.
    reading.x = SDL_JoystickNumAxes(joystick_) > 0 ? JoystickAxisValue(SDL_JoystickGetAxis(joystick_, 0)) : 32767;
    reading.y = SDL_JoystickNumAxes(joystick_) > 1 ? JoystickAxisValue(SDL_JoystickGetAxis(joystick_, 1)) : 32767;
    reading.buttons = 0;
    // At most 10 buttons, with bit i for button i: buttons 0 and 3 held give 0b1001 = 9.
    int buttons = std::min(SDL_JoystickNumButtons(joystick_), 10);
    for (int i = 0; i < buttons; ++i)
        if (SDL_JoystickGetButton(joystick_, i)) reading.buttons |= 1u << i;
    return true;
}

}  // namespace dl2
