#pragma once
// The players of a network session, each with a private ship that mirrors theirs, the dispatch of
// every received message and the join protocol in which the session's server accepts or refuses
// newcomers.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/network/NetMessage.h"
#include "platform/net/SessionTransport.h"

namespace dl2 {

class TMainForm;
class TPlayerShip;

struct TNetworkPlayer {
    std::string PlayerName;
    bool IsServer = false;
    std::unique_ptr<TPlayerShip> Ship;
    // The session player this entry belongs to, once known (0 before). Names are the key, but a
    // newcomer refused for a taken name must not speak or leave for the one who has it.
    uint32_t SessionId = 0;
};

class TNetworkPlayers {
public:
    explicit TNetworkPlayers(TMainForm& form);
    ~TNetworkPlayers();

    int AddPlayer(const std::string& name);
    int IndexOf(const std::string& name) const;
    void RemovePlayer(int index);
    void ClearPlayers();
    void PlayerJoined(const SessionPlayer& player);
    void PlayerLeft(const SessionPlayer& player);
    void HandleMessage(const SessionPlayer& sender, const TNetMessage& record);
    void HandleControl(const SessionPlayer& sender, const std::string& word);
    // Sets what a ship-state text says on the copy of a sender's ship; false for an unknown letter.
    static bool ApplyShipState(TPlayerShip& ship, const std::string& text);

    std::vector<TNetworkPlayer> Players;

private:
    // The entry of a sender: by name, and not one that belongs to another session player.
    int IndexOfSender(const SessionPlayer& sender) const;
    void Claim(int index, const SessionPlayer& sender);
    bool FromHost(const SessionPlayer& sender) const;
    void SetStatus(const std::string& line1, const std::string& line2);
    void HandleShot(const SessionPlayer& sender, const std::string& text);
    void HandlePowerup(int32_t kind, const std::string& text);
    void AnswerPowerupRequest(const SessionPlayer& sender);
    TMainForm& form_;
};

}  // namespace dl2
