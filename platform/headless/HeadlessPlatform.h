#pragma once
// The machine without a screen: for tests, benchmarks and --headless runs. Events come only from
// Push, time only from Advance and SleepMs, and drawing goes to a recording surface.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/RecordingDevice.h"
#include "platform/headless/SilentAudio.h"

namespace dl2 {

class HeadlessPlatform : public IPlatform {
public:
    explicit HeadlessPlatform(int width = 684, int height = 556);

    bool PollEvent(PlatformEvent& event) override;
    uint64_t TicksMs() override { return clockMs_; }
    void SleepMs(uint32_t ms) override { clockMs_ += ms; }
    void ShowMessage(const std::string& caption, const std::string& text) override;
    ISurface& Surface() override { return surface_; }
    ILogView* CreateLogView(const std::vector<std::string>& lines) override { return nullptr; }
    bool IsFullscreen() const override { return fullscreen_; }
    void SetFullscreen(bool fullscreen) override { fullscreen_ = fullscreen; }
    bool ReadJoystick(JoystickReading& reading) override;
    bool Headless() const override { return true; }
    IAudio* Audio() override { return &audio_; }
    // Movies are decoded on the platform's clock and shown to nobody.
    std::unique_ptr<IMoviePlayer> CreateMoviePlayer() override;

    SilentAudio& Silent() { return audio_; }

    void Push(const PlatformEvent& event) { events_.push_back(event); }
    void Advance(uint64_t ms) { clockMs_ += ms; }
    // A plugged-in joystick reports this reading until unplugged.
    void PlugJoystick(const JoystickReading& reading) { joystick_ = reading; }
    void UnplugJoystick() { joystick_.reset(); }

    RecordingSurface& Recording() { return surface_; }
    // Every message shown, as "caption: text".
    const std::vector<std::string>& Messages() const { return messages_; }

private:
    RecordingSurface surface_;
    SilentAudio audio_;
    std::deque<PlatformEvent> events_;
    uint64_t clockMs_ = 0;
    bool fullscreen_ = false;
    std::optional<JoystickReading> joystick_;
    std::vector<std::string> messages_;
};

// One line for standard error: "caption: text" with line breaks turned into spaces.
std::string MessageLine(const std::string& caption, const std::string& text);

}  // namespace dl2
