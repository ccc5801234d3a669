// Players, the join protocol and the receivers of every message kind, over the in-process hub.
#include <gtest/gtest.h>

#include "engine/V3DMath.h"
#include "game/network/NetMessage.h"
#include "game/objects/Powerups.h"
#include "game/objects/Weapons.h"
#include "tests/network/NetFixture.h"

namespace dl2 {
namespace {

using nettest::NetGame;
using nettest::NetRoom;

// Sends one record from a game as its transport would, bypassing the game's own senders.
void Raw(NetGame& from, uint32_t to, int32_t kind, const std::string& text) {
    const auto b = BuildNetMessage(kind, text);
    from.transport->Send(to, b.data(), b.size());
}

TEST(NetPlayers, JoinSequenceStartsTheClientAndSwapsShips) {
    NetRoom room(2);
    room.Meet();
    NetGame& host = room[0];
    NetGame& client = room[1];
    EXPECT_TRUE(host.form.IsServer);
    EXPECT_FALSE(client.form.IsServer);
    EXPECT_EQ(host.Names(), (std::vector<std::string>{"Host", "P1"}));
    EXPECT_EQ(client.Names(), (std::vector<std::string>{"P1", "Host"}));
    EXPECT_TRUE(host.Entry("Host")->IsServer);
    EXPECT_TRUE(client.Entry("Host")->IsServer);
    EXPECT_FALSE(host.Entry("P1")->IsServer);
    EXPECT_TRUE(client.Logged("Host is server!"));
    EXPECT_TRUE(client.Logged("Joining session: DM - Arena - 4"));
    // The client runs a network game with the ship chosen for network games...
    EXPECT_TRUE(client.form.GameRunning);
    EXPECT_EQ(client.form.GameMode, 5);
    EXPECT_EQ(client.form.Players[0]->Data.ShipFile, "\\Data\\Ships\\Ship2.txt");
    // ...and each side's copy of the other flies the other's ship.
    EXPECT_EQ(host.Entry("P1")->Ship->Data.Name, "Brick");
    EXPECT_EQ(client.Entry("Host")->Ship->Data.Name, "Brick");
    EXPECT_TRUE(host.Entry("P1")->Ship->IsRemote);
    // The join notice: every machine that added the newcomer sent it to all and itself.
    EXPECT_TRUE(host.Shows("P1 has joint the match"));
    EXPECT_EQ(host.Count("P1 has joint the match"), 2);
    // States flow: the copy follows the real ship.
    client.form.Players[0]->Position = Vec3(0, 123, -45);
    client.form.Players[0]->Score = 7;
    room.Run(200);
    EXPECT_NEAR(host.Entry("P1")->Ship->Position.y, 123, 20);
    EXPECT_EQ(host.Entry("P1")->Ship->Score, 7);
}

TEST(NetPlayers, FourthPlayerIsAcceptedAndTheFifthRefusedAsFull) {
    NetRoom room(5);
    room.Meet();
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(room[i].form.GameRunning) << i;
    NetGame& fifth = room[4];
    EXPECT_FALSE(fifth.form.GameRunning);
    EXPECT_TRUE(room[0].Logged("P4 requesting contact, SERVER FULL"));
    EXPECT_EQ(room[0].Names().size(), 4u);
    // The refused one leaves two seconds later, back on the session list.
    EXPECT_TRUE(fifth.form.SessionOpen());
    room.Run(2000);
    EXPECT_FALSE(fifth.form.SessionOpen());
    EXPECT_TRUE(fifth.Logged("Disconnecting.... DONE"));
    EXPECT_TRUE(room[0].form.GameRunning);
}

TEST(NetPlayers, NewcomerWithTheServersNameIsRefusedAndItsLeavingEndsNothing) {
    NetRoom room(2);
    NetGame& twin = room.Add("Host");
    room.Meet();
    NetGame& host = room[0];
    EXPECT_TRUE(host.Logged("Host requesting contact, NAME EXISTS"));
    EXPECT_FALSE(twin.form.GameRunning);
    room.Run(2100);
    EXPECT_FALSE(twin.form.SessionOpen());
    // The twin's leave is not the server's leave, on the server or on its clients.
    EXPECT_TRUE(host.form.GameRunning);
    EXPECT_TRUE(host.form.SessionOpen());
    EXPECT_TRUE(room[1].form.SessionOpen());
    EXPECT_FALSE(room[1].Logged("Host << SERVER DISCONNECTED >>"));
    EXPECT_EQ(host.Names(), (std::vector<std::string>{"Host", "P1"}));
}

TEST(NetPlayers, RepeatedAnnouncementsAndAddMeChangeNoList) {
    NetRoom room(2);
    room.Meet();
    NetGame& host = room[0];
    NetGame& client = room[1];
    const uint32_t hostId = host.transport->LocalId();
    Raw(client, hostId, MsgShipAnnounce, "\\Data\\Ships\\Ship1.txt");
    Raw(client, hostId, MsgShipAnnounce, "\\Data\\Ships\\Ship1.txt");
    Raw(host, 0, MsgControl, "ADD ME");
    Raw(host, 0, MsgControl, "ADD ME");
    room.Run(50);
    EXPECT_EQ(host.Names(), (std::vector<std::string>{"Host", "P1"}));
    EXPECT_EQ(host.Entry("P1")->Ship->Data.Name, "Arrow") << "the ship is loaded again";
    EXPECT_EQ(client.Names(), (std::vector<std::string>{"P1", "Host"}));
}

TEST(NetPlayers, LeaveNoticesComeOncePerMachineThatKnewThePlayer) {
    NetRoom room(3);
    room.Meet();
    room[2].form.CloseSession();
    room.Run(100);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(room[i].Count("P2 has left the session"), 1) << i;
        EXPECT_EQ(room[i].form.NetPlayers->IndexOf("P2"), -1) << i;
    }
    // Host and P1 each had P2 and each sent the notice to all and itself: two each.
    int shown = 0;
    for (const auto& c : room[0].form.ChatLines) shown += c.Text == "P2 has left the game";
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(room[2].Logged("Leaving session: DM - Arena - 4"));
    EXPECT_EQ(room[2].form.SessionClock, -1);
}

TEST(NetPlayers, ServerLeavingEndsTheClientsGame) {
    NetRoom room(2);
    room.Meet();
    room[0].form.CloseSession();
    room.Run(50);
    NetGame& client = room[1];
    EXPECT_TRUE(client.Logged("Host << SERVER DISCONNECTED >>"));
    EXPECT_FALSE(client.form.GameRunning);
    EXPECT_FALSE(client.form.SessionOpen());
    EXPECT_TRUE(client.form.NetPlayers->Players.empty());
}

TEST(NetPlayers, ShipStatesApplyToTheSendersCopyOnly) {
    NetRoom room(3);
    room.Meet();
    NetGame& host = room[0];
    NetGame& p1 = room[1];
    TPlayerShip& copy = *host.Entry("P1")->Ship;
    const uint32_t hostId = host.transport->LocalId();
    room.Run(1000);  // until the broadcasts have stopped overwriting what this test sends
    p1.form.DisconnectCountdown = 1 << 30;  // no broadcast of its own meanwhile
    Raw(p1, hostId, MsgShipState, "p(0,0,100000)");
    Raw(p1, hostId, MsgShipState, "S41");
    Raw(p1, hostId, MsgShipState, "");
    Raw(p1, hostId, MsgShipState, "Q");
    Raw(p1, hostId, MsgShipState, "pgarbage");
    Raw(p1, hostId, MsgShipState, "z3");
    Raw(p1, hostId, MsgShipState, "o");
    host.form.PollSession();
    EXPECT_EQ(copy.Position.z, 1.0f);
    EXPECT_EQ(copy.Position.y, 0.0f);
    EXPECT_EQ(copy.Score, 41);
    EXPECT_EQ(copy.Deaths, 3) << "a conversion error ends only its own message";
    EXPECT_EQ(copy.ShieldFlashTime, 1000);
    EXPECT_TRUE(host.Logged("Unknown char: Q"));
    // Before its announcement arrived a sender has no copy: its states are dropped.
    NetGame& stranger = room.Add("Stranger");
    stranger.form.OpenSession(false, "DM - Arena - 4", "Stranger");
    Raw(stranger, hostId, MsgShipState, "S99");
    host.form.PollSession();
    EXPECT_EQ(host.form.NetPlayers->IndexOf("Stranger"), -1);
}

TEST(NetPlayers, ScoresSoundsAndNoticesFromPeers) {
    NetRoom room(2);
    room.Meet();
    NetGame& host = room[0];
    NetGame& client = room[1];
    const int before = host.form.Players[0]->Score;
    Raw(client, 0, MsgFrag, "Host");
    Raw(client, 0, MsgFrag, "Nobody");
    Raw(client, 0, MsgNotice, "P1 was killed by Host");
    Raw(client, 0, MsgChat, "hello");
    Raw(client, 0, MsgSound, "\\..\\..\\dev\\zero");
    Raw(client, 0, MsgSound, "\\Sounds\\Missing.wav");
    Raw(client, 0, 12345, "unknown kinds are ignored");
    host.form.PollSession();
    EXPECT_EQ(host.form.Players[0]->Score, before + 1);
    EXPECT_TRUE(host.Shows("P1 was killed by Host"));
    EXPECT_TRUE(host.Shows("P1> hello"));
    EXPECT_TRUE(host.Logged("P1> hello"));
}

TEST(NetPlayers, SendToAllAndSelfShowsTheNoticeHereToo) {
    NetRoom room(2);
    room.Meet();
    room[0].form.SendToAllAndSelf(MsgNotice, "Look");
    EXPECT_TRUE(room[0].Shows("Look")) << "handled before the send returns";
    room.Run(10);
    EXPECT_TRUE(room[1].Shows("Look"));
    // Without a session nothing is sent and nothing is shown.
    NetRoom alone(1);
    alone[0].form.SendToAllAndSelf(MsgNotice, "Nobody");
    EXPECT_FALSE(alone[0].Shows("Nobody"));
}

TEST(NetPlayers, NoStateBroadcastWhileTheDisconnectCountdownRuns) {
    NetRoom room(2);
    room.Meet();
    NetGame& client = room[1];
    client.form.DisconnectCountdown = 5000;
    client.form.Players[0]->Score = 77;
    room.Run(300);
    EXPECT_NE(room[0].Entry("P1")->Ship->Score, 77);
    client.form.DisconnectCountdown = 0;
    room.Run(200);
    EXPECT_EQ(room[0].Entry("P1")->Ship->Score, 77);
}

TEST(NetPlayers, OnlyTheServerKicksRefusesOrStarts) {
    NetRoom room(3);
    room.Meet();
    NetGame& p1 = room[1];
    NetGame& p2 = room[2];
    const uint32_t p1Id = p1.transport->LocalId();
    // Another client cannot send P1 away nor end its session.
    Raw(p2, p1Id, MsgKick, "P1");
    Raw(p2, p1Id, MsgControl, "SERVER FULL");
    p1.form.PollSession();
    EXPECT_EQ(p1.form.DisconnectCountdown, 0);
    // The server can.
    Raw(room[0], p1Id, MsgKick, "P1");
    p1.form.PollSession();
    EXPECT_EQ(p1.form.DisconnectCountdown, 100);
    // A kick for another name, or at the server itself, does nothing.
    Raw(p1, room[0].transport->LocalId(), MsgKick, "Host");
    room[0].form.PollSession();
    EXPECT_EQ(room[0].form.DisconnectCountdown, 0);
}

TEST(NetPlayers, AFloodIsHandledAFewHundredAFrame) {
    NetRoom room(2);
    room.Meet();
    const uint32_t hostId = room[0].transport->LocalId();
    for (int i = 0; i < 3000; ++i) Raw(room[1], hostId, MsgShipState, "S" + std::to_string(i));
    room[0].form.GameTimerTimer(10);
    EXPECT_LT(room[0].Entry("P1")->Ship->Score, 2999);
    for (int i = 0; i < 10; ++i) room[0].form.GameTimerTimer(10);
    EXPECT_EQ(room[0].Entry("P1")->Ship->Score, 2999);
}

TEST(NetPlayers, BadRecordsAndBadShipNamesAreLoggedAndSkipped) {
    NetRoom room(2);
    room.Meet();
    NetGame& host = room[0];
    const uint32_t hostId = host.transport->LocalId();
    const std::vector<uint8_t> shortOne = {4, 0, 0};
    room[1].transport->Send(hostId, shortOne.data(), shortOne.size());
    std::vector<uint8_t> lying = BuildNetMessage(MsgChat, "abc");
    lying[4] = 200;
    room[1].transport->Send(hostId, lying.data(), lying.size());
    Raw(room[1], hostId, MsgShipReply, "\\..\\Settings.ini");
    Raw(room[1], hostId, MsgShipAnnounce, "C:\\evil.txt");
    host.form.PollSession();
    EXPECT_TRUE(host.Logged("Bad message from P1: record of 3 bytes is shorter than its header"));
    EXPECT_TRUE(host.Logged("Bad message from P1: text length 200 is beyond the 15 bytes received"));
    EXPECT_EQ(host.Entry("P1")->Ship->Data.Name, "Brick") << "the unsafe names load nothing";
}

}  // namespace
}  // namespace dl2

namespace dl2 {
namespace {

using nettest::NetGame;
using nettest::NetRoom;

TEST(NetCombat, ShotsKillsAndPowerupsReachTheOtherMachine) {
    NetRoom room(2);
    room.Meet();
    NetGame& host = room[0];
    NetGame& client = room[1];
    room.Run(3000);  // past the protection after spawning
    TPlayerShip& victim = *client.form.Players[0];
    client.form.Players[0]->Velocity = Vec3(0, 0, 0);
    host.form.Players[0]->Velocity = Vec3(0, 0, 0);
    // A shot fired on the host appears on the client, owned by the host's player name.
    host.form.Projectiles->Fire(Vec3(0, victim.Position.y, victim.Position.z), Vec3(0, 0, 0),
                                host.form.Players[0]->ObjectName, 2);
    victim.Shield = 0;
    victim.Hull = 1;
    client.form.PollSession();
    ASSERT_FALSE(client.form.Projectiles->Items.empty());
    EXPECT_EQ(client.form.Projectiles->Items.back().Owner, "Host");
    const int scoreBefore = host.form.Players[0]->Score;
    room.Run(200);
    // The client's own machine decided the hit; the killer's score rises on both screens.
    EXPECT_GE(victim.Deaths, 1);
    EXPECT_EQ(host.form.Players[0]->Score, scoreBefore + 1);
    EXPECT_EQ(client.Entry("Host")->Ship->Score, scoreBefore + 1);
    EXPECT_TRUE(host.Shows("P1 was killed by Host"));
    EXPECT_TRUE(client.Shows("P1 was killed by Host"));

    // A power-up the server creates appears on the client with the same id.
    const int index = host.form.Powerups->Add(Vec3(0, 300, 300), Vec3(0, 0, 0), -1, 0);
    ASSERT_GE(index, 0);
    const int id = host.form.Powerups->Items[size_t(index)].Id;
    EXPECT_NE(id, -1);
    room.Run(10);
    ASSERT_EQ(client.form.Powerups->Count(), 1);
    EXPECT_EQ(client.form.Powerups->Items[0].Id, id);
    EXPECT_EQ(host.form.Powerups->Count(), 1);
    // A newcomer gets the server's power-ups when it starts.
    NetGame& late = room.Add("Late");
    EXPECT_EQ(host.form.Powerups->Count(), 1);
    late.form.NetJoinSession("DM - Arena - 4");
    EXPECT_EQ(host.form.Powerups->Count(), 1);
    room.Run(300);
    ASSERT_TRUE(late.form.GameRunning);
    ASSERT_EQ(late.form.Powerups->Count(), 1);
    EXPECT_EQ(late.form.Powerups->Items[0].Id, id);
    // Taken on one machine, it goes on the others.
    const Vec3 at = client.form.Powerups->Items[0].Position;
    EXPECT_GE(client.form.Powerups->TryPickUp(0, Vec3(0, at.y + 5, at.z)), 0);
    room.Run(100);
    EXPECT_EQ(host.form.Powerups->Count(), 0);
    EXPECT_EQ(late.form.Powerups->Count(), 0);
}

}  // namespace
}  // namespace dl2
