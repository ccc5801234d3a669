#pragma once
// Joystick 1 as the game reads it: axes 0..65535 (centre 32767) and ten buttons.
#include <array>
#include <cstdint>

#include "platform/Platform.h"

namespace dl2 {

class TJoystick {
public:
    explicit TJoystick(IPlatform& platform) : platform_(platform) { Poll(); }
    void Poll();
    void Reset();

    // Centred until a good reading says otherwise: a bound direction must not act as held.
    int32_t X = 32767, Y = 32767;
    std::array<bool, 10> Buttons{};
    int32_t ButtonBits = 0;

private:
    IPlatform& platform_;
};

}  // namespace dl2
