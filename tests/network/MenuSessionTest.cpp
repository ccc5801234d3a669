// The session screens on a real session layer: listing, joining, creating, refusals, the status
// screen and the score table.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/menu/Menu.h"
#include "tests/network/NetFixture.h"

namespace dl2 {
namespace {

using nettest::NetGame;
using nettest::NetRoom;

constexpr int kSelect = 4;

bool ScreenShows(NetGame& g, const std::string& text) {
    const auto lines = g.form.Menu->ScreenLines();
    return std::any_of(lines.begin(), lines.end(), [&](const TMenuLine& l) { return l.Text == text; });
}

TEST(NetMenu, CreateListJoinAndDisconnectThroughTheScreens) {
    NetRoom room(2);
    NetGame& host = room[0];
    NetGame& client = room[1];
    // Create with an empty server name: the session is named after "SERVER".
    TGameMenu& hm = *host.form.Menu;
    hm.ShowScreen(11);
    host.form.SessionType = -1;
    hm.ServerName = "";
    hm.Selected = 3;
    hm.HandleKey(kSelect);
    EXPECT_EQ(hm.ServerName, "SERVER");
    EXPECT_TRUE(host.Logged("Creating session SERVER"));
    EXPECT_TRUE(host.form.SessionOpen());
    EXPECT_TRUE(host.form.GameRunning);
    EXPECT_FALSE(hm.MenuActive) << "the server plays at once";

    // The list shows the session; selecting its row joins and waits on the status screen.
    TGameMenu& cm = *client.form.Menu;
    cm.Internet = false;
    cm.ShowScreen(10);
    ASSERT_EQ(cm.Sessions, std::vector<std::string>{"DM - SERVER - 4"});
    cm.Selected = 0;
    cm.HandleKey(kSelect);
    EXPECT_EQ(cm.Screen, 12);
    EXPECT_EQ(cm.StatusLine1, "Waiting for server");
    EXPECT_EQ(cm.StatusLine2, "information");
    room.Run(300);
    EXPECT_TRUE(client.form.GameRunning);
    EXPECT_FALSE(cm.MenuActive) << "the game starts when the server says so";

    // F1's score table: the local player first, then every other entry.
    host.form.Players[0]->PlayerName = "Host";
    hm.ShowScreen(93);
    EXPECT_TRUE(ScreenShows(host, "Host"));
    EXPECT_TRUE(ScreenShows(host, "P1"));
    hm.HideMenu();

    // The client leaves from the status screen.
    cm.ShowScreen(12);
    cm.HandleKey(kSelect);
    EXPECT_FALSE(client.form.SessionOpen());
    EXPECT_EQ(cm.Screen, 10);
    room.Run(100);
    EXPECT_TRUE(host.Shows("P1 has left the game"));
}

TEST(NetMenu, RefusalsAndLossesShowOnTheStatusScreen) {
    NetRoom room(3);
    room[0].form.MaxNetPlayers = 2;
    room.Meet();
    TGameMenu& third = *room[2].form.Menu;
    EXPECT_EQ(third.Screen, 12);
    EXPECT_EQ(third.StatusLine1, "Connection rejected");
    EXPECT_EQ(third.StatusLine2, "SERVER FULL");
    room.Run(2100);
    EXPECT_EQ(third.Screen, 10) << "closed by the countdown, back on the list";

    // The server going away ends the client's game with a notice.
    room[0].form.CloseSession();
    room.Run(50);
    TGameMenu& client = *room[1].form.Menu;
    EXPECT_EQ(client.Screen, 12);
    EXPECT_EQ(client.StatusLine1, "Server disconnected");
    EXPECT_FALSE(room[1].form.GameRunning);

    // Joining a session that vanished after the listing says so instead of waiting.
    NetGame& late = room.Add("Late");
    late.form.Menu->Sessions = {"Gone"};
    late.form.Menu->JoinSession(0);
    EXPECT_EQ(late.form.Menu->StatusLine1, "Unable to join");
    EXPECT_FALSE(late.form.SessionOpen());
}

TEST(NetMenu, TheInternetListAsksTheTypedAddressOnceItIsEntered) {
    NetRoom room(2);
    room[0].form.NetStartServer("Arena");
    NetGame& client = room[1];
    TGameMenu& m = *client.form.Menu;
    m.Internet = true;
    m.ShowScreen(10);
    EXPECT_TRUE(m.Sessions.empty()) << "no address typed yet";
    m.EnteringAddress = true;
    for (uint8_t c : std::string("127.0.0.1\r")) client.form.FormKeyPress(c);
    room.Run(20);
    EXPECT_FALSE(m.EnteringAddress);
    EXPECT_EQ(m.ServerAddress, "127.0.0.1");
    EXPECT_EQ(m.Sessions, std::vector<std::string>{"DM - Arena - 4"});
}

TEST(NetMenu, NameTakenIsRefusedWithItsOwnWords) {
    NetRoom room(2);
    room.Add("P1");
    room.Meet();
    TGameMenu& twin = *room[2].form.Menu;
    EXPECT_EQ(twin.StatusLine1, "Connection rejected");
    EXPECT_EQ(twin.StatusLine2, "PLAYERNAME ALREADY EXISTS");
    EXPECT_TRUE(room[1].form.GameRunning);
}

}  // namespace
}  // namespace dl2
