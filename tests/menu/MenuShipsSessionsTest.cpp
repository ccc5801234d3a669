// Ship selection and the network session screens.
#include <gtest/gtest.h>

#include "tests/menu/MenuGame.h"

namespace dl2::shelltest {
namespace {

TEST(MenuShips, TwoPlayersChooseInTurnAndBackClearsTheSecondChoice) {
    MenuGame g;
    auto& m = g.Menu();
    // Select on screen 2 leads to setup screen 15, and Select there opens ship choice, screen 14,
    // for player 1.
    m.ShowScreen(2);
    g.Keys({kSelect});  // SINGLE PC: two players
    EXPECT_EQ(m.Screen, 15);
    g.Keys({kSelect});
    EXPECT_EQ(m.Screen, 14);
    EXPECT_NE(g.Drawn("-- PLAYER 1 --"), nullptr);
    EXPECT_NE(g.Drawn("PLAYER 2"), nullptr);
    // Right on the ship row picks ship 1 and loads it into player 1 right away.
    g.Keys({kDown, kRight});
    EXPECT_EQ(m.ShipChoice[0], 1);
    EXPECT_EQ(g.Form().Players[0]->Data.ShipFile, m.Ships[1]);
    g.Keys({kUp, kSelect});
    EXPECT_EQ(m.SetupPlayer, 1);
    EXPECT_NE(g.Drawn("-- PLAYER 2 --"), nullptr);
    EXPECT_NE(g.Drawn("START"), nullptr);
    // Back from player 2's choice returns to setup, forgets only player 2's ship and removes
    // player 1's preview.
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
    // After 500 ms the preview sits at a fixed position while its x rotation follows the menu
    // clock.
    g.Form().GameTimerTimer(500);
    EXPECT_EQ(p1.Position, Vec3(380, 60, 45));
    EXPECT_NEAR(p1.Rotation.x, g.Menu().Clock, 1e-5);
    EXPECT_NE(g.Drawn("Acceleration: Unknown"), nullptr);
    EXPECT_NE(g.Drawn(p1.Data.Name), nullptr);
    // Entering again keeps one preview light, not one more each time.
    int before = 0, after = 0;
    for (const auto& s : g.Form().Engine->Actors->Lights->Slots) before += s.InUse;
    // Entering the ship screen five more times must not take any further light slots.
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
    // Survival and hardcore become GameMode 1 and Difficulty 3, Left on the ship row wraps to the
    // last ship, and starting closes the menu.
    EXPECT_TRUE(g.Form().GameRunning);
    EXPECT_EQ(g.Form().GameMode, 1);
    EXPECT_EQ(g.Form().Difficulty, 3);
    EXPECT_EQ(g.Form().Players[0]->Data.ShipFile, m.Ships.back());
    EXPECT_FALSE(m.MenuActive);
}

TEST(MenuShips, DemoBotmatchStartsAtOnce) {
    MenuGame g;
    g.Menu().ShowScreen(15);
    // Three steps on the mode row give GameMode 3, and the game starts without going through a
    // ship screen.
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
    // The third entry of screen 4 opens the network player screen, 16.
    g.Keys({kDown, kDown, kSelect});
    EXPECT_EQ(g.Menu().Screen, 16);
    EXPECT_EQ(g.Menu().ShipChoice[0], 1) << "starts on the stored network ship";
    g.Keys({kDown});  // NAME
    f.Players[0]->PlayerName = "Ace";
    // x and the backspace cancel out, and Enter and Escape add nothing, so only ! is appended to
    // Ace.
    for (uint8_t c : {uint8_t('x'), uint8_t(8), uint8_t(13), uint8_t('!'), uint8_t(27)}) {
        uint8_t key = c;
        f.FormKeyPress(key);
    }
    f.GameTimerTimer(10);
    EXPECT_EQ(f.Players[0]->PlayerName, "Ace!");
    g.Keys({kBack});
    EXPECT_EQ(g.Menu().Screen, 4);
    // Back returns to screen 4 and leaves the stored network ship unchanged.
    EXPECT_EQ(f.NetShipFile, g.Menu().Ships[1]);
}

TEST(MenuShips, EmptyShipFolderLeavesTheMenuUsable) {
    TempFolder dir;
    // An empty folder gives no ships at all.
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
    // The game starts even without a ship, and a frame of it still runs.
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
    // With no sessions the highlight starts on button 8 instead of an empty row.
    EXPECT_EQ(m.Selected, 8) << "the highlight leaves the empty rows";
    g.Keys({kRight, kDown});
    EXPECT_EQ(m.Selected, 11) << "SPECIFY is skipped on the local network";
    g.Keys({kRight});
    EXPECT_EQ(m.Selected, 13);
    // Select on button 13 goes back to screen 2.
    g.Keys({kSelect});
    EXPECT_EQ(m.Screen, 2);
}

TEST(MenuSessions, RowsPagesAndWrap) {
    MenuGame g;
    auto& m = g.Menu();
    m.Internet = true;
    m.ShowScreen(10);
    // Nine sessions fill eight rows, 0 to 7, on page one and a single row on page two.
    for (int i = 0; i < 9; ++i) m.Sessions.push_back("Game " + std::to_string(i));
    EXPECT_NE(g.Drawn("1/2"), nullptr);
    EXPECT_EQ(m.LastSessionRow, 7);
    // Up from the first row wraps to button 13, and Down from there lands on row 7, the last row
    // of the page.
    g.Keys({kUp});
    EXPECT_EQ(m.Selected, 13);
    g.Keys({kDown});
    EXPECT_EQ(m.Selected, 7);
    g.Keys({kDown});
    EXPECT_EQ(m.Selected, 8);
    g.Keys({kRight, kSelect});  // NEXT
    EXPECT_EQ(m.SessionPage, 1);
    // NEXT on the last page stays on that page.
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
    // Right steps the type down through -1, -2 and -3, and Left steps it up; both wrap at the
    // ends.
    g.Keys({kDown, kRight});
    EXPECT_EQ(f.SessionType, -2);
    g.Keys({kLeft, kLeft});  // -1, then round to -3
    EXPECT_EQ(f.SessionType, -3);
    g.Keys({kRight});  // -3 - 1 comes back to -1
    EXPECT_EQ(f.SessionType, -1);
    m.ServerName = "Arena";
    f.MaxNetPlayers = 4;
    f.SessionType = -1;
    // Type -1 names a DM session and -3 a COOP one, followed by the server name and the player
    // limit.
    EXPECT_EQ(m.SessionNameToCreate(), "DM - Arena - 4");
    f.SessionType = -3;
    EXPECT_EQ(m.SessionNameToCreate(), "COOP - Arena - 4");
    m.ShowScreen(13);
    for (int i = 0; i < 20; ++i) g.Keys({kRight});
    // On screen 13 the player limit stays within 2 to 16.
    EXPECT_EQ(f.MaxNetPlayers, 16);
    for (int i = 0; i < 20; ++i) g.Keys({kLeft});
    EXPECT_EQ(f.MaxNetPlayers, 2);
}

TEST(MenuSessions, StatusAndScoreScreensShowTheirLines) {
    MenuGame g;
    auto& m = g.Menu();
    auto& f = g.Form();
    m.StatusLine1 = "Connection rejected";
    m.StatusLine2 = "SERVER FULL";
    // 3500 ms on the session clock shows as 3...
    f.SessionClock = 3500;
    m.ShowScreen(12);
    std::vector<std::string> t;
    for (const auto& l : m.ScreenLines()) t.push_back(l.Text);
    EXPECT_EQ(t, (std::vector<std::string>{"Connection rejected", "SERVER FULL", "3...", "DISCONNECT"}));
    // Back from status screen 12 goes to the session list, screen 10.
    g.Keys({kBack});
    EXPECT_EQ(m.Screen, 10);

    f.Players[0]->PlayerName = "Ace";
    f.Players[0]->Score = 7;
    f.Players[0]->Deaths = 2;
    // Screen 93 lists the headings, then each player's name, score and deaths, then RESUME, which
    // closes the menu.
    m.ShowScreen(93);
    t.clear();
    for (const auto& l : m.ScreenLines()) t.push_back(l.Text);
    EXPECT_EQ(t, (std::vector<std::string>{"PLAYER", "SCORE", "DEADS", "Ace", "7", "2", "RESUME"}));
    g.Keys({kSelect});
    EXPECT_FALSE(m.MenuActive);
}

}  // namespace
}  // namespace dl2::shelltest
