#include "game/menu/Menu.h"

#include <algorithm>

#include "game/menu/KeyInput.h"
#include "game/shell/Main.h"
#include "platform/DataPath.h"

namespace dl2 {

TGameMenu::TGameMenu(TMainForm& form) : form_(form) {
    ChosenMode = 0;
    ChosenDifficulty = 1;
    ListShips();
    ListMaps();
}

void TGameMenu::ListShips() {
    Ships.clear();
    for (const auto& name : ListDataFolder(form_.DataDir, "\\Data\\Ships\\"))
        Ships.push_back("\\Data\\Ships\\" + name);
}

void TGameMenu::ListMaps() {
    Maps.clear();
    for (const auto& name : ListDataFolder(form_.DataDir, "\\Data\\Maps\\"))
        Maps.push_back("\\Data\\Maps\\" + name);
}

void TGameMenu::ShowScreen(int n) {
    form_.ResetCamera();
    if (form_.Engine) form_.LoadGameTextures();
    Screen = n;
    MenuActive = true;
    Selected = 0;
    if (form_.KeyInput) form_.KeyInput->Start();
}

void TGameMenu::HideMenu() {
    MenuActive = false;
    if (form_.KeyInput) form_.KeyInput->Start();
}

std::vector<std::string> TGameMenu::Items() const {
    switch (Screen) {
        case 0: return {"START GAME", "QUIT"};
        case 90: return {"RESUME", "EXIT GAME"};
        default: return {};
    }
}

void TGameMenu::HandleKey(int k) {
    const auto items = Items();
    const int count = static_cast<int>(items.size());
    if (k == 0 && count > 0) Selected = (Selected + count - 1) % count;
    if (k == 1 && count > 0) Selected = (Selected + 1) % count;
    if (k == 5) {
        // Back: from the pause screen into the game, from any other screen to the main menu.
        if (Screen == 90)
            HideMenu();
        else if (Screen != 0)
            ShowScreen(0);
        return;
    }
    if (k != 4) return;
    if (Screen == 0) {
        if (Selected == 0) {
            const std::string ship = Ships.empty() ? std::string() : Ships[0];
            form_.StartGame(uint8_t(ChosenMode), ChosenDifficulty, ship, "", TwoPlayers);
        } else {
            form_.CloseRequested = true;
        }
    } else if (Screen == 90) {
        if (Selected == 0) {
            HideMenu();
        } else {
            form_.EndGame();
            ShowScreen(0);
        }
    }
}

void TGameMenu::UpdateAndDraw(float ms) {
    Clock += ms / 1000.0f;
    if (!MenuActive) return;
    const auto items = Items();
    if (items.empty()) return;
    ICanvas& c = form_.Surface().Canvas();
    const int w = form_.Surface().Width(), h = form_.Surface().Height();
    c.SetBrushStyle(BrushStyle::Clear);
    c.SetFontName("Radio space");
    c.SetFontBold(false);
    c.SetFontSize(std::max(8, w / 18));
    c.SetFontColor(CanvasRGB(255, 255, 255));
    const std::string title = Screen == 0 ? "DRIFTLANCE 2" : "-- PAUSED --";
    c.TextOut((w - c.TextWidth(title)) / 2, h * 15 / 100, title);
    c.SetFontSize(std::max(8, w / 36));
    for (size_t i = 0; i < items.size(); ++i) {
        const bool sel = static_cast<int>(i) == Selected;
        c.SetFontColor(sel ? CanvasRGB(255, 200, 0) : CanvasRGB(200, 200, 200));
        c.TextOut((w - c.TextWidth(items[i])) / 2, h * (45 + 8 * static_cast<int>(i)) / 100,
                  items[i]);
    }
    c.Release();
}

std::string TGameMenu::KeyName(int code) {
    switch (code) {
        case 0: return "Undefined";
        case 8: return "Backspace";
        case 9: return "Tab";
        case 13: return "Enter";
        case 16: return "Shift";
        case 17: return "Ctrl";
        case 18: return "Alt";
        case 20: return "Caps lock";
        case 27: return "ESC";
        case 32: return "Space";
        case 33: return "PgUp";
        case 34: return "PgDown";
        case 35: return "End";
        case 36: return "Home";
        case 37: return "Left";
        case 38: return "Up";
        case 39: return "Right";
        case 40: return "Down";
        case 45: return "Ins";
        case 46: return "Del";
        case 106: return "KP *";
        case 107: return "KP +";
        case 109: return "KP -";
        case 110: return "KP .";
        case 111: return "KP /";
        case 186: return ";";
        case 187: return "+";
        case 188: return "<";
        case 189: return "-";
        case 190: return ">";
        case 191: return "/";
        case 219: return "[";
        case 220: return "\\";
        case 221: return "]";
        case 222: return "\"";
        case 1000: return "Joy Left";
        case 1001: return "Joy Right";
        case 1002: return "Joy Up";
        case 1003: return "Joy Down";
        default: break;
    }
    if (code >= 65 && code <= 90) return std::string(1, static_cast<char>(code));
    if (code >= 96 && code <= 105) return "KP " + std::to_string(code - 96);
    if (code >= 112 && code <= 123) return "F" + std::to_string(code - 111);
    if (code >= 900 && code <= 909) return "Joy Btn " + std::to_string(code - 899);
    return "";
}

}  // namespace dl2
