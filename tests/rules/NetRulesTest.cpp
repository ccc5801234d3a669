// The rules in a network match: only the server drops power-ups; ending the game leaves the session.
#include <gtest/gtest.h>

#include "game/objects/Powerups.h"
#include "tests/network/NetFixture.h"

namespace dl2::nettest {
namespace {

TEST(NetRules, OnlyTheServerDropsAndEndingAGameLeavesTheSession) {
    NetRoom room(2);
    room.Meet();
    NetGame& host = room[0];
    NetGame& client = room[1];
    ASSERT_EQ(host.form.GameMode, 5);
    ASSERT_EQ(client.form.GameMode, 5);
    for (auto* g : {&host, &client}) {
        g->form.Powerups->Clear();
        g->form.LastLag = 1999;  // a drop is due on every frame
        g->form.UpdateSession();
    }
    EXPECT_GE(host.form.Powerups->Count(), 1);
    EXPECT_EQ(client.form.Powerups->Count(), 0);

    client.form.EndGame();
    EXPECT_FALSE(client.form.SessionOpen());
    EXPECT_FALSE(client.form.GameRunning);
    EXPECT_EQ(client.form.Powerups->Count(), 0);
}

}  // namespace
}  // namespace dl2::nettest
