#pragma once
// Several complete games in one process, meeting through the in-process hub.
#include <memory>
#include <string>
#include <vector>

#include "game/network/Network.h"
#include "game/objects/PlayerShip.h"
#include "platform/net/HubTransport.h"
#include "tests/shell/ShellFixture.h"

namespace dl2::nettest {

struct NetGame : shelltest::ShellGame {
    NetGame(InProcessHub& hub, const std::string& dataDir, const std::string& name, uint64_t seed)
        : ShellGame(dataDir, {"driftlance2", "-dev"}, seed) {
        auto endpoint = hub.CreateEndpoint();
        transport = endpoint.get();
        form.DXPlay = std::move(endpoint);
        form.Players[0]->PlayerName = name;
        form.NetShipFile = "\\Data\\Ships\\Ship2.txt";
    }
    int Count(const std::string& line) const {
        int n = 0;
        for (const auto& l : log.Lines()) n += l == line;
        return n;
    }
    bool Shows(const std::string& notice) const {
        for (const auto& c : form.ChatLines)
            if (c.Text == notice) return true;
        return false;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& p : form.NetPlayers->Players) names.push_back(p.PlayerName);
        return names;
    }
    TNetworkPlayer* Entry(const std::string& name) {
        const int i = form.NetPlayers->IndexOf(name);
        return i < 0 ? nullptr : &form.NetPlayers->Players[static_cast<size_t>(i)];
    }
    HubTransport* transport = nullptr;
};

// A room of games over one hub and one data folder; the first game hosts.
struct NetRoom {
    explicit NetRoom(int count = 0) {
        shelltest::WriteBasicData(dir);
        for (int i = 0; i < count; ++i) Add(i == 0 ? "Host" : "P" + std::to_string(i));
    }
    NetGame& Add(const std::string& name) {
        games.push_back(std::make_unique<NetGame>(hub, dir.Path(), name, 100 + games.size()));
        return *games.back();
    }
    NetGame& operator[](size_t i) { return *games[i]; }
    // Frames of tick ms for every game, with the 100 ms broadcast in between.
    void Run(int ms, int tick = 10) {
        for (int t = 0; t < ms; t += tick) {
            for (auto& g : games) g->form.GameTimerTimer(tick);
            clock += tick;
            if (clock - lastBroadcast >= 100) {
                lastBroadcast = clock;
                for (auto& g : games) g->form.NetworkTimerTimer();
            }
        }
    }
    // The host creates "DM - Arena - 4"; every other game joins it, in order.
    void Meet(int settleMs = 300) {
        games[0]->form.NetStartServer("Arena");
        for (size_t i = 1; i < games.size(); ++i) {
            games[i]->form.NetJoinSession("DM - Arena - 4");
            Run(settleMs);
        }
        Run(settleMs);
    }
    shelltest::TempFolder dir;
    InProcessHub hub;
    std::vector<std::unique_ptr<NetGame>> games;
    int clock = 0, lastBroadcast = 0;
};

}  // namespace dl2::nettest
