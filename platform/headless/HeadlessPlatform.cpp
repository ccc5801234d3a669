/*
 * Runs the platform without a screen. Queued events are handed out first in, first out; messages
 * are flattened to one line, kept, and printed to standard error; and the joystick reads back
 * whatever reading was plugged in.
 */
#include "platform/headless/HeadlessPlatform.h"

#include "platform/movie/MoviePlayer.h"

#include <cstdio>

namespace dl2 {

std::string MessageLine(const std::string& caption, const std::string& text) {
    // With an empty caption only the text is kept, so no leading colon appears.
    std::string line = caption.empty() ? text : caption + ": " + text;
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    return line;
}

HeadlessPlatform::HeadlessPlatform(int width, int height) : surface_(width, height) {}

bool HeadlessPlatform::PollEvent(PlatformEvent& event) {
    if (events_.empty()) return false;
    event = events_.front();
    events_.pop_front();
    return true;
}

void HeadlessPlatform::ShowMessage(const std::string& caption, const std::string& text) {
    std::string line = MessageLine(caption, text);
    messages_.push_back(line);
    std::fprintf(stderr, "%s\n", line.c_str());
}

bool HeadlessPlatform::ReadJoystick(JoystickReading& reading) {
    if (!joystick_) return false;
    reading = *joystick_;
    return true;
}

std::unique_ptr<IMoviePlayer> HeadlessPlatform::CreateMoviePlayer() {
    // No screen and no sound: the player decodes and times pictures but shows and plays nothing.
    return std::make_unique<MoviePlayer>(nullptr, nullptr);
}

}  // namespace dl2
