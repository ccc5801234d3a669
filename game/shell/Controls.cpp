// Keys and joystick inputs become menu navigation, developer commands and the held flags that
// steer the two local ships.
#include "game/menu/Joystick.h"
#include "game/menu/KeyInput.h"
#include "game/menu/Menu.h"
#include "game/objects/PlayerShip.h"
#include "game/shell/Main.h"

namespace dl2 {

namespace {
// These are the key codes that the menu and developer checks compare against. Letter commands are
// compared as uppercase character codes, as in 'X'.
constexpr uint32_t VK_RETURN = 13, VK_ESCAPE = 27, VK_SPACE = 32, VK_LEFT = 37, VK_UP = 38,
                   VK_RIGHT = 39, VK_DOWN = 40, VK_F1 = 112, VK_F2 = 113, VK_F5 = 116;
}

// Only player one gets default bindings. UP, LEFT and RIGHT use the same codes as VK_UP, VK_LEFT
// and VK_RIGHT, and the held flags are cleared so no key stays pressed from before.
void TMainForm::SetDefaultKeys() {
    Controls[0].UP = 38;
    Controls[0].LEFT = 37;
    Controls[0].RIGHT = 39;
    Controls[0].SHOOT = 90;
    Controls[0].UpHeld = Controls[0].LeftHeld = Controls[0].RightHeld = Controls[0].ShootHeld =
        false;
}

// The checks run in a fixed order: key capture, developer commands, F1, skipping the intro, the
// menu, and finally the ship bindings. Each of the capture, intro and menu steps returns early, so
// the key does not reach the later steps.
void TMainForm::FormKeyDown(uint32_t Key, uint32_t Shift) {
    if (CaptureActive) {
        // Only keys that have a name can be captured, and only their low byte is stored. The
        // return that follows stops the key from steering a ship or moving the menu.
        if (!TGameMenu::KeyName(static_cast<int>(Key)).empty())
            CapturedKey = static_cast<uint8_t>(Key & 0xFF);
        return;
    }
    if (DevMode) {
        switch (Key) {
            case 'X':
                // The weapon kind cycles from 0 to 5 and wraps, so 5 goes back to 0.
                Players[0]->WeaponKind = Players[0]->WeaponKind >= 5 ? 0 : Players[0]->WeaponKind + 1;
                break;
            case 'Z': Players[0]->BerzerkTime = 10000; break;
            case 'C': TimeScale = 2.0f; break;
            case 'V': TimeScale = 1.0f; break;
            case 'B': TimeScale = 0.5f; break;
            case 'N': TimeScale = 0.2f; break;
            case VK_F2: log_.Show(); break;
            case VK_F5:
                if (Menu->Screen == 0) Menu->ShowScreen(2);
                break;
            default: break;
        }
    }
    // This opens screen 93 only in a running game that has an open session. The function does not
    // return here, so the key is still checked against the later steps.
    if (Key == VK_F1 && GameRunning && SessionOpen()) Menu->ShowScreen(93);
    if (Movie && (Key == VK_RETURN || Key == VK_SPACE || Key == VK_ESCAPE)) {
        // The key that skips the intro does nothing else: the menu is not up yet.
        StopMovie();
        return;
    }
    // While the menu is up, keys become menu commands 0 to 5 and the function returns, so no held
    // flag is set in a menu.
    if (Menu->MenuActive) {
        switch (Key) {
            case VK_UP: Menu->HandleKey(0); break;
            case VK_DOWN: Menu->HandleKey(1); break;
            case VK_LEFT: Menu->HandleKey(2); break;
            case VK_RIGHT: Menu->HandleKey(3); break;
            case VK_ESCAPE: Menu->HandleKey(5); break;
            case VK_RETURN:
            case VK_SPACE: Menu->HandleKey(4); break;
            default: break;
        }
        return;
    }
    // After Escape opens screen 90, the key is still checked against the bindings.
    if (Key == VK_ESCAPE) Menu->ShowScreen(90);
    // Every binding that matches is set, so both players react if they share a key.
    for (auto& c : Controls) {
        const int32_t k = static_cast<int32_t>(Key);
        if (c.UP == k) c.UpHeld = true;
        if (c.LEFT == k) c.LeftHeld = true;
        if (c.RIGHT == k) c.RightHeld = true;
        if (c.SHOOT == k) c.ShootHeld = true;
    }
}

// Releasing a key clears its flags even while a menu is open, so a key let go during a menu does
// not stay held.
void TMainForm::FormKeyUp(uint32_t Key, uint32_t Shift) {
    const int32_t k = static_cast<int32_t>(Key);
    for (auto& c : Controls) {
        if (c.UP == k) c.UpHeld = false;
        if (c.LEFT == k) c.LeftHeld = false;
        if (c.RIGHT == k) c.RightHeld = false;
        if (c.SHOOT == k) c.ShootHeld = false;
    }
}

// Key is set to zero so the character is used up here.
void TMainForm::FormKeyPress(uint8_t& Key) {
    if (KeyInput) KeyInput->AddChar(static_cast<char>(Key));
    Key = 0;
}

// Codes of 900 and above are joystick bindings. Their flags are set from the joystick state on
// every poll, replacing whatever the keyboard set.
void TMainForm::PollBindings() {
    for (auto& c : Controls) {
        if (c.UP >= 900) c.UpHeld = JoystickBindingDown(c.UP);
        if (c.LEFT >= 900) c.LeftHeld = JoystickBindingDown(c.LEFT);
        if (c.RIGHT >= 900) c.RightHeld = JoystickBindingDown(c.RIGHT);
        if (c.SHOOT >= 900) c.ShootHeld = JoystickBindingDown(c.SHOOT);
    }
}

bool TMainForm::JoystickBindingDown(int32_t code) const {
    if (!Joystick) return false;
    // Codes 900 to 909 are joystick buttons 0 to 9.
    if (code >= 900 && code <= 909) return Joystick->Buttons[code - 900];
    switch (code) {
        // An axis counts as pushed below 16383 or above 49150. A value in between, such as
        // X=30000, triggers neither 1000 nor 1001.
        case 1000: return Joystick->X < 16383;
        case 1001: return Joystick->X > 49150;
        case 1002: return Joystick->Y < 16383;
        case 1003: return Joystick->Y > 49150;
        default: return false;
    }
}

void TMainForm::ApplyControls(int player, float dt) {
    TPlayerShip& ship = *Players[player];
    const TPlayerControls& c = Controls[player];
    // A wreck waiting to respawn stays still, whatever keys are held.
    if (c.UpHeld && !ship.Dead)
        ship.Thrust(dt);
    else
        ship.Thrusting = false;
    // When both left and right are held, left wins.
    if (c.LeftHeld)
        ship.Spin.y = -ship.Data.RotationRate;
    else if (c.RightHeld)
        ship.Spin.y = ship.Data.RotationRate;
    else
        ship.Spin.y = 0;
    if (c.ShootHeld) ship.Fire();
}

}  // namespace dl2
