// The menu screens: navigation, options, control capture, ship selection, typing and drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/Particles.h"
#include "engine/V3DActors.h"
#include "engine/World.h"
#include "game/menu/Joystick.h"
#include "game/objects/Enemeys.h"
#include "game/menu/KeyInput.h"
#include "game/menu/Menu.h"
#include "game/objects/PlayerShip.h"
#include "game/shell/App.h"
#include "game/sound/Sounds.h"
#include "platform/IniFile.h"
#include "tests/shell/ShellFixture.h"

namespace dl2::shelltest {
namespace {

constexpr int kUp = 0, kDown = 1, kLeft = 2, kRight = 3, kSelect = 4, kBack = 5;

struct MenuGame {
    MenuGame() {
        WriteBasicData(dir);
        game = std::make_unique<ShellGame>(dir.Path());
    }
    TMainForm& Form() { return game->form; }
    TGameMenu& Menu() { return *game->form.Menu; }
    void Keys(const std::vector<int>& keys) {
        for (int k : keys) Menu().HandleKey(k);
    }
    // The texts of one drawn frame, in drawing order.
    std::vector<CanvasCall> Frame(int ms = 10) {
        Form().GameTimerTimer(ms);
        return game->platform.Recording().canvas.lastFrame;
    }
    const CanvasCall* Drawn(const std::string& text, int ms = 10) {
        lastFrame = Frame(ms);
        for (const auto& c : lastFrame)
            if (c.text == text) return &c;
        return nullptr;
    }
    TempFolder dir;
    std::unique_ptr<ShellGame> game;
    std::vector<CanvasCall> lastFrame;
};

TEST(MenuNavigation, KeysMoveTheHighlightAndSwitchScreens) {
    struct Case {
        const char* what;
        int screen;
        std::vector<int> keys;
        int wantScreen;
        int wantSelected;
    } cases[] = {
        {"main menu wraps up", 0, {kUp}, 0, 5},
        {"main menu wraps down", 0, {kUp, kDown}, 0, 0},
        {"single player wraps up", 15, {kUp}, 15, 3},
        {"single player wraps down", 15, {kUp, kDown}, 15, 0},
        {"controls: left from p2 thrust", 7, {kDown, kDown, kDown, kDown, kLeft}, 7, 0},
        {"controls: right from p1 fire", 7, {kDown, kDown, kDown, kRight}, 7, 7},
        {"controls: nothing on BACK", 7, {kUp, kLeft}, 7, 8},
        {"quit question toggles", 8, {kRight}, 8, 1},
        {"quit NO", 8, {kRight, kSelect}, 0, 0},
        {"escape on pause only sounds", 90, {kBack}, 90, 0},
        {"escape on game over only sounds", 91, {kBack}, 91, 0},
        {"escape on name entry only sounds", 92, {kBack}, 92, 0},
        {"credits: an arrow returns", 999, {kLeft}, 0, 0},
        {"credits: select returns", 999, {kSelect}, 0, 0},
        {"main menu to options", 0, {kDown, kDown, kSelect}, 4, 0},
        {"options to controls", 4, {kDown, kDown, kDown, kSelect}, 7, 0},
        {"options BACK by up", 4, {kUp, kSelect}, 0, 0},
        {"multiplayer single pc", 2, {kSelect}, 15, 0},
        {"multiplayer back", 2, {kBack}, 0, 0},
        {"exit asks", 0, {kBack}, 8, 0},
        {"game setup back", 13, {kBack}, 11, 0},
        {"create session back", 11, {kBack}, 10, 0},
        {"status back", 12, {kBack}, 10, 0},
        {"session list back", 10, {kBack}, 2, 0},
        {"unknown screen ignores keys", 55, {kDown, kSelect}, 55, 1},
    };
    for (const auto& c : cases) {
        MenuGame g;
        g.Menu().ShowScreen(c.screen);
        g.Keys(c.keys);
        EXPECT_EQ(g.Menu().Screen, c.wantScreen) << c.what;
        EXPECT_EQ(g.Menu().Selected, c.wantSelected) << c.what;
        EXPECT_TRUE(g.Menu().MenuActive) << c.what;
    }
}

TEST(MenuNavigation, ModeAndDifficultyStopAtTheirEnds) {
    MenuGame g;
    auto& m = g.Menu();
    m.ShowScreen(15);
    g.Keys({kDown, kLeft});
    EXPECT_EQ(m.ChosenMode, 0);
    g.Keys({kRight, kRight, kRight, kRight, kRight});
    EXPECT_EQ(m.ChosenMode, 3);
    g.Keys({kDown, kRight, kRight, kRight});
    EXPECT_EQ(m.ChosenDifficulty, 3);
    g.Keys({kLeft, kLeft, kLeft, kLeft, kLeft});
    EXPECT_EQ(m.ChosenDifficulty, 0);
}

TEST(MenuNavigation, ReenteringHighlightsTheFirstItemAndDropsTyping) {
    MenuGame g;
    g.Menu().ShowScreen(0);
    g.Keys({kDown, kDown});
    uint8_t c = 'q';
    g.Form().FormKeyPress(c);
    g.Menu().ShowScreen(0);
    EXPECT_EQ(g.Menu().Selected, 0);
    EXPECT_TRUE(g.Form().KeyInput->Buffer.empty());
}

TEST(MenuNavigation, KeyboardReachesTheMenuOnlyThroughTheSixKeys) {
    MenuGame g;
    auto& f = g.Form();
    f.FormKeyDown(40, 0);  // Down
    EXPECT_EQ(g.Menu().Selected, 1);
    f.FormKeyDown('A', 0);
    EXPECT_EQ(g.Menu().Selected, 1);
    f.FormKeyDown(32, 0);  // Space selects MULTIPLAYER
    EXPECT_EQ(g.Menu().Screen, 2);
}

TEST(MenuCredits, RiseAndReturnToTheMainMenuOnTheirOwn) {
    MenuGame g;
    g.Menu().ShowScreen(999);
    EXPECT_FLOAT_EQ(g.Menu().CreditsTop, 70);
    int frames = 0;
    while (g.Menu().Screen == 999 && frames < 10000) {
        g.Form().GameTimerTimer(100);
        ++frames;
    }
    EXPECT_EQ(g.Menu().Screen, 0);
    EXPECT_EQ(g.Menu().Selected, 0);
    // 10 % of the window height per second: the block is several window heights long.
    EXPECT_GT(frames, 50);
    EXPECT_LT(frames, 1000);
}

TEST(MenuOptions, DetailStaysWithinItsRange) {
    MenuGame g;
    auto& f = g.Form();
    g.Menu().ShowScreen(5);
    f.Detail = 0;
    g.Keys({kLeft});
    EXPECT_EQ(f.Detail, 0);
    g.Keys({kRight, kRight, kRight});
    EXPECT_EQ(f.Detail, 2);
    EXPECT_NE(g.Drawn("DETAIL: HIGH"), nullptr);
    g.Keys({kLeft});
    EXPECT_NE(g.Drawn("DETAIL: MEDIUM"), nullptr);
}

TEST(MenuOptions, WindowModeTwiceGivesTheFirstModeBack) {
    MenuGame g;
    auto& platform = g.game->platform;
    g.Menu().ShowScreen(5);
    EXPECT_NE(g.Drawn("FULLSCREEN"), nullptr);
    g.Keys({kDown, kSelect});
    EXPECT_TRUE(platform.IsFullscreen());
    EXPECT_EQ(g.Menu().Screen, 5);
    EXPECT_EQ(g.Menu().Selected, 0);
    EXPECT_NE(g.Drawn("WINDOWED"), nullptr);
    g.Keys({kDown, kSelect});
    EXPECT_FALSE(platform.IsFullscreen());
    EXPECT_EQ(g.Menu().Selected, 0);
}

TEST(MenuOptions, LevelBarsAndVolumesFollowTheKeys) {
    EXPECT_EQ(TGameMenu::LevelBar(0), "+-----");
    EXPECT_EQ(TGameMenu::LevelBar(3), "---+--");
    EXPECT_EQ(TGameMenu::LevelBar(5), "-----+");

    MenuGame g;
    auto& f = g.Form();
    f.MasterVolume = 5;
    f.SoundVolume = 5;
    f.MusicVolume = 0;
    g.Menu().ShowScreen(6);
    g.Keys({kRight});  // already at the top
    EXPECT_EQ(f.MasterVolume, 5);
    g.Keys({kLeft, kLeft});
    EXPECT_EQ(f.MasterVolume, 3);
    g.Keys({kDown, kDown, kLeft});  // music at 0 stays
    EXPECT_EQ(f.MusicVolume, 0);
    g.Keys({kRight});
    EXPECT_EQ(f.MusicVolume, 1);
    // The sound manager holds percent values, applied after every key.
    EXPECT_EQ(f.Sounds->MasterPercent, 60);
    EXPECT_EQ(f.Sounds->EffectPercent, 100);
    EXPECT_EQ(f.Sounds->MusicPercent, 20);
    EXPECT_NE(g.Drawn("MASTER: ---+--"), nullptr);
    EXPECT_NE(g.Drawn("MUSIC: -+----"), nullptr);
    g.Keys({kBack});
    EXPECT_EQ(g.Menu().Screen, 4);
}

// A capture whose message pump delivers what the player does.
int32_t Capture(MenuGame& g, int32_t current, std::function<void()> pump) {
    g.Form().ProcessMessages = std::move(pump);
    return g.Form().CaptureKey(current);
}

TEST(MenuCapture, KeysAndJoystickInputsBecomeBindings) {
    {
        MenuGame g;
        EXPECT_EQ(Capture(g, 38, [&] { g.Form().FormKeyDown(27, 0); }), 38) << "Escape cancels";
        EXPECT_FALSE(g.Form().CaptureActive);
    }
    for (uint32_t key : {13u, 32u, uint32_t('K'), 112u}) {
        MenuGame g;
        EXPECT_EQ(Capture(g, 38, [&] { g.Form().FormKeyDown(key, 0); }), int32_t(key));
        EXPECT_EQ(g.Menu().Screen, 0) << "the key does not reach the menu";
    }
    {
        MenuGame g;  // a key without a name keeps the wait going
        int calls = 0;
        EXPECT_EQ(Capture(g, 38, [&] { g.Form().FormKeyDown(++calls < 3 ? '0' : 'Q', 0); }), 'Q');
        EXPECT_EQ(calls, 3);
    }
    {
        MenuGame g;  // the stick is pulled out while the prompt shows: keys still bind
        g.game->platform.PlugJoystick(JoystickReading{});
        int calls = 0;
        EXPECT_EQ(Capture(g, 38,
                          [&] {
                              g.game->platform.UnplugJoystick();
                              if (++calls == 3) g.Form().FormKeyDown('K', 0);
                          }),
                  'K');
    }
    struct Stick {
        uint32_t x, y, buttons;
        int32_t want;
    } sticks[] = {
        {100, 32767, 0b100, 902},     // held left while button 3: the button
        {100, 100, 0, 1002},          // up-left: up
        {60000, 32767, 0, 1001},      // right
        {32767, 60000, 0, 1003},      // down
        {32767, 32767, 0b1010, 903},  // the highest button
    };
    for (const auto& s : sticks) {
        MenuGame g;
        g.game->platform.PlugJoystick(JoystickReading{s.x, s.y, s.buttons});
        EXPECT_EQ(Capture(g, 38, [] {}), s.want);
        EXPECT_FALSE(g.Form().CaptureActive);
    }
}

TEST(MenuCapture, ClosingTheWindowEndsTheWaitAndKeepsTheBinding) {
    MenuGame g;
    g.Menu().ShowScreen(7);
    int frames = 0;
    g.Form().ProcessMessages = [&] {
        if (++frames == 5) g.Form().CloseRequested = true;
    };
    g.Keys({kSelect});  // player 1's thrust
    EXPECT_EQ(g.Form().Controls[0].UP, 38);
    EXPECT_FALSE(g.Form().CaptureActive);
    EXPECT_EQ(frames, 5);
}

TEST(MenuCapture, ControlsScreenBindsAndShowsTheKeyAndThePrompt) {
    MenuGame g;
    g.Menu().ShowScreen(7);
    g.Keys({kDown, kDown, kDown, kRight});  // player 2's fire
    bool promptSeen = false;
    g.Form().ProcessMessages = [&] {
        for (const auto& c : g.game->platform.Recording().canvas.lastFrame)
            promptSeen = promptSeen || c.text == "ESC to cancel";
        g.Form().FormKeyDown(17, 0);
    };
    g.Keys({kSelect});
    EXPECT_TRUE(promptSeen);
    EXPECT_EQ(g.Form().Controls[1].SHOOT, 17);
    EXPECT_NE(g.Drawn("Fire weapon Ctrl"), nullptr);
    EXPECT_NE(g.Drawn("Thrust Up"), nullptr);
}

TEST(MenuShips, TwoPlayersChooseInTurnAndBackClearsTheSecondChoice) {
    MenuGame g;
    auto& m = g.Menu();
    m.ShowScreen(2);
    g.Keys({kSelect});  // SINGLE PC: two players
    EXPECT_EQ(m.Screen, 15);
    g.Keys({kSelect});
    EXPECT_EQ(m.Screen, 14);
    EXPECT_NE(g.Drawn("-- PLAYER 1 --"), nullptr);
    EXPECT_NE(g.Drawn("PLAYER 2"), nullptr);
    g.Keys({kDown, kRight});
    EXPECT_EQ(m.ShipChoice[0], 1);
    EXPECT_EQ(g.Form().Players[0]->Data.ShipFile, m.Ships[1]);
    g.Keys({kUp, kSelect});
    EXPECT_EQ(m.SetupPlayer, 1);
    EXPECT_NE(g.Drawn("-- PLAYER 2 --"), nullptr);
    EXPECT_NE(g.Drawn("START"), nullptr);
    g.Keys({kBack});
    EXPECT_EQ(m.Screen, 15);
    EXPECT_EQ(m.ShipChoice[1], -1);
    EXPECT_EQ(m.ShipChoice[0], 1);
    EXPECT_LT(g.Form().FindObject(g.Form().Players[0]->ObjectName), 0) << "preview removed";
}

TEST(MenuShips, PreviewTurnsAndShowsTheShipTexts) {
    MenuGame g;
    g.Menu().ShowScreen(15);
    g.Keys({kSelect});
    auto& p1 = *g.Form().Players[0];
    EXPECT_GE(g.Form().FindObject(p1.ObjectName), 0);
    g.Form().GameTimerTimer(500);
    EXPECT_EQ(p1.Position, Vec3(380, 60, 45));
    EXPECT_NEAR(p1.Rotation.x, g.Menu().Clock, 1e-5);
    EXPECT_NE(g.Drawn("Acceleration: Unknown"), nullptr);
    EXPECT_NE(g.Drawn(p1.Data.Name), nullptr);
    // Entering again keeps one preview light, not one more each time.
    int before = 0, after = 0;
    for (const auto& s : g.Form().Engine->Actors->Lights->Slots) before += s.InUse;
    for (int i = 0; i < 5; ++i) g.Menu().ShowScreen(14);
    for (const auto& s : g.Form().Engine->Actors->Lights->Slots) after += s.InUse;
    EXPECT_EQ(before, after);
}

TEST(MenuShips, StartFromTheMenuPassesTheChoices) {
    MenuGame g;
    auto& m = g.Menu();
    m.ShowScreen(15);
    g.Keys({kDown, kRight, kDown, kRight, kRight});  // survival, hardcore
    g.Keys({kDown, kDown, kSelect});                 // SELECT SHIP
    g.Keys({kDown, kLeft, kUp, kSelect});             // the last ship, START
    EXPECT_TRUE(g.Form().GameRunning);
    EXPECT_EQ(g.Form().GameMode, 1);
    EXPECT_EQ(g.Form().Difficulty, 3);
    EXPECT_EQ(g.Form().Players[0]->Data.ShipFile, m.Ships.back());
    EXPECT_FALSE(m.MenuActive);
}

TEST(MenuShips, DemoBotmatchStartsAtOnce) {
    MenuGame g;
    g.Menu().ShowScreen(15);
    g.Keys({kDown, kRight, kRight, kRight, kUp, kSelect});
    EXPECT_TRUE(g.Form().GameRunning);
    EXPECT_EQ(g.Form().GameMode, 3);
    EXPECT_FALSE(g.Menu().MenuActive);
}

TEST(MenuShips, NetworkPlayerScreenKeepsTheShipAndTheTypedName) {
    MenuGame g;
    auto& f = g.Form();
    f.NetShipFile = g.Menu().Ships[1];
    g.Menu().ShowScreen(4);
    g.Keys({kDown, kDown, kSelect});
    EXPECT_EQ(g.Menu().Screen, 16);
    EXPECT_EQ(g.Menu().ShipChoice[0], 1) << "starts on the stored network ship";
    g.Keys({kDown});  // NAME
    f.Players[0]->PlayerName = "Ace";
    for (uint8_t c : {uint8_t('x'), uint8_t(8), uint8_t(13), uint8_t('!'), uint8_t(27)}) {
        uint8_t key = c;
        f.FormKeyPress(key);
    }
    f.GameTimerTimer(10);
    EXPECT_EQ(f.Players[0]->PlayerName, "Ace!");
    g.Keys({kBack});
    EXPECT_EQ(g.Menu().Screen, 4);
    EXPECT_EQ(f.NetShipFile, g.Menu().Ships[1]);
}

TEST(MenuShips, EmptyShipFolderLeavesTheMenuUsable) {
    TempFolder dir;
    ShellGame game(dir.Path());
    auto& m = *game.form.Menu;
    EXPECT_TRUE(m.Ships.empty());
    m.ShowScreen(16);
    m.HandleKey(kRight);
    m.HandleKey(kBack);
    m.ShowScreen(15);
    m.HandleKey(kSelect);
    m.HandleKey(kDown);
    m.HandleKey(kRight);
    game.form.GameTimerTimer(10);
    m.HandleKey(kUp);
    m.HandleKey(kSelect);  // START with no ship at all
    EXPECT_TRUE(game.form.GameRunning);
    game.form.GameTimerTimer(10);
}

TEST(MenuSessions, EmptyListReachesOnlyTheButtons) {
    MenuGame g;
    auto& m = g.Menu();
    m.ShowScreen(2);
    g.Keys({kDown, kSelect});  // NETWORK
    EXPECT_EQ(m.Screen, 10);
    EXPECT_NE(g.Drawn("No sessions found!"), nullptr);
    EXPECT_EQ(m.Selected, 8) << "the highlight leaves the empty rows";
    g.Keys({kRight, kDown});
    EXPECT_EQ(m.Selected, 11) << "SPECIFY is skipped on the local network";
    g.Keys({kRight});
    EXPECT_EQ(m.Selected, 13);
    g.Keys({kSelect});
    EXPECT_EQ(m.Screen, 2);
}

TEST(MenuSessions, RowsPagesAndWrap) {
    MenuGame g;
    auto& m = g.Menu();
    m.Internet = true;
    m.ShowScreen(10);
    for (int i = 0; i < 9; ++i) m.Sessions.push_back("Game " + std::to_string(i));
    EXPECT_NE(g.Drawn("1/2"), nullptr);
    EXPECT_EQ(m.LastSessionRow, 7);
    g.Keys({kUp});
    EXPECT_EQ(m.Selected, 13);
    g.Keys({kDown});
    EXPECT_EQ(m.Selected, 7);
    g.Keys({kDown});
    EXPECT_EQ(m.Selected, 8);
    g.Keys({kRight, kSelect});  // NEXT
    EXPECT_EQ(m.SessionPage, 1);
    g.Keys({kSelect});
    EXPECT_EQ(m.SessionPage, 1) << "no third page";
    EXPECT_NE(g.Drawn("2/2"), nullptr);
    EXPECT_EQ(m.LastSessionRow, 0);
    g.Keys({kDown});
    EXPECT_EQ(m.Selected, 11);
    g.Keys({kRight});
    EXPECT_EQ(m.Selected, 12) << "SPECIFY on the internet list";
}

TEST(MenuSessions, CreateSessionNamesAndCyclesTheType) {
    MenuGame g;
    auto& m = g.Menu();
    auto& f = g.Form();
    m.ShowScreen(11);
    f.GameTimerTimer(10);
    EXPECT_EQ(f.SessionType, -1);
    g.Keys({kDown, kRight});
    EXPECT_EQ(f.SessionType, -2);
    g.Keys({kLeft, kLeft});  // -1, then round to -3
    EXPECT_EQ(f.SessionType, -3);
    g.Keys({kRight});  // -3 - 1 comes back to -1
    EXPECT_EQ(f.SessionType, -1);
    m.ServerName = "Arena";
    f.MaxNetPlayers = 4;
    f.SessionType = -1;
    EXPECT_EQ(m.SessionNameToCreate(), "DM - Arena - 4");
    f.SessionType = -3;
    EXPECT_EQ(m.SessionNameToCreate(), "COOP - Arena - 4");
    m.ShowScreen(13);
    for (int i = 0; i < 20; ++i) g.Keys({kRight});
    EXPECT_EQ(f.MaxNetPlayers, 16);
    for (int i = 0; i < 20; ++i) g.Keys({kLeft});
    EXPECT_EQ(f.MaxNetPlayers, 2);
}

TEST(MenuDrawing, FontSizeFollowsTheClientWidth) {
    MenuGame g;
    g.game->platform.Recording().width = 600;
    const CanvasCall* selected = g.Drawn("START GAME");
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->fontSize, 31);
    EXPECT_EQ(selected->fontColor, CanvasRGB(255, 255, 255));
    const CanvasCall* other = g.Drawn("OPTIONS");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->fontSize, 25);
    EXPECT_EQ(other->fontColor, CanvasRGB(0, 255, 0));
    EXPECT_EQ(other->fontName, "Radio space");
    // A tiny window and a very large one still draw.
    for (int w : {1, 3840}) {
        g.game->platform.Recording().width = w;
        g.game->platform.Recording().height = w == 1 ? 1 : 2160;
        EXPECT_NE(g.Drawn("EXIT"), nullptr);
    }
}

TEST(MenuDrawing, TechnicalLinesAndDecorationsByDetail) {
    MenuGame g;
    auto& f = g.Form();
    auto arial = [&] {
        std::vector<std::string> texts;
        for (const auto& c : g.Frame())
            if (c.fontName == "Arial" && c.op == CanvasCall::TextOut) texts.push_back(c.text);
        return texts;
    };
    EXPECT_EQ(arial(), std::vector<std::string>{"Driftlance 2 1.0"});
    f.Menu->ShowFPS = f.Menu->ShowDevice = true;
    const auto lines = arial();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("FPS: ", 0), 0u);
    EXPECT_EQ(lines[1], "Device: Software");

    auto& particles = f.Engine->Actors->ParticleEngine->Particles;
    f.Detail = 0;
    particles.clear();
    g.Frame();
    // Only the logo at low detail (it lives one frame and is drawn before it expires).
    EXPECT_EQ(f.Enemies.size(), 0u);
    size_t low = particles.size();
    EXPECT_LE(low, 1u);
    f.Detail = 2;
    particles.clear();
    g.Frame(1);
    EXPECT_GE(particles.size(), 5u) << "logo, three sparks and flares";
    EXPECT_EQ(f.Enemies.size(), 1u) << "a rock every frame of 1 ms";
    EXPECT_EQ(f.Enemies[0]->Kind, 999);
}

TEST(MenuDrawing, FormatTimeRoundsToWholeSeconds) {
    struct Case {
        double ms;
        const char* text;
    } cases[] = {{0, "0:00"}, {59500, "1:00"}, {61000, "1:01"}, {600000, "10:00"}, {9400, "0:09"}};
    for (const auto& c : cases) EXPECT_EQ(TGameMenu::FormatTime(c.ms), c.text) << c.ms;
}

TEST(MenuDrawing, TextBoxScalesWithTheWindow) {
    RecordingSurface surface(600, 400);
    TVorakTextBox box;
    box.SetBounds(25, 40, 75, 70);
    box.Lines = {"Press key", "", "ESC to cancel"};
    box.Font = {"Radio space", CanvasRGB(255, 255, 255), 18};
    box.Draw(surface);
    const auto& calls = surface.canvas.calls;
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].op, CanvasCall::Rectangle);
    EXPECT_EQ(calls[0].left, 150);
    EXPECT_EQ(calls[0].top, 160);
    EXPECT_EQ(calls[0].right, 450);
    EXPECT_EQ(calls[0].bottom, 280);
    EXPECT_EQ(calls[1].fontSize, 22);
    EXPECT_EQ(calls[1].y - 164, 0);
    EXPECT_EQ(calls[2].y - 164, 35);
    EXPECT_EQ(calls[3].y - 164, 70);
    EXPECT_EQ(calls[3].right, 450) << "clipped to the box";
}

TEST(MenuHud, ReadoutsOfAnArcadeGame) {
    MenuGame g;
    auto& f = g.Form();
    f.StartGame(0, 1, "\\Data\\Ships\\Ship1.txt", "", 0);
    auto texts = [&] {
        std::vector<std::string> t;
        for (const auto& l : g.Menu().HudLines()) t.push_back(l.Text);
        return t;
    };
    auto has = [&](const std::string& s) {
        const auto t = texts();
        return std::find(t.begin(), t.end(), s) != t.end();
    };
    EXPECT_TRUE(has("GET READY"));
    EXPECT_TRUE(has("WAVE 1"));
    EXPECT_TRUE(has("4..."));
    EXPECT_TRUE(has("100"));
    EXPECT_TRUE(has("LASER"));
    f.Players[0]->Hull = 60;
    f.Players[0]->Overspeed = true;
    f.WaveTimer = 200;
    EXPECT_TRUE(has("50"));
    EXPECT_TRUE(has("GO!"));
    EXPECT_TRUE(has("OVERSPEED"));
    g.Menu().GetReady = false;
    EXPECT_FALSE(has("GET READY"));
    EXPECT_TRUE(has("WAVE 1"));
    // And the frame draws them.
    EXPECT_NE(g.Drawn("50"), nullptr);

    // Icons: health, shield and one ship per life, one frame each.
    auto& particles = f.Engine->Actors->ParticleEngine->Particles;
    particles.clear();
    g.Menu().AddHudIcons();
    EXPECT_EQ(particles.size(), 2u + static_cast<size_t>(f.Players[0]->Lives));
    EXPECT_EQ(particles[0].Pos, Vec3(100, -378, 380));
    EXPECT_FLOAT_EQ(particles[0].Life, 1);
    EXPECT_EQ(particles.back().Pos, Vec3(100, -378, 180 - 25 * (f.Players[0]->Lives - 1)));
}

TEST(MenuHud, SurvivalClockAndSecondPlayer) {
    MenuGame g;
    auto& f = g.Form();
    f.StartGame(1, 0, "\\Data\\Ships\\Ship1.txt", "\\Data\\Ships\\Ship2.txt", 1);
    f.PlayTime = 61000;
    f.Players[1]->BerzerkTime = 5;
    std::vector<TMenuLine> lines = g.Menu().HudLines();
    auto find = [&](const std::string& text, float x) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const TMenuLine& l) { return l.Text == text && l.X == x; });
    };
    EXPECT_TRUE(find("1:01", 50));
    EXPECT_TRUE(find("BERZERKER", 74));
    EXPECT_TRUE(find("100", 95));
}

TEST(MenuJoystick, NoStickReadsCentredAndUnpluggingReleases) {
    MenuGame g;
    auto& f = g.Form();
    f.Controls[0].LEFT = 1000;
    f.Controls[0].UP = 1002;
    f.Menu->HideMenu();
    f.GameTimerTimer(10);
    EXPECT_FALSE(f.Controls[0].LeftHeld);
    EXPECT_FALSE(f.Controls[0].UpHeld);
    g.game->platform.PlugJoystick(JoystickReading{0, 0, 1});
    f.GameTimerTimer(10);
    EXPECT_TRUE(f.Controls[0].LeftHeld);
    g.game->platform.UnplugJoystick();
    f.GameTimerTimer(10);
    EXPECT_FALSE(f.Controls[0].LeftHeld);
    EXPECT_FALSE(f.Controls[0].UpHeld);
    EXPECT_FALSE(f.Joystick->Buttons[0]);
}

TEST(MenuTyping, CleanedTextTable) {
    struct Case {
        std::string in, out;
    } cases[] = {{"ab\b", "a"}, {"abc\b\b", "ab"}, {"a\bb", "b"}, {"A\rB\x1b", "AB"}, {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(TKeyInput::ApplyTyping(c.in), c.out);
}

TEST(MenuHarness, DumpShowsTheScreenAndScriptedCharactersAreTyped) {
    TempFolder dir;
    WriteBasicData(dir);
    // OPTIONS, NETWORK player screen, NAME; type "Zed" after a backspace.
    dir.Write("keys.txt",
              "100 key down 40\n200 key down 40\n300 key down 13\n400 key down 40\n"
              "500 key down 40\n600 key down 13\n700 key down 40\n800 char 8\n810 char 8\n"
              "820 char 8\n830 char 8\n840 char 8\n850 char 8\n900 char 90\n910 char 101\n"
              "920 char 100\n1000 key up 100\n");
    std::ostringstream out, err;
    const int rc = RunDriftlance({"driftlance2", "--headless", "--tick", "10", "--data", dir.Path(),
                                  "--seed", "3", "--script", dir.Path() + "/keys.txt",
                                  "--dump-state"},
                                 out, err);
    ASSERT_EQ(rc, 0) << err.str();
    const auto j = nlohmann::json::parse(out.str());
    const auto& m = j["menu"];
    EXPECT_EQ(m["screen"], 16);
    EXPECT_EQ(m["selected"], 1);
    EXPECT_EQ(m["active"], true);
    ASSERT_GE(m["items"].size(), 5u);
    EXPECT_EQ(m["items"][0], "-- NETWORK --");
    EXPECT_EQ(m["items"][1], "Acceleration: Unknown");
    EXPECT_EQ(m["items"].back(), "BACK");
    EXPECT_NE(std::find(m["items"].begin(), m["items"].end(), "NAME"), m["items"].end());
    EXPECT_EQ(j["players"][0]["name"], "Zed");
}


// A high-score file whose arcade NORMAL table holds 900, 800, ... 0 and survival n00b 61 s first.
void WriteHighscores(const TempFolder& dir) {
    std::string text = "[Arcade_1]\n";
    for (int i = 0; i < 10; ++i)
        text += "Name" + std::to_string(i) + "=Pilot" + std::to_string(i) + "\nScore" +
                std::to_string(i) + "=" + std::to_string(900 - 100 * i) + "\n";
    text += "[Survival_0]\nName0=Stayer\nScore0=61000\n";
    dir.Write("Highscore", text);
}

std::vector<std::string> Texts(TGameMenu& m) {
    std::vector<std::string> t;
    for (const auto& l : m.ScreenLines()) t.push_back(l.Text);
    return t;
}

bool Contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

TEST(MenuHighScores, BrowsingWrapsOverTheEightTables) {
    MenuGame g;
    WriteHighscores(g.dir);
    auto& m = g.Menu();
    m.ShowScreen(0);
    g.Keys({kDown, kDown, kDown, kSelect});
    EXPECT_EQ(m.Screen, 3);
    EXPECT_EQ(Texts(m)[0], "-- ARCADE n00b --");
    g.Keys({kLeft});
    auto t = Texts(m);
    EXPECT_EQ(t[0], "-- SURVIVAL X-TRM-E --");
    EXPECT_TRUE(Contains(t, "QUILLON"));
    g.Keys({kDown});  // back to arcade n00b
    g.Keys({kRight});
    t = Texts(m);
    EXPECT_EQ(t[0], "-- ARCADE NORMAL --");
    EXPECT_TRUE(Contains(t, "Pilot0"));
    EXPECT_TRUE(Contains(t, "900"));
    EXPECT_TRUE(Contains(t, "USE ARROW KEYS TO BROWSE"));
    m.HighScoreTable = 3;
    g.Keys({kRight});
    t = Texts(m);
    EXPECT_EQ(t[0], "-- SURVIVAL n00b --");
    EXPECT_TRUE(Contains(t, "1:01")) << "survival shows minutes and seconds";
    EXPECT_EQ(m.Selected, 0);
    g.Keys({kBack});
    EXPECT_EQ(m.Screen, 0);
}

TEST(MenuHighScores, MissingFileDrawsNoRows) {
    MenuGame g;
    g.Menu().ShowScreen(3);
    const auto t = Texts(g.Menu());
    EXPECT_EQ(t.size(), 2u);  // title and footer
    g.Keys({kRight, kRight});
    EXPECT_EQ(g.Menu().Screen, 3);
}

TEST(MenuHighScores, BothPlayersEnterTheirNamesInTurn) {
    MenuGame g;
    WriteHighscores(g.dir);
    auto& f = g.Form();
    auto& m = g.Menu();
    f.StartGame(0, 1, "\\Data\\Ships\\Ship1.txt", "\\Data\\Ships\\Ship2.txt", 1);
    f.Players[0]->Score = 850;
    f.Players[1]->Score = 650;
    f.GameOver();
    ASSERT_EQ(m.Screen, 92);
    EXPECT_EQ(m.SetupPlayer, 0);
    auto type = [&](const std::string& text) {
        for (char ch : text) {
            uint8_t c = static_cast<uint8_t>(ch);
            f.FormKeyPress(c);
            f.GameTimerTimer(10);  // one character a frame, as typed
        }
    };
    type("Axe\bl\x01");
    EXPECT_EQ(m.EnteredName, "Axl");
    auto t = Texts(m);
    EXPECT_TRUE(Contains(t, "PLAYER 1"));
    EXPECT_TRUE(Contains(t, "850"));
    EXPECT_TRUE(Contains(t, "Axl"));
    f.FormKeyDown(27, 0);  // only sounds
    EXPECT_EQ(m.Screen, 92);
    f.FormKeyDown(13, 0);  // DONE
    ASSERT_EQ(m.Screen, 92) << "player 2 ranks on the updated table";
    EXPECT_EQ(m.SetupPlayer, 1);
    EXPECT_EQ(m.EnteredName, "Axl") << "player 2 starts with player 1's name";
    type("\b\b\bBo");
    f.FormKeyDown(13, 0);
    EXPECT_EQ(m.Screen, 91);
    m.HandleKey(kSelect);  // MAIN MENU
    m.ShowScreen(3);
    m.HandleKey(kRight);
    t = Texts(m);
    // 900 Pilot0, 850 Axl, 800 Pilot1, ..., 650 Bo after 700 Pilot2
    auto at = [&](const std::string& s) { return std::find(t.begin(), t.end(), s) - t.begin(); };
    EXPECT_LT(at("Pilot0"), at("Axl"));
    EXPECT_LT(at("Axl"), at("Pilot1"));
    EXPECT_LT(at("Pilot2"), at("Bo"));
    EXPECT_LT(at("Bo"), at("Pilot3"));
    EXPECT_EQ(m.EnteredName, "") << "emptied by the HIGHSCORE screen";
}

TEST(MenuHighScores, LongAndControlFilledNamesStayUsable) {
    MenuGame g;
    WriteHighscores(g.dir);
    auto& f = g.Form();
    f.StartGame(0, 1, "\\Data\\Ships\\Ship1.txt", "", 0);
    f.Players[0]->Score = 5000;
    f.GameOver();
    ASSERT_EQ(g.Menu().Screen, 92);
    for (int i = 0; i < 3000; ++i) {
        uint8_t c = static_cast<uint8_t>(i % 2 ? 'W' : (i % 7 == 0 ? 7 : 'm'));
        f.FormKeyPress(c);
    }
    f.GameTimerTimer(10);
    EXPECT_GT(g.Menu().EnteredName.size(), 2000u);
    EXPECT_EQ(g.Menu().EnteredName.find('\x07'), std::string::npos);
    f.FormKeyDown(13, 0);
    EXPECT_EQ(g.Menu().Screen, 91);
}

}  // namespace
}  // namespace dl2::shelltest

namespace dl2::shelltest {
namespace {

TEST(MenuHarness, OptionsChangedInTheMenuAreSavedOnCloseEvenDuringACapture) {
    TempFolder dir;
    WriteBasicData(dir);
    // OPTIONS, VIDEO, detail up, back; CONTROLS, thrust bound to K; then a second capture that
    // the end of the run interrupts.
    dir.Write("keys.txt",
              "100 key down 40\n150 key down 40\n200 key down 13\n250 key down 13\n"
              "300 key down 39\n350 key down 27\n400 key down 40\n450 key down 40\n"
              "500 key down 40\n550 key down 13\n600 key down 13\n700 key down 75\n"
              "800 key down 40\n850 key down 13\n");
    std::ostringstream out, err;
    const int rc = RunDriftlance({"driftlance2", "--headless", "--tick", "10", "--data", dir.Path(),
                                  "--frames", "150", "--script", dir.Path() + "/keys.txt"},
                                 out, err);
    ASSERT_EQ(rc, 0) << err.str();
    const TIniFile ini(dir.Path() + "/Settings.ini");
    EXPECT_EQ(ini.ReadInteger("Options", "Detail", -1), 1);
    EXPECT_EQ(ini.ReadInteger("Player0", "UP", -1), 75);
    EXPECT_EQ(ini.ReadInteger("Player0", "LEFT", -1), 37) << "the interrupted capture kept it";
}

}  // namespace
}  // namespace dl2::shelltest

namespace dl2::shelltest {
namespace {

TEST(MenuSessions, StatusAndScoreScreensShowTheirLines) {
    MenuGame g;
    auto& m = g.Menu();
    auto& f = g.Form();
    m.StatusLine1 = "Connection rejected";
    m.StatusLine2 = "SERVER FULL";
    f.SessionClock = 3500;
    m.ShowScreen(12);
    std::vector<std::string> t;
    for (const auto& l : m.ScreenLines()) t.push_back(l.Text);
    EXPECT_EQ(t, (std::vector<std::string>{"Connection rejected", "SERVER FULL", "3...", "DISCONNECT"}));
    g.Keys({kBack});
    EXPECT_EQ(m.Screen, 10);

    f.Players[0]->PlayerName = "Ace";
    f.Players[0]->Score = 7;
    f.Players[0]->Deaths = 2;
    m.ShowScreen(93);
    t.clear();
    for (const auto& l : m.ScreenLines()) t.push_back(l.Text);
    EXPECT_EQ(t, (std::vector<std::string>{"PLAYER", "SCORE", "DEADS", "Ace", "7", "2", "RESUME"}));
    g.Keys({kSelect});
    EXPECT_FALSE(m.MenuActive);
}

}  // namespace
}  // namespace dl2::shelltest
