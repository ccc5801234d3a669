// Waiting for a new control binding: a key with a name, or a joystick direction or button.
#include "game/menu/Joystick.h"
#include "game/shell/Main.h"

namespace dl2 {

int32_t TMainForm::CaptureKey(int32_t current) {
    CaptureActive = true;
    CapturedKey = 0;
    int32_t candidate = 0;
    if (Joystick) {
        Joystick->Reset();
        Joystick->Poll();
    }
    // Without a message pump no key could ever arrive: keep the binding rather than hang.
    while (CapturedKey == 0 && !CloseRequested && ProcessMessages) {
        if (Joystick) {
            const TJoystick& js = *Joystick;
            // Later tests win: a button beats a direction, up and down beat left and right.
            if (js.X < 16383) candidate = 1000;
            if (js.X > 49150) candidate = 1001;
            if (js.Y < 16383) candidate = 1002;
            if (js.Y > 49150) candidate = 1003;
            for (int k = 0; k < 10; ++k)
                if (js.Buttons[k]) candidate = 900 + k;
        }
        if (candidate > 0) CapturedKey = 1;
        GameTimerTimer(LastLag);
        ProcessMessages();
        if (CaptureIdle) CaptureIdle();
    }
    CaptureActive = false;
    switch (CapturedKey) {
        case 0:   // the window closed meanwhile
        case 27:  // Escape cancels
            return current;
        case 1: return candidate;
        default: return CapturedKey;
    }
}

}  // namespace dl2
