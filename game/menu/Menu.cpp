/*
 * Builds the menu, switches between numbered screens and turns keys into menu actions. ShowScreen
 * prepares what a screen needs (text boxes, high-score table, ship preview, credits start), then
 * sets Screen, puts the highlight on item 0 and restarts typed-text collection. HandleKey plays
 * the move or select sound, moves the highlight and hands the key to HandleScreenKey.
 * HandleScreenKey switches on Screen, wraps Selected, changes settings and calls ShowScreen or
 * form actions. Screen 10 uses SessionListKey instead, which moves over a grid of session rows and
 * buttons. The ship choice of each setup player is kept in ShipChoice and previewed through player
 * 1's ship.
 */
#include "game/menu/Menu.h"

#include <algorithm>
#include <cmath>

#include "engine/Lights.h"
#include "engine/V3DActors.h"
#include "engine/World.h"
#include "game/menu/KeyInput.h"
#include "game/objects/PlayerShip.h"
#include "game/shell/Main.h"
#include "game/sound/Sounds.h"
#include "platform/DataPath.h"

namespace dl2 {

namespace {
constexpr uint32_t kLime = CanvasRGB(0, 255, 0);
constexpr uint32_t kWhite = CanvasRGB(255, 255, 255);
}  // namespace

// Difficulty 1 is the second of the four levels; the ship and map lists are read once, here.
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

// Built on the first ShowScreen rather than in the constructor; BoxesCreated stops later calls
// from building them again.
void TGameMenu::CreateTextBoxes() {
    KeyPromptBox.SetBounds(25, 40, 75, 70);
    KeyPromptBox.Lines = {"Press key", "", "ESC to cancel"};
    KeyPromptBox.BorderColor = kLime;
    KeyPromptBox.FillColor = CanvasRGB(0, 64, 0);
    KeyPromptBox.Font = {"Radio space", kWhite, 18};

    AddressBox.SetBounds(20, 40, 75, 80);
    AddressBox.Lines = {"Specify server", "Address:", "127.0.0.1"};
    AddressBox.BorderColor = kLime;
    AddressBox.FillColor = CanvasRGB(0, 64, 0);
    AddressBox.Font = {"Radio space", kWhite, 18};
    BoxesCreated = true;
}

// Screen 999 starts the credits with their top at 70 percent of the height, and DrawCredits
// scrolls them up from there. Screen 3 loads the table chosen last time and clears the entered
// name.
void TGameMenu::ShowScreen(int n) {
    if (!BoxesCreated) CreateTextBoxes();
    if (n == 999) CreditsTop = 70;
    if (n == 10) ChooseTransport();
    if (n == 14 || n == 16) PrepareShipPreview(n);
    if (n == 3) {
        LoadHighScores(form_.HighScoreFile, HighScoreTable);
        EnteredName.clear();
    }
    // The small rock mesh is loaded only when the menu opens outside a game; UpdateAndDraw spawns
    // rocks with it as the menu backdrop at high detail.
    if (!MenuActive && !form_.GameRunning && form_.Engine)
        form_.Meshes.RockSmall.Index = form_.LoadTemplateMesh("\\Objects\\Rock_Small.mesh");
    form_.ResetCamera();
    if (form_.Engine) form_.LoadGameTextures();
    Screen = n;
    MenuActive = true;
    Selected = 0;
    // Picks one of the five quit questions drawn on screen 8.
    QuitQuestion = form_.Rng.Next(5);
    // Start empties the key buffer, so characters typed on the previous screen do not land in this
    // screen's text field.
    if (form_.KeyInput) form_.KeyInput->Start();
}

void TGameMenu::HideMenu() {
    MenuActive = false;
    if (form_.KeyInput) form_.KeyInput->Start();
}

// ---------------------------------------------------------------------------------------------
// Ship selection

std::string TGameMenu::ShipAt(int index) const {
    if (index < 0 || index >= static_cast<int>(Ships.size())) return {};
    return Ships[index];
}

// Masking with 1 keeps the index at 0 or 1 whatever SetupPlayer holds.
int TGameMenu::CurrentShipChoice() const { return ShipChoice[SetupPlayer & 1]; }

void TGameMenu::PrepareShipPreview(int screen) {
    if (form_.Engine) {
        auto& lights = *form_.Engine->Actors->Lights;
        // One preview light: entering the screens again must not pile up green lights.
        if (previewLight_ >= 0 && lights.FindSlot(previewLight_) >= 0)
            lights.RemoveLight(previewLight_, form_.Surface());
        previewLight_ = lights.AddLight(1, 0, 400, 255, 0, Vec3(400, 0, 200), Vec3(0, 0, 0),
                                        form_.Surface());
    }
    int& choice = ShipChoice[SetupPlayer & 1];
    // Screen 16 starts on the ship that matches NetShipFile; other screens, or no match, start on
    // the first ship.
    choice = 0;
    if (screen == 16)
        for (size_t i = 0; i < Ships.size(); ++i)
            if (Ships[i] == form_.NetShipFile) choice = static_cast<int>(i);
    UpdateShipPreview();
    TPlayerShip& p1 = *form_.Players[0];
    // The preview uses player 1's ship, so it is marked alive and its world object made visible.
    p1.Dead = false;
    if (form_.Engine && !p1.ObjectName.empty()) {
        const int object = form_.FindObject(p1.ObjectName);
        if (object >= 0) form_.Engine->World->Objects[object].Visible = true;
    }
}

// Deletes the previous preview object, then loads the chosen ship. A choice of -1 makes ShipAt
// return an empty path, so nothing is loaded; the back actions use this to clear the preview.
void TGameMenu::UpdateShipPreview() {
    if (!form_.Engine || !form_.Players[0]) return;
    TPlayerShip& p1 = *form_.Players[0];
    if (!p1.ObjectName.empty()) {
        const int object = form_.FindObject(p1.ObjectName);
        if (object >= 0) form_.Engine->World->DeleteObject(object);
    }
    const std::string file = ShipAt(CurrentShipChoice());
    if (!file.empty()) {
        p1.LoadFromFile(file);
        p1.Active = true;
    }
}

// Key 3 steps forward and key 2 back, wrapping at both ends: with 4 ships, forward from 3 gives 0
// and back from 0 gives 3.
void TGameMenu::StepShip(int k) {
    if (Ships.empty()) return;
    const int count = static_cast<int>(Ships.size());
    int& choice = ShipChoice[SetupPlayer & 1];
    if (k == 3) choice = choice + 1 >= count ? 0 : choice + 1;
    if (k == 2) choice = choice - 1 < 0 ? count - 1 : choice - 1;
    UpdateShipPreview();
}

// ---------------------------------------------------------------------------------------------
// Keys

void TGameMenu::HandleKey(int k) {
    // Sound names are relative to DataDir; nothing plays when the sound system is absent.
    auto play = [&](const char* file) {
        if (form_.Sounds) form_.Sounds->PlayByName(form_.DataDir + file);
    };
    // Keys 0 to 3 are up, down, left and right, 4 selects and 5 goes back. Screen 6 plays its move
    // sound after handling instead.
    if (k >= 0 && k <= 3 && Screen != 6) play("\\Sounds\\Menu\\Move.wav");
    if (k == 4 || k == 5) play("\\Sounds\\Menu\\Select.wav");
    // SessionListKey moves the session screen's highlight itself, so the plain up and down step is
    // skipped there.
    if (Screen != 10) {
        if (k == 0) --Selected;
        if (k == 1) ++Selected;
    }
    // The screen is remembered so that the deferred volume sound is skipped when the key left
    // screen 6.
    const int screen = Screen;
    HandleScreenKey(k);
    // Heard after the volumes changed, unless the key left the screen.
    if (screen == 6 && Screen == 6 && MenuActive && k >= 0 && k <= 3) play("\\Sounds\\Menu\\Move.wav");
}

void TGameMenu::HandleScreenKey(int k) {
    // Wraps Selected into 0..last. On the main menu (last 5), up from item 0 gives -1, which
    // becomes 5.
    auto wrap = [&](int last) {
        if (Selected < 0) Selected = last;
        if (Selected > last) Selected = 0;
    };
    auto& ships = form_.Players;
    switch (Screen) {
        case 0:
            wrap(5);
            // Back on the main menu opens the quit question.
            if (k == 5) return ShowScreen(8);
            if (k != 4) return;
            switch (Selected) {
                case 0: TwoPlayers = 0; return ShowScreen(15);
                case 1: return ShowScreen(2);
                case 2: return ShowScreen(4);
                case 3: return ShowScreen(3);
                case 4: return ShowScreen(999);
                case 5: return ShowScreen(8);
            }
            return;
        case 2:
            wrap(3);
            if (k == 5) return ShowScreen(0);
            if (k != 4) return;
            switch (Selected) {
                case 0: TwoPlayers = 1; return ShowScreen(15);
                case 1: Internet = false; return ShowScreen(10);
                case 2: Internet = true; return ShowScreen(10);
                case 3: return ShowScreen(0);
            }
            return;
        case 3:
            // No highlight on the score table. Arrows cycle the eight tables: from 0 with left,
            // ((0 - 1) % 8 + 8) % 8 gives 7.
            Selected = 0;
            if (k == 0 || k == 2 || k == 1 || k == 3) {
                const int step = (k == 0 || k == 2) ? -1 : 1;
                HighScoreTable = ((HighScoreTable + step) % 8 + 8) % 8;
                LoadHighScores(form_.HighScoreFile, HighScoreTable);
            }
            if (k == 4 || k == 5) return ShowScreen(0);
            return;
        case 4:
            wrap(4);
            if (k == 5) return ShowScreen(0);
            if (k != 4) return;
            switch (Selected) {
                case 0: return ShowScreen(5);
                case 1: return ShowScreen(6);
                case 2: return ShowScreen(16);
                case 3: return ShowScreen(7);
                case 4: return ShowScreen(0);
            }
            return;
        case 5:
            wrap(2);
            // Detail stays within 0 (low) to 2 (high).
            if (Selected == 0 && k == 2) form_.Detail = std::max(0, std::min(2, form_.Detail - 1));
            if (Selected == 0 && k == 3) form_.Detail = std::max(0, std::min(2, form_.Detail + 1));
            if (k == 5) return ShowScreen(4);
            if (k == 4 && Selected == 1) {
                // The screen is shown again after the toggle, which puts the highlight back on
                // item 0.
                form_.ToggleFullscreen();
                return ShowScreen(5);
            }
            if (k == 4 && Selected == 2) return ShowScreen(4);
            return;
        case 6: {
            wrap(3);
            // Indexed by Selected, so rows 0 to 2 adjust master, sound and music volume.
            // ApplyVolumes runs on every key of this screen.
            int* levels[3] = {&form_.MasterVolume, &form_.SoundVolume, &form_.MusicVolume};
            if (Selected <= 2 && (k == 2 || k == 3)) {
                int& level = *levels[Selected];
                // Levels stay within 0 to 5, the six positions LevelBar can mark.
                level = std::max(0, std::min(5, level + (k == 3 ? 1 : -1)));
            }
            form_.ApplyVolumes();
            if (k == 5 || (k == 4 && Selected == 3)) return ShowScreen(4);
            return;
        }
        case 7:
            wrap(8);
            // Left or right jumps between the columns: items 0 to 3 are player 1 and 4 to 7 player
            // 2, so 2 becomes 6 and 6 becomes 2.
            if ((k == 2 || k == 3) && Selected <= 7) Selected = Selected < 4 ? Selected + 4 : Selected - 4;
            if (k == 5 || (k == 4 && Selected == 8)) return ShowScreen(4);
            if (k == 4 && Selected <= 7) {
                // Selected / 4 picks the player and Selected % 4 the action, in the same order as
                // the rows drawn on screen 7.
                TPlayerControls& c = form_.Controls[Selected / 4];
                int32_t* binding[4] = {&c.UP, &c.LEFT, &c.RIGHT, &c.SHOOT};
                int32_t& b = *binding[Selected % 4];
                // CaptureKey waits for a key or joystick input and returns the old binding on
                // Escape or when the window closes.
                b = form_.CaptureKey(b);
            }
            return;
        case 8:
            wrap(1);
            // Left and right toggle between YES and NO.
            if (k == 2 || k == 3) Selected = Selected == 0 ? 1 : 0;
            if (k == 5 || (k == 4 && Selected == 1)) return ShowScreen(0);
            if (k == 4 && Selected == 0) form_.CloseRequested = true;
            return;
        case 10:
            return SessionListKey(k);
        case 11:
            wrap(4);
            if (Selected == 1 && (k == 2 || k == 3)) {
                // Keeps SessionType within -3..-1. Left adds 1 and wraps -1 to -3; right subtracts
                // 1 and wraps -3 to -1.
                form_.SessionType += k == 2 ? 1 : -1;
                if (form_.SessionType >= 0) form_.SessionType = -3;
                if (form_.SessionType < -3) form_.SessionType = -1;
            }
            if (k == 5 || (k == 4 && Selected == 4)) return ShowScreen(10);
            if (k == 4 && Selected == 2) return ShowScreen(13);
            if (k == 4 && Selected == 3) return StartServer();
            return;
        case 12:
            Selected = 0;
            if (k == 5) return ShowScreen(10);
            if (k == 4) {
                CloseSession();
                return ShowScreen(10);
            }
            return;
        case 13:
            wrap(1);
            // The player limit stays within 2 to 16.
            if (Selected == 0 && k == 2 && form_.MaxNetPlayers > 2) --form_.MaxNetPlayers;
            if (Selected == 0 && k == 3 && form_.MaxNetPlayers < 16) ++form_.MaxNetPlayers;
            if (k == 5 || (k == 4 && Selected == 1)) return ShowScreen(11);
            return;
        case 14:
            wrap(2);
            if (Selected == 1 && (k == 2 || k == 3)) StepShip(k);
            if (k == 5 || (k == 4 && Selected == 2)) {
                // Back clears this player's choice to -1, so the preview is emptied before
                // returning to screen 15.
                ShipChoice[SetupPlayer & 1] = -1;
                UpdateShipPreview();
                return ShowScreen(15);
            }
            if (k == 4 && Selected == 0) {
                // In a two-player game the first confirm moves on to player 2's ship selection;
                // ShowScreen(14) prepares the preview for SetupPlayer 1.
                if (SetupPlayer == 0 && TwoPlayers == 1) {
                    SetupPlayer = 1;
                    return ShowScreen(14);
                }
                // In a single-player game ShipChoice[1] is -1, so the second ship path is empty.
                form_.StartGame(static_cast<uint8_t>(ChosenMode), ChosenDifficulty,
                                ShipAt(ShipChoice[0]), ShipAt(ShipChoice[1]), TwoPlayers);
            }
            return;
        case 15:
            wrap(3);
            if (Selected == 1 && k == 2 && ChosenMode > 0) --ChosenMode;
            if (Selected == 1 && k == 3 && ChosenMode < 3) ++ChosenMode;
            if (Selected == 2 && k == 2 && ChosenDifficulty > 0) --ChosenDifficulty;
            if (Selected == 2 && k == 3 && ChosenDifficulty < 3) ++ChosenDifficulty;
            if (k == 5 || (k == 4 && Selected == 3)) return ShowScreen(0);
            if (k == 4 && Selected == 0) {
                SetupPlayer = 0;
                // Mode 3 skips ship selection and gives each side a random ship; with no ships
                // both paths are empty.
                if (ChosenMode == 3) {
                    const int64_t count = static_cast<int64_t>(Ships.size());
                    const std::string a = count ? Ships[form_.Rng.Next(count)] : std::string();
                    const std::string b = count ? Ships[form_.Rng.Next(count)] : std::string();
                    form_.StartGame(3, ChosenDifficulty, a, b, 0);
                    return;
                }
                return ShowScreen(14);
            }
            return;
        case 16:
            wrap(2);
            if (Selected == 0 && (k == 2 || k == 3)) StepShip(k);
            if (k == 5 || (k == 4 && Selected == 2)) {
                // Leaving the network screen stores player 1's current ship file as the ship to
                // use online.
                form_.NetShipFile = ships[0]->Data.ShipFile;
                ShipChoice[SetupPlayer & 1] = -1;
                UpdateShipPreview();
                return ShowScreen(4);
            }
            return;
        case 90:
            wrap(1);
            if (k != 4) return;
            if (Selected == 0) return HideMenu();
            // Exiting while a session is open ends the game and goes back to the session list
            // instead of game over.
            if (form_.SessionOpen()) {
                form_.EndGame();
                ShowScreen(10);
                form_.PlayMusic(form_.SoundTrack);
                return;
            }
            // The rules decide between name entry and the game-over screen.
            return form_.GameOver();
        case 91:
            wrap(1);
            if (k != 4) return;
            if (Selected == 0) {
                form_.EndGame();
                ShowScreen(0);
                form_.PlayMusic(form_.SoundTrack);
            } else {
                // Mode, difficulty and both ship files are read before EndGame, so the restart
                // uses the settings of the game that just ended.
                const uint8_t mode = form_.GameMode;
                const int difficulty = form_.Difficulty;
                const std::string s1 = ships[0]->Data.ShipFile, s2 = ships[1]->Data.ShipFile;
                form_.EndGame();
                form_.StartGame(mode, difficulty, s1, s2, TwoPlayers);
            }
            return;
        case 92: {
            Selected = 0;
            if (k != 4) return;
            // Same numbering as SectionOf: difficulty 0..3, plus 4 for mode 1, so survival on
            // difficulty 2 uses table 6.
            const int table = form_.Difficulty + (form_.GameMode == 1 ? 4 : 0);
            InsertHighScore(form_.HighScoreFile, EnteredName, ships[SetupPlayer & 1]->Score, table);
            // After player 1's entry, player 2 gets their own name entry when active and ranking.
            // The rank is checked against the table that already holds player 1's score.
            if (SetupPlayer == 0 && ships[1]->Active &&
                HighScoreRank(form_.HighScoreFile, ships[1]->Score, table) != -1) {
                SetupPlayer = 1;
                return ShowScreen(92);
            }
            return ShowScreen(91);
        }
        case 93:
            Selected = 0;
            if (k == 4) HideMenu();
            return;
        case 999:
            return ShowScreen(0);
        default:
            return;
    }
}

// Screen 10 moves its own highlight: rows of sessions, then the buttons below them.
void TGameMenu::SessionListKey(int k) {
    // While an address is being typed, TakeTyping ends the entry on Enter or Escape; arrow and
    // select keys do nothing until then.
    if (EnteringAddress) return;
    // LastSessionRow is written by ScreenLines for the page on screen and is -1 when the page has
    // no sessions.
    const int last = LastSessionRow;
    int s = Selected;
    if (k >= 0 && k <= 3) {
        if (s >= 0 && s <= 7) {
            // Rows 0 to 7 are sessions. Up from row 0 wraps to BACK (13) and, when the highlight
            // sits below the last filled row, returns it to that row. Down from the last row goes
            // to PREV (8).
            if (k == 0) s = s == 0 ? 13 : (s > last ? last : s - 1);
            if (k == 1) s = s >= last ? 8 : s + 1;
        } else if (s == 8 || s == 9 || s == 10) {
            const int noRow[3] = {11, 12, 13};
            const int left[3] = {10, 8, 9};
            const int right[3] = {9, 10, 8};
            // The middle buttons are PREV 8, NEXT 9 and REFRESH 10. Up goes to the last session
            // row, or to the bottom button row when there are none. Down from REFRESH goes to BACK
            // and from the others to CREATE. Left and right cycle the three buttons.
            if (k == 0) s = last >= 0 ? last : noRow[s - 8];
            else if (k == 1) s = s == 10 ? 13 : 11;
            else if (k == 2) s = left[s - 8];
            else s = right[s - 8];
        } else if (s >= 11 && s <= 13) {
            // The bottom buttons are CREATE 11, SPECIFY 12 and BACK 13. Up moves three back (11 to
            // 8, 12 to 9, 13 to 10), and down goes to the last session row if there is one.
            if (k == 0) s = s - 3;
            else if (k == 1) s = last >= 0 ? last : s;
            else if (k == 2) s = s - 1;
            else s = s == 13 ? 11 : s + 1;
        }
        // SPECIFY exists only on the Internet screen; elsewhere the highlight skips past it in the
        // direction of movement.
        if (s == 12 && !Internet) s = (k == 1 || k == 3) ? 13 : 11;
        // Anything left outside 0..13 wraps to the other end.
        if (s < 0) s = 13;
        if (s > 13) s = 0;
        Selected = s;
        return;
    }
    if (k == 5) return ShowScreen(2);
    if (k != 4) return;
    const int count = static_cast<int>(Sessions.size());
    if (s >= 0 && s <= 7) {
        // Eight sessions per page: row 3 on page 1 is session 11, which is joined only if it
        // exists.
        const int index = SessionPage * 8 + s;
        if (index < count) JoinSession(index);
        return;
    }
    switch (s) {
        case 8:
            if (SessionPage > 0) --SessionPage;
            return;
        case 9:
            // Pages run up to count / 8, the same limit as the page counter drawn by ScreenLines;
            // 16 sessions allow pages 0 to 2.
            if (SessionPage < count / 8) ++SessionPage;
            return;
        case 10: return RefreshSessions();
        case 11: return ShowScreen(11);
        case 12:
            // The key buffer is emptied so that the address starts fresh; TakeTyping collects it
            // from here.
            if (form_.KeyInput) form_.KeyInput->Start();
            EnteringAddress = true;
            return;
        case 13: return ShowScreen(2);
        default: return;
    }
}

// ---------------------------------------------------------------------------------------------
// Texts

std::string TGameMenu::LevelBar(int level) {
    // Six dashes with a plus at the level: level 3 gives "---+--". Levels outside 0..5 give only
    // dashes.
    std::string bar(6, '-');
    if (level >= 0 && level < 6) bar[static_cast<size_t>(level)] = '+';
    return bar;
}

std::string TGameMenu::FormatTime(double ms) {
    // Rounds to whole seconds, then prints minutes and zero-padded seconds: 65400 ms gives 65 s
    // and "1:05".
    const long long seconds = std::llround(std::nearbyint(ms / 1000.0));
    const long long s = seconds % 60;
    return std::to_string(seconds / 60) + ":" + (s < 10 && s >= 0 ? "0" : "") + std::to_string(s);
}

// Turns a binding code into a label. Joystick codes are 900 + button and 1000 to 1003 for
// directions, as CaptureKey produces them. Codes without a label give an empty string.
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
    // Letter codes are their ASCII capitals: 65 gives "A".
    if (code >= 65 && code <= 90) return std::string(1, static_cast<char>(code));
    // 96 gives "KP 0".
    if (code >= 96 && code <= 105) return "KP " + std::to_string(code - 96);
    // 112 gives "F1" and 123 gives "F12".
    if (code >= 112 && code <= 123) return "F" + std::to_string(code - 111);
    // 900 gives "Joy Btn 1", counting buttons from one.
    if (code >= 900 && code <= 909) return "Joy Btn " + std::to_string(code - 899);
    return "";
}

}  // namespace dl2
