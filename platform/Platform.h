#pragma once
// Services the game needs from the machine: window events, the clock, message boxes, the drawing
// surface, the log window and the joystick. One real implementation over SDL2, one headless.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Audio.h"
#include "platform/Movie.h"
#include "platform/RenderDevice.h"

namespace dl2 {

enum class EventType { KeyDown, KeyUp, Char, Quit, Resized, Minimized, Restored };

struct PlatformEvent {
    EventType type = EventType::Quit;
    uint32_t key = 0;    // Windows virtual-key code for KeyDown/KeyUp
    uint8_t ch = 0;      // 8-bit character for Char
    uint32_t shift = 0;  // modifier state, as the key events carried it
};

// The log window: shows the game's log lines, hidden until asked for.
class ILogView {
public:
    virtual ~ILogView() = default;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool IsVisible() const = 0;
    // The lines changed (added or cleared); the view reads them from the vector it was given.
    virtual void LinesChanged() = 0;
};

// One reading of joystick 1: axes 0..65535 with the centre at 32767, buttons as a bit mask.
struct JoystickReading {
    uint32_t x = 32767, y = 32767;
    uint32_t buttons = 0;
};

class IPlatform {
public:
    virtual ~IPlatform() = default;
    virtual bool PollEvent(PlatformEvent& event) = 0;
    // Milliseconds of a monotonic clock.
    virtual uint64_t TicksMs() = 0;
    virtual void SleepMs(uint32_t ms) = 0;
    // Modal message box; without a display a line on standard error.
    virtual void ShowMessage(const std::string& caption, const std::string& text) = 0;
    virtual ISurface& Surface() = 0;
    // The log window, bound to the log's lines; null when there is no display.
    virtual ILogView* CreateLogView(const std::vector<std::string>& lines) = 0;
    // Full screen is a borderless maximised window.
    virtual bool IsFullscreen() const = 0;
    virtual void SetFullscreen(bool fullscreen) = 0;
    // False when there is no joystick or it was unplugged.
    virtual bool ReadJoystick(JoystickReading& reading) = 0;
    virtual bool Headless() const = 0;
    // Refresh rate of the display the window is on; 0 when unknown.
    virtual int RefreshRate() { return 0; }
    // True when presenting a frame waits for the display's refresh (vsync).
    virtual bool SwapWaitsForDisplay() { return false; }
    // The sound output; null on a machine without one.
    virtual IAudio* Audio() { return nullptr; }
    // A player for movies over the surface; null when this machine cannot show them.
    virtual std::unique_ptr<IMoviePlayer> CreateMoviePlayer() { return nullptr; }
};

}  // namespace dl2
