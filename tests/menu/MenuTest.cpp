// The menu screens: navigation, options, control capture, typing and the harness.
#include <gtest/gtest.h>

#include "tests/menu/MenuGame.h"

namespace dl2::shelltest {
namespace {

// Each case starts a fresh game on one screen, presses its keys, then checks the resulting screen
// and highlighted item, and that the menu is still active. Up from item 0 wraps to the last item:
// 5 on the main menu, so it has six items, and 3 on screen 15. On the controls screen 7, left and
// right jump between the players' columns four items apart. For example, three downs reach item 3
// and right gives 7, while four downs reach 4 and left gives 0. BACK is item 8, reached by up from
// 0, and it ignores left.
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
    // A new MenuGame per case keeps highlight, screen and typing state from carrying over between
    // cases.
    for (const auto& c : cases) {
        MenuGame g;
        g.Menu().ShowScreen(c.screen);
        g.Keys(c.keys);
        EXPECT_EQ(g.Menu().Screen, c.wantScreen) << c.what;
        EXPECT_EQ(g.Menu().Selected, c.wantSelected) << c.what;
        EXPECT_TRUE(g.Menu().MenuActive) << c.what;
    }
}

// On screen 15 the mode row (item 1) and the difficulty row (item 2) clamp instead of wrapping.
// Left at mode 0 stays 0, and five rights stop at 3. Five lefts bring difficulty back down to 0
// and no lower.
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

// ShowScreen resets the highlight to 0 even when it re-shows the current screen, and it empties
// the typed buffer. The 'q' goes through FormKeyPress so the buffer has something to drop.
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

// FormKeyDown passes only the menu's six keys on to the menu. Down moves the highlight to 1, 'A'
// is ignored and leaves it there, and Space acts as select, opening screen 2 from item 1.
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

// The credits start with CreditsTop at 70 and rise on each timer tick until they return to the
// main menu by themselves. The loop stops at 10000 frames of 100 ms, so credits that never end
// fail the test instead of hanging it.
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

// Detail on screen 5 clamps to 0..2. The drawn label names the level: 2 is HIGH, and one step left
// gives MEDIUM.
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

// Selecting item 1 on screen 5 toggles the platform's full-screen state. The menu stays on screen
// 5 with the highlight back at 0. The item's label names the other mode: FULLSCREEN while
// windowed, WINDOWED once in full screen.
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

// LevelBar draws six characters with '+' at the level's position, so levels 0..5 fit. For example,
// 3 gives three dashes, '+', then two dashes.
TEST(MenuOptions, LevelBarsAndVolumesFollowTheKeys) {
    EXPECT_EQ(TGameMenu::LevelBar(0), "+-----");
    EXPECT_EQ(TGameMenu::LevelBar(3), "---+--");
    EXPECT_EQ(TGameMenu::LevelBar(5), "-----+");

    MenuGame g;
    auto& f = g.Form();
    f.MasterVolume = 5;
    f.SoundVolume = 5;
    f.MusicVolume = 0;
    // On screen 6, master is item 0 and music is item 2, two downs away. Each level clamps to
    // 0..5, so right at 5 and left at 0 change nothing.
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
    // The percentages are the levels times 20: master 3 gives 60, sound 5 gives 100, and music 1
    // gives 20.
    EXPECT_EQ(f.Sounds->EffectPercent, 100);
    EXPECT_EQ(f.Sounds->MusicPercent, 20);
    EXPECT_NE(g.Drawn("MASTER: ---+--"), nullptr);
    EXPECT_NE(g.Drawn("MUSIC: -+----"), nullptr);
    // BACK returns from the volume screen to options, screen 4.
    g.Keys({kBack});
    EXPECT_EQ(g.Menu().Screen, 4);
}

// A capture whose message pump delivers what the player does.
int32_t Capture(MenuGame& g, int32_t current, std::function<void()> pump) {
    // The pump is installed before CaptureKey starts, so the capture's wait loop sees the scripted
    // input from its first pass. The result is CaptureKey's binding, or current when the capture
    // is cancelled.
    g.Form().ProcessMessages = std::move(pump);
    return g.Form().CaptureKey(current);
}

// Escape cancels and returns the old binding 38. Each other key tried binds as its own code, and
// the capture consumes it so the menu stays on screen 0.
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
        // '0' does not end the wait, so the capture keeps pumping. The third call sends 'Q', which
        // binds, and calls ending at 3 shows the loop pumped exactly that often.
        EXPECT_EQ(Capture(g, 38, [&] { g.Form().FormKeyDown(++calls < 3 ? '0' : 'Q', 0); }), 'Q');
        EXPECT_EQ(calls, 3);
    }
    {
        MenuGame g;  // the stick is pulled out while the prompt shows: keys still bind
        g.game->platform.PlugJoystick(JoystickReading{});
        int calls = 0;
        // The stick was plugged when the capture began and is unplugged on every pump. The wait
        // must go on, and 'K', sent on the third pump, still binds.
        EXPECT_EQ(Capture(g, 38,
                          [&] {
                              g.game->platform.UnplugJoystick();
                              if (++calls == 3) g.Form().FormKeyDown('K', 0);
                          }),
                  'K');
    }
    // Each case plugs one reading and uses an empty pump, so the binding can only come from the
    // stick. Per the cases, a pressed button wins over a pushed axis, and when several buttons are
    // pressed the highest one is used. Up-left binds as up.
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

// CloseRequested, set on the fifth pump, ends the capture with no new key. Player 1's thrust keeps
// 38, CaptureActive is cleared, and frames staying at 5 shows the loop stopped right after.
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
    // The pump scans the last drawn frame for the prompt before it sends 17, which proves the
    // prompt is on screen during the wait. Afterwards player 2's SHOOT holds 17 and the controls
    // rows show the bound keys' names.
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

// Bindings 1000 and 1002 are stick directions. With no stick plugged the reading is centred, so
// nothing is held. A reading at 0,0 holds left. Unplugging must clear both held flags and button 0
// instead of keeping the last reading.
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

// ApplyTyping treats '\b' as deleting the previous character and drops '\r' and '\x1b'. "a\bb"
// leaves "b", and empty input stays empty.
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
    // The script ends on screen 16 with item 1 highlighted. Its items begin with "-- NETWORK --",
    // include NAME and end with BACK, and the typed "Zed" has become player 0's name.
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

// 150 frames of 10 ms cover 1500 ms, so the run ends during the second capture, which started at
// 850 ms. Closing must still save Detail 1 and UP 75, and leave LEFT at 37.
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
