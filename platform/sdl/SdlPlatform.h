#pragma once
// The game's machine over SDL2: one resizable window with an OpenGL 3.3 core context, keyboard
// and character events as a Windows window delivers them, the clock, message boxes, the log
// window and joystick 1.
#include <SDL2/SDL.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace dl2 {

class GLSurface;
class SdlAudio;
class SdlLogView;

class SdlPlatform : public IPlatform {
public:
    // Opens and shows the game window. logFontPath: the font file of the log window (a missing
    // file falls back to the system's). Throws std::runtime_error without a display or without
    // OpenGL 3.3. The surface starts uninitialised, as GLSurface does.
    // A size of 0 opens the window at the game's own client size.
    explicit SdlPlatform(const std::string& logFontPath = {}, int width = 0, int height = 0);
    ~SdlPlatform() override;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    bool PollEvent(PlatformEvent& event) override;
    uint64_t TicksMs() override;
    void SleepMs(uint32_t ms) override;
    void ShowMessage(const std::string& caption, const std::string& text) override;
    ISurface& Surface() override;
    // The platform owns the view; it lives as long as the platform.
    ILogView* CreateLogView(const std::vector<std::string>& lines) override;
    bool IsFullscreen() const override;
    void SetFullscreen(bool fullscreen) override;
    bool ReadJoystick(JoystickReading& reading) override;
    bool Headless() const override { return false; }
    int RefreshRate() override;
    bool SwapWaitsForDisplay() override;
    IAudio* Audio() override;
    std::unique_ptr<IMoviePlayer> CreateMoviePlayer() override;

    // Nobody is there to click a message box away (a scripted or counted run): messages go to
    // standard error instead of blocking.
    void SetUnattended(bool unattended) { unattended_ = unattended; }

    SDL_Window* Window() const { return window_; }
    uint32_t WindowId() const { return windowId_; }
    GLSurface& GL();

private:
    void Dispatch(const SDL_Event& event);
    void OnWindowEvent(const SDL_WindowEvent& event);
    SdlLogView* ViewFor(uint32_t windowId);
    void CloseJoystick();
    // The surface takes the size the window system really gave the window.
    void FollowRealSize();

    bool videoStarted_ = false;
    bool joystickStarted_ = false;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    uint32_t windowId_ = 0;
    std::unique_ptr<GLSurface> surface_;
    std::vector<std::unique_ptr<SdlLogView>> logViews_;
    std::string logFontPath_;
    std::deque<PlatformEvent> pending_;
    bool minimized_ = false;
    SDL_Rect windowed_{0, 0, 684, 556};  // bounds to return to from full screen
    bool quitSent_ = false;
    SDL_Joystick* joystick_ = nullptr;
    std::unique_ptr<SdlAudio> audio_;
    bool unattended_ = false;
    uint64_t lastSizeCheck_ = 0;
};

}  // namespace dl2
