// The main form's side of a network session: opening and closing it, the four send operations,
// the session events handed over on the game thread, and the 100 ms broadcast of the local ship.
#include <algorithm>

#include "engine/V3DMath.h"
#include "game/menu/Menu.h"
#include "game/network/NetMessage.h"
#include "game/network/Network.h"
#include "game/objects/PlayerShip.h"
#include "game/shell/Main.h"

namespace dl2 {

namespace {
// Messages handled in one frame; the rest wait in the transport's bounded queue.
constexpr int kMessagesPerFrame = 512;
// Network error lines logged per second of session time; a hostile peer must not fill the log.
constexpr int kErrorLinesPerSecond = 20;

// The requires-expression removes the assignments at compile time for menu types that have no
// StatusLine1, so calling this on such a menu does nothing.
template <class M>
void WriteStatus(M& menu, const std::string& a, const std::string& b) {
    if constexpr (requires { menu.StatusLine1 = a; }) {
        menu.StatusLine1 = a;
        menu.StatusLine2 = b;
    }
}
}  // namespace

// True only when a transport object exists and it reports itself open. Every send returns early
// when this is false.
bool TMainForm::SessionOpen() const { return DXPlay && DXPlay->IsOpen(); }

// The log hook is set before Open, so lines the transport writes while opening reach the log.
// DXPlayOpen runs only after Open succeeds, and it starts SessionClock at 0.
bool TMainForm::OpenSession(bool create, const std::string& sessionName,
                            const std::string& playerName) {
    if (!DXPlay) return false;
    DXPlay->Log = [this](const std::string& line) { log_.AddLine(line); };
    if (!DXPlay->Open(create, sessionName, playerName)) return false;
    DXPlayOpen();
    return true;
}

// The guard makes a second close do nothing, so DXPlayClose clears the players and unloads the
// level only once per session.
void TMainForm::CloseSession() {
    if (!SessionOpen()) return;
    DXPlay->Close();
    DXPlayClose();
}

// Target id 0 is what this form passes to reach the whole session.
void TMainForm::SendToAll(int32_t kind, const std::string& text) {
    if (!SessionOpen()) return;
    const auto bytes = BuildNetMessage(kind, text);
    DXPlay->Send(0, bytes.data(), bytes.size());
}

// Building the bytes before the id check means local and remote receivers get the same encoded
// message.
void TMainForm::SendToId(uint32_t id, int32_t kind, const std::string& text) {
    if (!SessionOpen()) return;
    const auto bytes = BuildNetMessage(kind, text);
    // The local player's own messages never travel: the handler gets them at once.
    if (id == DXPlay->LocalId()) {
        DXPlayMessage({id, DXPlay->LocalName()}, bytes.data(), bytes.size());
        return;
    }
    DXPlay->Send(id, bytes.data(), bytes.size());
}

void TMainForm::SendToPlayer(const SessionPlayer& player, int32_t kind, const std::string& text) {
    SendToId(player.Id, kind, text);
}

// The local copy goes through SendToId, which passes it straight to DXPlayMessage. SessionOpen is
// checked again because SendToAll returns silently when the session is closed.
void TMainForm::SendToAllAndSelf(int32_t kind, const std::string& text) {
    SendToAll(kind, text);
    if (SessionOpen()) SendToId(DXPlay->LocalId(), kind, text);
}

// Only Message events count toward kMessagesPerFrame; join, leave and session-lost events are
// always drained. Each event has its own try, so an exception from one handler is logged and the
// loop moves on to the next event.
void TMainForm::PollSession() {
    if (!DXPlay) return;
    int messages = 0;
    SessionEvent e;
    while (messages < kMessagesPerFrame && DXPlay->Poll(e)) {
        try {
            switch (e.kind) {
                case SessionEvent::Message:
                    ++messages;
                    DXPlayMessage(e.player, e.data.data(), e.data.size());
                    break;
                case SessionEvent::PlayerAdded: DXPlayAddPlayer(e.player); break;
                case SessionEvent::PlayerDeleted: DXPlayDeletePlayer(e.player); break;
                case SessionEvent::SessionLost: DXPlaySessionLost(); break;
            }
        } catch (const std::exception& ex) {
            NetworkError(ex.what());
        }
    }
}

// Error lines are counted per whole second of SessionClock, and second -1 is used outside a
// session. For example, 25 errors during second 3 log the first 20 and drop 5. The count starts
// again when second 4 begins.
void TMainForm::NetworkError(const std::string& line) {
    const int second = SessionClock < 0 ? -1 : SessionClock / 1000;
    if (second != netErrorSecond_) {
        netErrorSecond_ = second;
        netErrorLines_ = 0;
    }
    if (++netErrorLines_ <= kErrorLinesPerSecond) log_.AddLine(line);
}

// A message that fails to parse is logged with the sender's name and the parser's reason, and goes
// no further.
void TMainForm::DXPlayMessage(const SessionPlayer& from, const uint8_t* data, size_t size) {
    TNetMessage record;
    std::string why;
    if (!ParseNetMessage(data, size, record, why)) {
        NetworkError("Bad message from " + from.Name + ": " + why);
        return;
    }
    // A text that does not convert ends this message only; later ones are handled as usual.
    try {
        if (NetPlayers) NetPlayers->HandleMessage(from, record);
    } catch (const std::exception& ex) {
        NetworkError(ex.what());
    }
}

// The session name is kept so that the close and session-lost messages can name it after the
// transport is gone. Setting SessionClock to 0 starts the clock that NetworkError counts seconds
// by.
void TMainForm::DXPlayOpen() {
    if (Menu) {
        WriteStatus(*Menu, "Waiting for server", "information");
        Menu->ShowScreen(12);
    }
    sessionName_ = DXPlay ? DXPlay->SessionName() : std::string();
    log_.AddLine("Joining session: " + sessionName_);
    SessionClock = 0;
}

// A SessionClock of -1 marks that no session is running. Clearing the players drops every remote
// ship before the level is unloaded.
void TMainForm::DXPlayClose() {
    log_.AddLine("Leaving session: " + sessionName_);
    SessionClock = -1;
    if (NetPlayers) NetPlayers->ClearPlayers();
    if (Engine) Engine->UnloadLevel();
}

void TMainForm::DXPlayAddPlayer(const SessionPlayer& player) {
    if (NetPlayers) NetPlayers->PlayerJoined(player);
}

void TMainForm::DXPlayDeletePlayer(const SessionPlayer& player) {
    if (NetPlayers) NetPlayers->PlayerLeft(player);
}

// Losing the session goes through CloseSession, so DXPlayClose also runs and logs that the session
// was left.
void TMainForm::DXPlaySessionLost() {
    if (Menu) {
        WriteStatus(*Menu, "Session lost...", sessionName_);
        Menu->ShowScreen(12);
    }
    log_.AddLine("Session lost...");
    CloseSession();
}

// Sends only while a session is open, no disconnect is counting down and the local ship exists.
// Each of the seven texts starts with a letter that ApplyShipState on the receiver turns back into
// a field.
void TMainForm::NetworkTimerTimer() {
    if (!SessionOpen() || DisconnectCountdown > 0 || !Players[0]) return;
    const TPlayerShip& ship = *Players[0];
    SendToAll(MsgShipState, ship.Thrusting ? "A" : "a");
    SendToAll(MsgShipState, "p" + FormatVector3(ship.Position));
    SendToAll(MsgShipState, "r" + FormatVector3(ship.Rotation));
    SendToAll(MsgShipState, "v" + FormatVector3(ship.Velocity));
    SendToAll(MsgShipState, "V" + FormatVector3(ship.Spin));
    SendToAll(MsgShipState, "S" + std::to_string(ship.Score));
    SendToAll(MsgShipState, "z" + std::to_string(ship.Deaths));
}

// Screen 12 is shown before the attempt, so it stays up if the join fails.
void TMainForm::NetJoinSession(const std::string& sessionName) {
    if (Menu) Menu->ShowScreen(12);
    IsServer = false;
    const std::string player = Players[0] ? Players[0]->PlayerName : std::string("Player");
    if (!OpenSession(false, sessionName, player)) return;
    // The local entry gets the local session id, so IndexOfSender matches it when this player's
    // own messages come back through SendToId.
    if (NetPlayers) {
        const int i = NetPlayers->AddPlayer(player);
        NetPlayers->Players[static_cast<size_t>(i)].SessionId = DXPlay->LocalId();
    }
}

// Example: session type -3, server name "Alpha" and MaxNetPlayers 8 give "COOP - Alpha - 8". Any
// type other than -3 or -2 is named DM.
std::string TMainForm::NetSessionName(const std::string& serverName, int sessionType) const {
    const std::string prefix = sessionType == -3 ? "COOP - " : sessionType == -2 ? "TEAMDM - " : "DM - ";
    return prefix + serverName + " - " + std::to_string(MaxNetPlayers);
}

// IsServer is set before opening, so handlers that run during the open see the server role. It is
// reset when the open fails.
bool TMainForm::NetStartServer(std::string serverName) {
    IsServer = true;
    if (serverName.empty()) serverName = "SERVER";
    log_.AddLine("Creating session " + serverName);
    const std::string player = Players[0] ? Players[0]->PlayerName : std::string("Player");
    if (!OpenSession(true, NetSessionName(serverName, SessionType), player)) {
        IsServer = false;
        return false;
    }
    // The local entry is marked as the server and bound to the local id. The game then starts at
    // once, without waiting for peers.
    if (NetPlayers) {
        const int i = NetPlayers->AddPlayer(player);
        NetPlayers->Players.back().IsServer = true;
        NetPlayers->Players[static_cast<size_t>(i)].SessionId = DXPlay->LocalId();
    }
    StartGame(5, 0, NetShipFile, "", 0);
    return true;
}

}  // namespace dl2
