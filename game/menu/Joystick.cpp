#include "game/menu/Joystick.h"

namespace dl2 {

void TJoystick::Poll() {
    Buttons.fill(false);
    JoystickReading r;
    if (!platform_.ReadJoystick(r)) {
        // No stick or unplugged: centred and released, or a held direction would stick for good.
        X = Y = 32767;
        ButtonBits = 0;
        return;
    }
    X = static_cast<int32_t>(r.x);
    Y = static_cast<int32_t>(r.y);
    ButtonBits = static_cast<int32_t>(r.buttons);
    for (int k = 0; k < 10; ++k) Buttons[k] = (r.buttons >> k) & 1u;
}

void TJoystick::Reset() {
    X = Y = 32767;
    Buttons.fill(false);
    ButtonBits = 0;
}

}  // namespace dl2
